// An engine failure in the user's words: what failed and on what (a file,
// a folder, an image or a drive), then what the engine says is wrong and
// the detail it sent, the code last.
#pragma once

#include <cstdint>
#include <string>

namespace Quorvex {

class TQuorvexSDK;
class TToolMainForm;
class IToolMainView;
struct FormServices;

// The engine's codes for a layout that does not fit: a file of 2 GB or
// more in an ISO 9660 file system, more data than the disc holds.
inline constexpr std::int32_t kErrFileTooBigForIso = 172;
inline constexpr std::int32_t kErrNotEnoughSpace = 145;

// "<action> <subject>: <engine text> (<detail>) (error <code>)"; parts that
// are empty are left out (a detail alone stands without brackets), so a
// failure without a text still says which.
std::string EngineFailureText(const std::string& action, const std::string& subject, std::int32_t code,
                              const std::string& engineText, const std::string& detail = {});
// What the engine said in this run about the failure just reported, taken
// from the wrapper: empty when it said nothing.
std::string EngineSaidAboutFailure(TQuorvexSDK& sdk);
// The same for the wrapper's last error, with the engine's detail above
// when no detail is given.
std::string EngineFailureText(TQuorvexSDK& sdk, const std::string& action, const std::string& subject = {},
                              const std::string& detail = {});

// True when the engine came up; otherwise the user is told, the tool is to
// end with exit code 1 and its window closes.
bool EngineStarted(TToolMainForm& main, IToolMainView* window);

// A disc as a refused copy names it: its medium, its data size when it has
// any, and its drive.
struct CopiedDisc {
    std::string medium, size, drive;
};

// A disc copy the engine refused: which disc was to go onto which, then
// the engine's words ("Cannot copy the DVD+R (3 MB) in E: ... onto the CD-R
// in F: ...: Not allowed (error 1)").
std::string CopyRefusedText(TQuorvexSDK& sdk, const FormServices& services, const CopiedDisc& source,
                            const CopiedDisc& target);

// Why the engine's layout (Prepare) failed, for the run log: the engine's
// words with the hint to switch to UDF for a file too big for ISO 9660, the
// lack of space, else the engine's text and code.
std::string PrepareFailureReason(TQuorvexSDK& sdk, const FormServices& services);
// A failure the reason above explains better than the prepare dialog's count.
inline bool PrepareFailureExplained(std::int32_t code)
{
    return code == kErrFileTooBigForIso || code == kErrNotEnoughSpace;
}

} // namespace Quorvex
