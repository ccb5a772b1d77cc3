// How a project's option record is read and set: the type's mask hides
// and ignores the fields it does not honour.
#include <cstring>

#include "engine/projects/IProject.h"
#include "engine/projects/ISupportMultisession.h"
#include "engine/support/EngineErrors.h"

namespace Projects {

namespace {

// This is 256 times 2048, so the floor already fits the 2048-byte step that ApplyOptions rounds
// to.
constexpr std::int32_t kMinimumCacheSize = 524288;

bool IsContinuingDisc(IProject& project)
{
    // A type without the multisession mix-in gives null here and so never counts as continuing a
    // disc.
    const auto* multisession = dynamic_cast<const ISupportMultisession*>(&project);
    return multisession && multisession->IsContinuingDisc();
}

// Copies a NUL-terminated text field unless it reads "BS_NDEF".
template <std::size_t N>
bool CopyTextIfSet(char16_t (&to)[N], const char16_t (&from)[N])
{
    static const char16_t notSet[] = u"BS_NDEF";
    char16_t text[N];
    std::memcpy(text, from, sizeof(text));
    // The end is forced on a local copy: a field without a NUL is cut to N - 1 characters and the
    // caller's record stays untouched.
    text[N - 1] = 0;
    // The compared size includes the closing NUL, so only the exact marker is skipped; a text such
    // as "BS_NDEF2" is still copied.
    if (std::memcmp(text, notSet, sizeof(notSet)) == 0)
        return false;
    std::memcpy(to, text, sizeof(text));
    return true;
}

// Here 0 is a real value that switches the option off; only 255 or a missing permission keeps the
// stored flag.
void TakeFlag(std::uint8_t& to, std::uint8_t from, bool allowed)
{
    if (allowed && ProjectOptions::IsSet(from))
        to = from;
}

} // namespace

void IProject::GetOptions(ProjectOptions& out)
{
    // Starts from a full copy and then overwrites what the type hides. Only the copy changes, so
    // the stored values still reach MakeBurnParameters.
    std::memcpy(&out, &m_options, sizeof(out));
    const ProjectOptions notSet;
    const std::uint32_t mask = GetSupportedOptions();
    if (!(mask & kOptionBoot)) {
        out.Bootable = notSet.Bootable;
        std::memcpy(out.BootImage, notSet.BootImage, sizeof(out.BootImage));
    }
    if (!(mask & kOptionEject))
        out.EjectAfterBurn = notSet.EjectAfterBurn;
    if (!(mask & kOptionFinalize))
        out.Finalize = notSet.Finalize;
    if (!(mask & kOptionJoliet))
        out.JolietFileSystem = notSet.JolietFileSystem;
    if (!(mask & kOptionVerify))
        out.VerifyAfterBurn = notSet.VerifyAfterBurn;
    if (!(mask & kOptionVolumeLabel))
        std::memcpy(out.VolumeLabel, notSet.VolumeLabel, sizeof(out.VolumeLabel));
    if (!(mask & kOptionWriteMethod))
        out.WriteMethod = notSet.WriteMethod;
    if (!(mask & kOptionRockRidge))
        out.RockRidgeFileSystem = notSet.RockRidgeFileSystem;
    if (!(mask & kOptionPadDataTracks))
        out.PadDataTracks = notSet.PadDataTracks;
    if (IsContinuingDisc(*this))
        out.AutoErase = notSet.AutoErase;
}

// Each field is judged on its own: one that is unset, not honoured or out of range is skipped
// silently while the others are still taken, so the result is 0 in every case.
int IProject::ApplyOptions(const ProjectOptions& in)
{
    const std::uint32_t mask = GetSupportedOptions();
    const std::int32_t writeMethod = in.WriteMethod;
    if ((mask & kOptionWriteMethod) && writeMethod >= 0 && writeMethod <= 2)
        m_options.WriteMethod = writeMethod;
    TakeFlag(m_options.Bootable, in.Bootable, mask & kOptionBoot);
    TakeFlag(m_options.EjectAfterBurn, in.EjectAfterBurn, mask & kOptionEject);
    TakeFlag(m_options.Finalize, in.Finalize, mask & kOptionFinalize);
    TakeFlag(m_options.JolietFileSystem, in.JolietFileSystem, mask & kOptionJoliet);
    TakeFlag(m_options.VerifyAfterBurn, in.VerifyAfterBurn, mask & kOptionVerify);
    TakeFlag(m_options.RockRidgeFileSystem, in.RockRidgeFileSystem, mask & kOptionRockRidge);
    TakeFlag(m_options.PadDataTracks, in.PadDataTracks, mask & kOptionPadDataTracks);
    // These three switches have no mask bit, so no project type can refuse them.
    TakeFlag(m_options.PerformOPC, in.PerformOPC, true);
    TakeFlag(m_options.TestBurn, in.TestBurn, true);
    TakeFlag(m_options.UnderrunProtection, in.UnderrunProtection, true);
    if (mask & kOptionBoot)
        CopyTextIfSet(m_options.BootImage, in.BootImage);
    if (mask & kOptionVolumeLabel)
        CopyTextIfSet(m_options.VolumeLabel, in.VolumeLabel);
    const std::int32_t cacheSize = in.CacheSize;
    // Sizes up to the minimum, 0 included, become 524288; larger ones are rounded down to a
    // multiple of 2048, so 1000000 is stored as 999424.
    if (cacheSize != -1)
        m_options.CacheSize = cacheSize <= kMinimumCacheSize ? kMinimumCacheSize : cacheSize & ~std::int32_t(2047);
    if (in.NCopies != -1)
        m_options.NCopies = in.NCopies;
    // Erasing would destroy the sessions being continued, so the stored flag is forced to 0
    // whatever the caller passes.
    if (IsContinuingDisc(*this))
        m_options.AutoErase = 0;
    else
        TakeFlag(m_options.AutoErase, in.AutoErase, true);
    return ErrNone;
}

// The options file is written and read by the options layer.
int IProject::SaveOptionsToFile(const KString&)
{
    return ErrNotImplemented;
}

int IProject::LoadOptionsFromFile(const KString&)
{
    return ErrNotImplemented;
}

} // namespace Projects
