/*
 * Applies the rules for reading and changing a project's options. Both directions walk the field
 * table with the type's supported bits and the state of the disc: reading copies the record and
 * blanks what does not apply, while taking merges set fields into the current values. Saving and
 * loading go through the same two paths, so an options file obeys the same rules as a caller's
 * record.
 */
#include "engine/projects/options/ProjectOptionRules.h"

#include "discformat/SectorSizes.h"
#include "engine/projects/IProject.h"
#include "engine/projects/ISupportMultisession.h"
#include "engine/projects/options/ProjectOptionFields.h"
#include "engine/projects/options/ProjectOptionsFile.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/host/EngineText.h"

namespace Projects {

namespace {

constexpr std::int32_t kMinCacheSize = 512 * 1024;
constexpr std::int32_t kSectorBytes = DiscFormat::kDataSectorSize;

bool Honoured(const OptionField& field, std::uint32_t supported)
{
    return field.mask == 0 || (supported & field.mask) != 0;
}

std::int32_t CacheSizeToTake(std::int32_t requested)
{
    // Zero and negative requests end here too.
    if (requested <= kMinCacheSize)
        return kMinCacheSize;
    // Integer division drops the partial sector: 1000000 / 2048 = 488, and 488 * 2048 = 999424. As
    // the minimum is itself a whole number of sectors, the result cannot fall below it.
    return requested / kSectorBytes * kSectorBytes;
}

bool IsContinuingDisc(IProject& project)
{
    // A project without the multisession interface counts as not continuing a disc.
    const auto* multisession = dynamic_cast<const ISupportMultisession*>(&project);
    return multisession && multisession->IsContinuingDisc();
}

} // namespace

void HideUnsupportedOptions(ProjectOptions& options, std::uint32_t supported, bool continuingDisc)
{
    for (const OptionField& field : OptionFields())
        if (!Honoured(field, supported) || (continuingDisc && field.offWhileContinuing))
            MarkFieldNotSet(options, field);
}

void TakeOptions(ProjectOptions& current, const ProjectOptions& incoming, std::uint32_t supported, bool continuingDisc)
{
    for (const OptionField& field : OptionFields()) {
        // Tested before the field is checked for support or presence, so the option goes off even
        // when the incoming record leaves it empty. It writes through the flag pointer, so only
        // Flag entries may carry this mark.
        if (continuingDisc && field.offWhileContinuing) {
            current.*field.flag = false;
            continue;
        }
        if (!Honoured(field, supported) || !IsFieldSet(incoming, field))
            continue;
        switch (field.kind) {
        case OptionKind::Text: current.*field.text = CutOptionText(*(incoming.*field.text), field.units); break;
        case OptionKind::Flag: current.*field.flag = incoming.*field.flag; break;
        case OptionKind::WriteMethod: {
            const std::int32_t method = *(incoming.*field.number);
            // An unknown method such as 3 is skipped silently and the current one stays.
            if (method >= WriteMethodTAO && method <= WriteMethodDAO96)
                current.*field.number = method;
            break;
        }
        case OptionKind::CacheSize: current.*field.number = CacheSizeToTake(*(incoming.*field.number)); break;
        case OptionKind::Count: current.*field.number = incoming.*field.number; break;
        }
    }
}

void IProject::GetOptions(ProjectOptions& out)
{
    out = m_options;
    // Works on the caller's copy; the stored values of hidden fields are kept.
    HideUnsupportedOptions(out, GetSupportedOptions(), IsContinuingDisc(*this));
}

int IProject::ApplyOptions(const ProjectOptions& in)
{
    TakeOptions(m_options, in, GetSupportedOptions(), IsContinuingDisc(*this));
    return ErrNone;
}

int IProject::SaveOptionsToFile(const KString& path)
{
    // Saves the visible options, so fields the type does not honour reach the file as not set.
    ProjectOptions visible;
    GetOptions(visible);
    const int code = SaveOptionsFile(path, visible);
    // Both failures' texts name the file.
    if (code != ErrNone)
        ReportFilledText(GetCallBacks(), code, {path});
    return code;
}

// A file that cannot be read leaves the options as they were.
int IProject::LoadOptionsFromFile(const KString& path)
{
    // Loading into a separate record keeps a failed read away from the project's options.
    ProjectOptions read;
    if (const int code = LoadOptionsFile(path, read); code != ErrNone) {
        ReportFilledText(GetCallBacks(), code, {path});
        return code;
    }
    return ApplyOptions(read);
}

} // namespace Projects
