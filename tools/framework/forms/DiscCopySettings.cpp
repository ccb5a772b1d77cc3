/*
 * Loads and stores the disc-copy options as keys of one settings section, with the retry keys left
 * to the ReadRetry helpers. Reading supplies a default for each key handled here, so an empty
 * settings file still gives usable options.
 */
#include "tools/framework/forms/DiscCopySettings.h"

#include <sys/stat.h>

#include "tools/framework/forms/ReadRetry.h"

namespace Quorvex {

namespace {

constexpr const char* kSection = SettingsKeys::kMainSection;

bool IsFolder(const std::string& path)
{
    // An empty path, a failed stat and a plain file all count as no folder.
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

DiscCopyOptions ReadDiscCopyOptions(const TSettingsFile& settings, const std::string& defaultTempFolder)
{
    using namespace DiscCopyKeys;
    DiscCopyOptions options;
    options.burnProof = settings.ReadBool(kSection, kBurnProof, true);
    options.ejectDisc = settings.ReadBool(kSection, kEject, true);
    options.opc = settings.ReadBool(kSection, kOPC, true);
    options.direct = settings.ReadBool(kSection, kDirect, true);
    options.tempFolder = settings.ReadString(kSection, kTempPath, defaultTempFolder);
    // Stored as the list index, so renumbering DiscCopyReadMode would change the meaning of saved
    // settings; without the key, raw reading (1) applies.
    options.readMode = settings.ReadInteger(kSection, kRead, crRaw);
    ReadRetryKeys(settings, options);
    return options;
}

void WriteDiscCopyOptions(TSettingsFile& settings, const DiscCopyOptions& options)
{
    using namespace DiscCopyKeys;
    settings.WriteBool(kSection, kEject, options.ejectDisc);
    settings.WriteBool(kSection, kBurnProof, options.burnProof);
    settings.WriteBool(kSection, kOPC, options.opc);
    settings.WriteBool(kSection, kDirect, options.direct);
    settings.WriteInteger(kSection, kRead, options.readMode);
    // When the folder does not exist, the key is left alone and an earlier stored path survives.
    if (IsFolder(options.tempFolder))
        settings.WriteString(kSection, kTempPath, options.tempFolder);
    WriteReadRetryKeys(settings, options);
}

} // namespace Quorvex
