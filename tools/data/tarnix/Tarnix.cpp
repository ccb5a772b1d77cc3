// Tarnix: burns one file or folder from the command line to a UDF 2.01
// data disc in the first recorder. Progress goes on one console line, Esc
// aborts, Enter closes; a finished burn is unlocked and ejected at the end.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "tools/data/tarnix/TarnixConsole.h"
#include "tools/framework/ProductInfo.h"
#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"

using namespace Quorvex;
using Tarnix::Console;

namespace {

constexpr const char* kUsage = "Usage: Tarnix <file_or_folder_path> <disc_label>";
constexpr const char* kContentsHint = "Add * to copy folder contents to root directory (e.g. C:\\Temp\\*)";
// Also the longest wait, roughly, before an Esc press or the end of the burn is noticed.
constexpr auto kPollInterval = std::chrono::milliseconds(500);

// The window tools' text lookup without a language file: the default.
std::string LookupText(const char* /*section*/, const char* /*key*/, const char* text)
{
    return text;
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// read gives false.
bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Accepts whatever exists and is not a folder. If stat fails, this and IsFolder are both false,
// which Main reports as a missing path.
bool IsFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// "/a/b.txt" gives "b.txt"; a path without a slash is returned whole.
std::string FileNamePart(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "ddmmyyyy" of today.
std::string TodayLabel()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[48];
    // tm_mon counts from 0 and tm_year from 1900, so 2 and 124 print as "03" and "2024".
    std::snprintf(text, sizeof text, "%02d%02d%04d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    return text;
}

// Carries one burn from set-up to eject. The main thread prepares the disc and then runs the
// engine's events, while a worker starts the burn and draws the progress; the atomic members
// connect the two.
class Burner {
public:
    Burner(int argc, char** argv) : m_argc(argc), m_argv(argv) {}

    // CloseConsole follows however Main returns, so early errors also wait for Enter. m_succeeded
    // is set only by the end event without an error text, so those paths exit with 1.
    int Run()
    {
        Main();
        CloseConsole();
        // Scripts run it: only a burn that completed is a success.
        return m_succeeded ? 0 : 1;
    }

private:
    void Main()
    {
        Console::WriteLine(std::string(kProductTitle) + " v" + kProductVersion + " (Tarnix)");
        Console::WriteLine();
        Console::WriteLine(LookupText("v3.0", "Scan", "Scanning drives, please wait..."));

        m_sdk = std::make_unique<TQuorvexSDK>(m_dispatcher);
        m_sdk->SetBurningDevicesOnly(true);
        m_sdk->SetActive(true);
        if (m_sdk->LastError() != 0) {
            Console::WriteLine(LookupText("v6.4", "Error", "Error") + ": " +
                               LookupText("v3.0", "NoSDK", "Unable to initialize SDK!"));
            return;
        }
        // Without a recorder the medium check would blame a missing disc.
        if (!m_sdk->GetDevices() || m_sdk->DeviceCount() < 1) {
            Console::WriteLine(LookupText("v3.0", "DriveError", "Unable to detect recorders (error") + " 452).");
            return;
        }
        // Device numbers start at 1 here; the same 1 is used to select, unlock and eject the
        // recorder.
        Console::WriteLine(Utf16ToUtf8(m_sdk->GetDevicesEntry(1)));
        m_sdk->SetBurnDevice(1);
        Console::WriteLine();

        std::string path;
        if (m_argc >= 2) {
            path = m_argv[1];
        } else {
            Console::WriteLine(kUsage);
            Console::WriteLine(kContentsHint);
            Console::WriteLine();
            Console::Write(LookupText("v19.0", "EnterPath", "Please enter a file or directory path: "));
            path = Console::ReadLine();
        }
        if (path.empty())
            return;
        bool contentsToRoot = false;
        if (path.back() == '*') {
            contentsToRoot = true;
            path.pop_back();
        }

        Console::WriteLine(LookupText("Captions", "Gathering", "Gathering information, please wait..."));
        if (!m_sdk->GetMediumInformation(0) || m_sdk->MediumInformation().MediumTypeCode == mtcUnknown) {
            Console::WriteLine(LookupText("Messages", "NoDisc", "There is no disc in the drive."));
            return;
        }

        m_sdk->SetProjectType(ptUDFDVD);
        m_sdk->UDFOptions().SetVersion(uv201);
        // An empty label argument counts as none, and the date is used instead.
        const std::string label = m_argc >= 3 && m_argv[2][0] != '\0' ? m_argv[2] : TodayLabel();
        m_sdk->Options().SetVolumeLabel(Utf8ToUtf16(label));
        // Kept until the path has been checked, so a mistyped path is reported first. The engine
        // is not called in between, so PrintError still finds the matching text.
        const std::int32_t setUpError = m_sdk->LastError();

        if (IsFolder(path)) {
            if (setUpError != 0)
                return PrintError();
            // A trailing '/' would leave the folder without a name of its own.
            std::string folder = path;
            // "/tmp/x//" becomes "/tmp/x". The size test keeps "/" itself from being reduced to
            // nothing.
            while (folder.size() > 1 && folder.back() == '/')
                folder.pop_back();
            Console::WriteLine("Adding folder: " + folder);
            // With the star the folder's contents land in the disc's root; without it they go
            // below a folder of the same name.
            if (!m_sdk->AddDir(Utf8ToUtf16(folder), u"\\", u"*.*", TFileAttributes{ftAll}, true,
                               contentsToRoot ? spDontSavePath : spParentDirOnly))
                return PrintError();
        } else if (IsFile(path)) {
            if (setUpError != 0)
                return PrintError();
            const std::string name = FileNamePart(path);
            Console::WriteLine("Adding file: " + name);
            // A file goes to the root under its own name, so a trailing star makes no difference
            // for it.
            if (!m_sdk->AddFile(Utf8ToUtf16(path), u"\\", Utf8ToUtf16(name), false, spDontSavePath))
                return PrintError();
        } else {
            Console::WriteLine(LookupText("v19.0", "PathError", "The path does not exist."));
            return;
        }

        Console::WriteLine("Preparing compilation...");
        if (!m_sdk->Prepare())
            return PrintError();

        // The worker starts the burn and polls; this thread runs the events
        // while it waits for the worker.
        m_dispatcher->RunWhilePumping([this] { BurnWorker(); });
    }

    // Prints the engine's latest error, so call it right after the failing call, before another
    // one can replace the text.
    void PrintError() { Console::WriteLine("Error: " + Utf16ToUtf8(m_sdk->LastErrorText())); }

    // Runs on the worker. The handlers are set before Burn so that no event of the job is missed,
    // and they only print and set flags that the loop below polls.
    void BurnWorker()
    {
        TQuorvexEvents& events = m_sdk->Events();
        events.OnBurnDone.Set([this](TQuorvexSDK&, const SdkString& error) {
            m_done = true;
            Console::WriteLine();
            if (!error.empty()) {
                Console::WriteLine("Process failed: " + Utf16ToUtf8(error));
            } else {
                m_succeeded = true;
                Console::WriteLine("Process completed successfully!");
            }
        });
        events.OnProcess.Set(
            [this](TQuorvexSDK&, float percent, float, float, double, double) { m_percent = percent; });
        events.OnFinalize.Set([this](TQuorvexSDK&) {
            // The text is shorter than "Progress: 99.99%", so the trailing blanks wipe what is
            // left of the longer line.
            Console::Write("\rProgress: 100%    ");
            Console::WriteLine();
            Console::WriteLine("Closing track, please wait...");
            m_finalizing = true;
        });

        Console::WriteLine("Burning disc...");
        m_percent = 0;
        if (!m_sdk->Burn()) {
            // The job never started, so no end will be reported.
            Console::WriteLine();
            Console::WriteLine("Process failed: " + Utf16ToUtf8(m_sdk->LastErrorText()));
            return;
        }
        // Created only once the job has started, and gone as soon as the loop is left.
        Tarnix::EscWatch esc;
        while (!m_done) {
            std::this_thread::sleep_for(kPollInterval);
            // From finalizing on, the percentage is no longer drawn and Esc is no longer looked
            // at; the loop just waits for m_done.
            if (m_finalizing)
                continue;
            // Read once, so the test and the printed text use the same value even if an event
            // changes m_percent meanwhile.
            const float percent = m_percent;
            // NaN fails every comparison and would never be shown without the second test. A full
            // 100 is left to the finalize handler.
            if (percent < 100 || std::isnan(percent)) {
                char text[64];
                // The leading '\r' returns to the start of the line, so each value overwrites the
                // last; 42.5 prints as 42.50%.
                std::snprintf(text, sizeof text, "\rProgress: %.2f%%", static_cast<double>(percent));
                Console::Write(text);
            }
            if (esc.EscPressed()) {
                Console::WriteLine();
                Console::WriteLine("Process interrupted by user.");
                // Leaves without waiting for the end event. Unless that event arrives, m_done
                // stays false and CloseConsole does not eject.
                m_sdk->Abort();
                return;
            }
        }
    }

    void CloseConsole()
    {
        Console::WriteLine();
        Console::WriteLine(LookupText("v19.0", "CloseEnter", "Press Enter to close the program."));
        Console::ReadLine();
        // True once the engine has reported an end, even a failed one. It also implies that m_sdk
        // exists, which the early exits of Main do not.
        if (m_done) {
            // Unlocked first, since a locked drive would refuse the eject.
            m_sdk->UnlockDevice(1);
            m_sdk->EjectDevice(1);
        }
    }

    int m_argc;
    // Borrowed from main, whose argument array lives as long as the program.
    char** m_argv;
    // Declared before m_sdk, so it exists first and this reference to it is released last.
    std::shared_ptr<OwnerThreadDispatcher> m_dispatcher = std::make_shared<OwnerThreadDispatcher>();
    std::unique_ptr<TQuorvexSDK> m_sdk;
    // Written by the event handlers on the main thread and polled by the worker, hence atomic,
    // like the three below.
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_succeeded{false};
    std::atomic<bool> m_finalizing{false};
    std::atomic<float> m_percent{0};
};

} // namespace

int main(int argc, char** argv)
{
    // The progress line uses the user's decimal separator.
    std::setlocale(LC_NUMERIC, "");
    // An engine exception skips CloseConsole, so the program ends without waiting for Enter.
    try {
        return Burner(argc, argv).Run();
    } catch (const EQuorvexSDK& error) {
        Console::WriteLine(std::string("Error: ") + error.what());
        return 1;
    }
}
