// Option pushes, compilation edits and jobs that pass records: each push
// starts from the engine's current record and overwrites only the fields
// the wrapper owns, so the engine's defaults for the others survive.
#include <algorithm>
#include <cmath>

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/RecordText.h"
#include "tools/framework/TextConvert.h"

namespace Quorvex {

namespace {

// Cuts a text to its field's maximum, as the engine's record allows.
template <std::size_t N>
void PutCutText(char16_t (*field)[N], const SdkString& text, std::size_t maximum)
{
    // The limit is the smaller of the caller's maximum and N - 1, so one unit of the array stays
    // free for a terminator. With N = 36 and a maximum of 35 up to 35 units pass; with N = 20 the
    // same call would stop at 19. A shorter text passes whole, because substr clamps its count to
    // what is there.
    PutText(field, text.substr(0, std::min(maximum, N - 1)));
}

// The engine's records hold switches as bytes, so a bool is turned into exactly 1 or 0 before it
// is stored.
std::uint8_t Flag(bool value)
{
    return value ? 1 : 0;
}

// The record points into both texts: they must outlive the engine's call.
RenameRecord RenameOf(const SdkString& sourcePath, const SdkString& destinationPath)
{
    // Only pointers are stored, no text is copied. Both rename calls pass their own reference
    // parameters, which stay alive until the engine has answered.
    RenameRecord record{};
    record.SourcePath = sourcePath.c_str();
    record.DestinationPath = destinationPath.c_str();
    return record;
}

} // namespace

// ---- Option pushes

void TQuorvexSDK::PushBurningOptions()
{
    const EngineEntryPoints& fn = m_library.Fn();
    // The record is zeroed and then filled by the engine before anything is overwritten. Leaving
    // out the read would send zeros for every field that is not assigned below.
    ProjectOptions record{};
    fn.GetOptions(&record);
    const TBurningOptions& o = m_options;
    // The switches are taken once as a set, so all flags below come from the same snapshot of the
    // options.
    const TBurningOptionSwitches s = o.Switches();
    PutText(&record.VolumeLabel, o.VolumeLabel());
    // wmDefault means "no choice made" in the wrapper: the method read from the engine stays in
    // the record instead of being replaced by the wrapper's own default value.
    if (o.WriteMethod() != wmDefault)
        record.WriteMethod = o.WriteMethod();
    record.JolietFileSystem = Flag(s.Contains(osJolietFileSystem));
    record.Bootable = Flag(s.Contains(osBootable));
    PutText(&record.BootImage, o.BootImage());
    record.Finalize = Flag(s.Contains(osFinalize));
    record.TestBurn = Flag(s.Contains(osTestBurn));
    record.PerformOPC = Flag(s.Contains(osPerformOPC));
    record.VerifyAfterBurn = Flag(s.Contains(osVerifyAfterBurn));
    // 0, the component's default, keeps the engine's cache: sent as it is,
    // the engine would take it for the smallest ring it allows.
    if (o.CacheSize() > 0)
        record.CacheSize = o.CacheSize();
    record.UnderrunProtection = Flag(s.Contains(osUnderrunProtection));
    record.EjectAfterBurn = Flag(s.Contains(osEjectAfterBurn));
    record.AutoErase = Flag(s.Contains(osAutoErase));
    record.RockRidgeFileSystem = Flag(s.Contains(osRockRidgeFileSystem));
    record.NCopies = o.Copies();
    record.PadDataTracks = Flag(s.Contains(osPadDataTracks));
    // The setter's code goes straight into LastError and nothing is thrown. RecreateProject relies
    // on this: it runs several pushes in a row and afterwards puts back the code it had saved.
    m_lastError = fn.SetOptions(record);
}

// Sends the whole set of ISO identifiers, flags and dates in one record, whichever of them
// changed. GetISOVolumeInformation fills the same m_isoInfo from a recorded session, so the
// conversions here and there must remain inverse to each other.
void TQuorvexSDK::PushISOInfo()
{
    const EngineEntryPoints& fn = m_library.Fn();
    ISOInfoEx record{};
    fn.GetISOInfoEx(&record);
    const TISOInfo& i = m_isoInfo;
    // The last argument is the longest text sent for that identifier. Longer texts are cut
    // silently rather than refused, so a 40-unit abstract file name goes out as its first 35 units
    // and LastError does not mention the cut.
    PutCutText(&record.AbstractFileIdentifier, i.GetIdentifier(TISOInfo::AbstractFileIdentifier), 35);
    PutCutText(&record.ApplicationIdentifier, i.GetIdentifier(TISOInfo::ApplicationIdentifier), 127);
    PutCutText(&record.BiblioIdentifier, i.GetIdentifier(TISOInfo::BiblioIdentifier), 35);
    PutCutText(&record.CopyrightFileIdentifier, i.GetIdentifier(TISOInfo::CopyrightFileIdentifier), 35);
    PutCutText(&record.DataPreparerIdentifier, i.GetIdentifier(TISOInfo::DataPreparerIdentifier), 127);
    PutCutText(&record.PublisherIdentifier, i.GetIdentifier(TISOInfo::PublisherIdentifier), 127);
    PutCutText(&record.SetIdentifier, i.GetIdentifier(TISOInfo::SetIdentifier), 127);
    PutCutText(&record.SystemIdentifier, i.GetIdentifier(TISOInfo::SystemIdentifier), 30);
    record.AddSuffix = Flag(i.GetFlag(TISOInfo::AddSuffix));
    // The wrapper's levels start at 0 and the engine's at 1: level 0 is sent as 1, level 3 as 4.
    // GetISOVolumeInformation subtracts the 1 again when it reads a session.
    record.Level = i.Level() + 1;
    record.AllowManyDirectories = Flag(i.GetFlag(TISOInfo::AllowManyDirectories));
    record.AllowLowercaseNames = Flag(i.GetFlag(TISOInfo::AllowLowercaseNames));
    record.AllowLongISO9660Names = Flag(i.GetFlag(TISOInfo::AllowLongISO9660Names));
    record.AllowLongJolietNames = Flag(i.GetFlag(TISOInfo::AllowLongJolietNames));
    record.UseCreationDateTime = Flag(i.GetFlag(TISOInfo::UseCreationDateTime));
    // Each date is converted and sent whether or not its Use flag is set; the flag beside it
    // travels in the same record and carries the choice.
    record.CreationDateTime = DateTimeToEngine(i.GetDate(TISOInfo::CreationDateTime));
    record.UseModificationDateTime = Flag(i.GetFlag(TISOInfo::UseModificationDateTime));
    record.ModificationDateTime = DateTimeToEngine(i.GetDate(TISOInfo::ModificationDateTime));
    record.UseExpirationDateTime = Flag(i.GetFlag(TISOInfo::UseExpirationDateTime));
    record.ExpirationDateTime = DateTimeToEngine(i.GetDate(TISOInfo::ExpirationDateTime));
    record.UseEffectiveDateTime = Flag(i.GetFlag(TISOInfo::UseEffectiveDateTime));
    record.EffectiveDateTime = DateTimeToEngine(i.GetDate(TISOInfo::EffectiveDateTime));
    m_lastError = fn.SetISOInfoEx(record);
}

// Same read, overwrite and write cycle as the other pushes. It needs a loaded engine, since it
// takes the entry points without any check of its own; RecreateProject calls it only once the
// library is in place.
void TQuorvexSDK::PushBootInfo()
{
    const EngineEntryPoints& fn = m_library.Fn();
    BootInfoEx record{};
    fn.GetBootInfoEx(&record);
    const TBootInfo& b = m_bootInfo;
    PutText(&record.DeveloperID, b.DeveloperID());
    record.BootIndicator = Flag(b.BootIndicator());
    record.LoadSegment = b.LoadSegment();
    record.PlatformID = b.PlatformID();
    record.Emulation = b.Emulation();
    record.SectorCount = b.SectorCount();
    m_lastError = fn.SetBootInfoEx(record);
}

void TQuorvexSDK::PushUDFOptions()
{
    const EngineEntryPoints& fn = m_library.Fn();
    ::UDFOptions record{};
    fn.GetUDFOptions(&record);
    const TUDFOptions& u = m_udfOptions;
    record.Version = UDFVersionCode(u.Version());
    record.PartitionType = u.PartitionType();
    // These two fields carry 0xFF for "on", unlike the other records in which Flag writes 1. Using
    // Flag here would change the byte the engine receives.
    record.WriteFileStreams = u.WriteFileStreams() ? 0xFF : 0;
    record.IsAvchdDisc = u.IsAvchdDisc() ? 0xFF : 0;
    m_lastError = fn.SetUDFOptions(record);
}

void TQuorvexSDK::PushCompressEncryptInfo()
{
    const EngineEntryPoints& fn = m_library.Fn();
    ::CompressEncryptInfo record{};
    fn.GetCompressEncrypt(&record);
    const TCompressEncryptInfo& c = m_compressEncryptInfo;
    // The engine takes the password as narrow text, valid during the call.
    const std::string password = Utf16ToUtf8(c.Password());
    record.Compression = Flag(c.Compression());
    record.CompressionLevel = c.CompressionLevel();
    record.Encryption = Flag(c.Encryption());
    // The record keeps only a pointer into the local string, so that string has to stay in scope
    // until SetCompressEncrypt has returned. Writing the conversion inline here would leave the
    // pointer dangling at the end of the statement.
    record.Password = password.c_str();
    m_lastError = fn.SetCompressEncrypt(record);
}

// RecreateProject sends this record only for a ptVideoDVD project, whereas the other option
// records go out for every project type.
void TQuorvexSDK::PushDVDVideoOptions()
{
    const EngineEntryPoints& fn = m_library.Fn();
    ::DVDVideoOptions record{};
    fn.GetDVDVideoOptions(&record);
    record.Padding = Flag(m_dvdVideoOptions.Padding());
    record.ForceUppercase = Flag(m_dvdVideoOptions.ForceUppercase());
    m_lastError = fn.SetDVDVideoOptions(record);
}

// ---- Compilation

bool TQuorvexSDK::AddFile(const SdkString& sourceFilePath, const SdkString& destinationPath, const SdkString& fileName,
                          bool videoFile, TSavePath savePath)
{
    // The text fields borrow the caller's strings. That is enough because the record is used only
    // inside the Engine call below, which finishes before this method returns.
    AddFileRecord record{};
    record.SourceFilePath = sourceFilePath.c_str();
    record.DestinationPath = destinationPath.c_str();
    record.FileName = fileName.c_str();
    record.VideoFile = Flag(videoFile);
    record.SavePath = savePath;
    return Engine([&](const EngineEntryPoints& fn) { return fn.AddFile(record); });
}

bool TQuorvexSDK::AddDir(const SdkString& sourceDirPath, const SdkString& destinationPath,
                         const SdkString& fileSpecification, TFileAttributes fileAttributes, bool recursive,
                         TSavePath savePath)
{
    AddDirRecord record{};
    record.SourceDirPath = sourceDirPath.c_str();
    record.DestinationPath = destinationPath.c_str();
    record.FileSpecification = fileSpecification.c_str();
    // ftAll takes precedence: when it is in the set, one fixed mask is sent and the other members
    // are ignored. Without it the mask is built from the individual attributes.
    record.FileAttributes =
        static_cast<std::uint32_t>(fileAttributes.Contains(ftAll) ? 0x7F : AttributesToEngine(fileAttributes));
    record.Recursive = Flag(recursive);
    record.SavePath = savePath;
    return Engine([&](const EngineEntryPoints& fn) { return fn.AddDir(record); });
}

bool TQuorvexSDK::CreateDir(const SdkString& dir, const SdkString& destinationPath)
{
    CreateDirRecord record{};
    record.Name = dir.c_str();
    record.DestinationPath = destinationPath.c_str();
    return Engine([&](const EngineEntryPoints& fn) { return fn.CreateDir(record); });
}

bool TQuorvexSDK::RemoveDir(const SdkString& destinationPath)
{
    RemoveDirRecord record{};
    record.DestinationPath = destinationPath.c_str();
    return Engine([&](const EngineEntryPoints& fn) { return fn.RemoveDir(record); });
}

bool TQuorvexSDK::RemoveFile(const SdkString& file, const SdkString& destinationPath)
{
    RemoveFileRecord record{};
    record.FileName = file.c_str();
    record.DestinationPath = destinationPath.c_str();
    return Engine([&](const EngineEntryPoints& fn) { return fn.RemoveFile(record); });
}

bool TQuorvexSDK::RenameFile(const SdkString& sourcePath, const SdkString& destinationPath)
{
    // Files and folders share one record layout, so RenameOf builds it for both and only the entry
    // point differs.
    const RenameRecord record = RenameOf(sourcePath, destinationPath);
    return Engine([&](const EngineEntryPoints& fn) { return fn.RenameFile(record); });
}

bool TQuorvexSDK::RenameDir(const SdkString& sourcePath, const SdkString& destinationPath)
{
    const RenameRecord record = RenameOf(sourcePath, destinationPath);
    return Engine([&](const EngineEntryPoints& fn) { return fn.RenameDir(record); });
}

bool TQuorvexSDK::SetFileTimes(const SdkString& filePath, TDateTime creationTime, TDateTime modificationTime,
                               TDateTime accessTime)
{
    // The engine takes the dates by address, so the converted values need names and must live
    // until the call is over. All three are passed each time; there is no way here to leave one of
    // them unchanged.
    const PackedDate creation = DateTimeToEngine(creationTime);
    const PackedDate modification = DateTimeToEngine(modificationTime);
    const PackedDate access = DateTimeToEngine(accessTime);
    return Engine([&](const EngineEntryPoints& fn) {
        return fn.SetFileTimes(filePath.c_str(), &creation, &modification, &access);
    });
}

// ---- Jobs

bool TQuorvexSDK::BurnISO(const SdkString& filePath)
{
    // Checked first because the next statement already calls through the library, before any
    // result could be tested.
    CheckActive();
    ProjectOptions record{};
    // The job runs with the options the engine currently holds, not with m_options directly. An
    // option therefore affects the burn only if it has been pushed before this point.
    m_library.Fn().GetOptions(&record);
    // Text kept from an earlier job is dropped before the new one starts, so that a later
    // TakeInfoText cannot return it as if it belonged to this burn.
    ClearInfoText();
    return CheckResult(m_library.Fn().BurnISO(filePath.c_str(), record));
}

} // namespace Quorvex
