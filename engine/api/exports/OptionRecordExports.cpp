// The option records of the current project: each reaches the project
// through the mix-in of the projects that honour it (20 for the others).
#include <algorithm>

#include "engine/api/exports/ExportFrame.h"
#include "engine/api/records/CompressEncryptRecord.h"
#include "engine/api/records/DVDVideoOptionsRecord.h"
#include "engine/api/records/ISOInfoRecord.h"
#include "engine/api/records/ProjectOptionsRecord.h"
#include "engine/api/records/UDFOptionsRecords.h"
#include "engine/support/public/kestrom.h"
#include "engine/projects/options/CompressEncryptInfo.h"
#include "engine/projects/ISupportDVDVideoOptions.h"
#include "engine/projects/ISupportUDFOptions.h"
#include "engine/projects/iso/SupportISOInfo.h"
#include "engine/projects/raw/RAWProject.h"

using namespace RavIZA;

namespace {

// The project's mix-in, or 20.
template <class MixIn, class Body>
int WithMixIn(Projects::IProject& project, Body&& body)
{
    // The pointer form of dynamic_cast yields null instead of throwing when the project's class
    // lacks the mix-in. It looks at the object's real class, so the mix-in need not be related to
    // IProject.
    auto* mixIn = dynamic_cast<MixIn*>(&project);
    return mixIn ? body(*mixIn) : static_cast<int>(ErrNotAllowedForBurner);
}

// The body runs before the export returns, so it may capture the by-value record by reference.
// Conversions written inside the body happen only once a project with the mix-in was found.
template <class MixIn, class Body>
int32_t OptionSetter(Body&& body)
{
    return Export([&](Orbisk& engine) {
        return engine.WithProjectWhileBusy(
            [&](Projects::IProject& project) { return WithMixIn<MixIn>(project, body); });
    });
}

// `record` serves for the null test alone; the body writes through the pointer it captured itself.
// The test stands before the project lookup, so a null record is ErrBadParameter even without a
// project.
template <class MixIn, class Record, class Body>
int32_t OptionGetter(Record* record, Body&& body)
{
    return Export([&](Orbisk& engine) {
        if (!record)
            return static_cast<int>(ErrBadParameter);
        return engine.WithProjectWhileBusy(
            [&](Projects::IProject& project) { return WithMixIn<MixIn>(project, body); });
    });
}

void CopyText(const KString& text, char16_t* out, std::size_t units)
{
    // `units` counts the terminator and must be at least 1, or the subtraction would wrap. With 24
    // units, a text of 30 is cut to 23 and out[23] becomes the terminator; a text of 5 ends at
    // out[5] and the rest of the field keeps its content.
    const std::size_t n = std::min<std::size_t>(text.GetLength(), units - 1);
    std::copy_n(text.WideStr(), n, out);
    out[n] = u'\0';
}

} // namespace

KESTROM_API int32_t SetISOInfoEx(ISOInfoEx record)
{
    return OptionSetter<Projects::ISupportISOInfoEx>(
        [&](Projects::ISupportISOInfoEx& project) { return project.SetISOInfoEx(ISOInfoChangeFromRecord(record)); });
}

KESTROM_API int32_t GetISOInfoEx(ISOInfoEx* record)
{
    return OptionGetter<Projects::ISupportISOInfoEx>(record, [&](Projects::ISupportISOInfoEx& project) {
        FileSys::ISOVolumeInfo info;
        const int code = project.GetISOInfoEx(info);
        // The record is filled whatever the code says; on a failure it receives what `info` holds
        // at that point.
        FillISOInfoRecord(info, *record);
        return code;
    });
}

KESTROM_API int32_t SetBootInfoEx(BootInfoEx info)
{
    return Export([&](Orbisk& engine) {
        return engine.WithProjectWhileBusy([&](Projects::IProject& project) {
            return WithMixIn<Projects::ISupportBootInfoEx>(project, [&](Projects::ISupportBootInfoEx& boot) {
                // The numbers are signed in the record and unsigned in the settings, so negatives
                // are refused before the casts: -1 would turn into 4294967295. A load segment of 0
                // passes, a sector count of 0 does not. The mix-in is looked up first, so an
                // unsuitable project answers 20 even for bad numbers.
                if (info.LoadSegment < 0 || info.PlatformID < 0 || info.Emulation < 0 || info.SectorCount < 1)
                    return static_cast<int>(ErrBadParameter);
                Projects::BootInfo settings;
                // One unit more than is copied, all zero: a DeveloperID that fills its 24 units
                // without a terminator still ends up terminated.
                char16_t id[25] = {};
                std::copy_n(info.DeveloperID, 24, id);
                settings.developerId = KString(id);
                settings.bootIndicator = info.BootIndicator;
                settings.loadSegment = static_cast<std::uint32_t>(info.LoadSegment);
                settings.platform = static_cast<std::uint32_t>(info.PlatformID);
                settings.emulation = static_cast<std::uint32_t>(info.Emulation);
                settings.sectorCount = static_cast<std::uint32_t>(info.SectorCount);
                return boot.SetBootInfoEx(settings);
            });
        });
    });
}

KESTROM_API int32_t GetBootInfoEx(BootInfoEx* info)
{
    return OptionGetter<Projects::ISupportBootInfoEx>(info, [&](Projects::ISupportBootInfoEx& boot) {
        Projects::BootInfo settings;
        // On a failure the host's record keeps its old content, unlike in GetISOInfoEx.
        if (const int result = boot.GetBootInfoEx(settings))
            return result;
        // At most 23 characters reach the record, since CopyText keeps the 24th unit for the
        // terminator.
        CopyText(settings.developerId, info->DeveloperID, 24);
        info->BootIndicator = settings.bootIndicator;
        info->LoadSegment = static_cast<int32_t>(settings.loadSegment);
        info->PlatformID = static_cast<int32_t>(settings.platform);
        info->Emulation = static_cast<int32_t>(settings.emulation);
        info->SectorCount = static_cast<int32_t>(settings.sectorCount);
        return static_cast<int>(ErrNone);
    });
}

KESTROM_API int32_t SetCompressEncrypt(CompressEncryptInfo record)
{
    return Export([&](Orbisk& engine) {
        // Goes through WithProject, not through the variant for running jobs that OptionSetter
        // uses, and therefore calls WithMixIn itself.
        return engine.WithProject([&](Projects::IProject& project) {
            // The conversion and the password check come before the mix-in lookup: encryption
            // without a password is ErrEmptyPassword even on a project that would otherwise answer
            // 20.
            const Projects::CompressEncryptInfo info = CompressEncryptFromRecord(record);
            // Any byte that turns encryption on needs a password, not only 1.
            if (Projects::IsOn(info.Encryption) && info.Password.IsEmpty())
                return static_cast<int>(ErrEmptyPassword);
            return WithMixIn<Projects::ISupportCompressEncrypt>(
                project, [&](Projects::ISupportCompressEncrypt& packing) { return packing.SetCompressEncrypt(info); });
        });
    });
}

KESTROM_API int32_t GetCompressEncrypt(CompressEncryptInfo* record)
{
    return OptionGetter<Projects::ISupportCompressEncrypt>(record, [&](Projects::ISupportCompressEncrypt& packing) {
        Projects::CompressEncryptInfo info;
        // The code is kept while the record is filled, so the host gets both, also when the
        // project reports an error.
        const int code = packing.GetCompressEncrypt(info);
        *record = RecordFromCompressEncrypt(info);
        return code;
    });
}

KESTROM_API int32_t SetUDFOptions(UDFOptions options)
{
    return OptionSetter<Projects::ISupportUDFOptions>(
        [&](Projects::ISupportUDFOptions& udf) { return udf.SetUDFOptions(UDFChangeFromRecord(options)); });
}

KESTROM_API int32_t GetUDFOptions(UDFOptions* options)
{
    return OptionGetter<Projects::ISupportUDFOptions>(options, [&](Projects::ISupportUDFOptions& udf) {
        Projects::UDFSettings settings;
        // Leaves the host's record as it was on a failure; GetUDFOptionsEx fills its record in
        // that case too.
        if (const int result = udf.GetUDFOptions(settings))
            return result;
        FillUDFRecord(settings, *options);
        return static_cast<int>(ErrNone);
    });
}

KESTROM_API int32_t SetUDFOptionsEx(UDFOptionsEx* options)
{
    return Export([&](Orbisk& engine) {
        // Size is a lower limit: a longer record is accepted, a shorter one is refused because
        // fields beyond its end would be read. The null test must come first, as Size is read
        // through the pointer.
        if (!options || options->Size < sizeof(UDFOptionsEx))
            return static_cast<int>(ErrBadParameter);
        return engine.WithProjectWhileBusy([&](Projects::IProject& project) {
            return WithMixIn<Projects::ISupportUDFOptions>(project, [&](Projects::ISupportUDFOptions& udf) {
                return udf.SetUDFOptions(UDFChangeFromRecord(*options));
            });
        });
    });
}

KESTROM_API int32_t GetUDFOptionsEx(UDFOptionsEx* options)
{
    return Export([&](Orbisk& engine) {
        // The host has to set Size before the call although the record is an output: it shows that
        // there is room for everything FillUDFRecord may write.
        if (!options || options->Size < sizeof(UDFOptionsEx))
            return static_cast<int>(ErrBadParameter);
        return engine.WithProjectWhileBusy([&](Projects::IProject& project) {
            return WithMixIn<Projects::ISupportUDFOptions>(project, [&](Projects::ISupportUDFOptions& udf) {
                Projects::UDFSettings settings;
                // The code is returned after the record has been filled, so an error does not mean
                // an untouched record.
                const int code = udf.GetUDFOptions(settings);
                FillUDFRecord(settings, *options);
                return code;
            });
        });
    });
}

// SetDVDVideoOptions takes the record by value: 18 bytes in the record, 20
// on the stack.
KESTROM_API int32_t SetDVDVideoOptions(DVDVideoOptions record)
{
    return OptionSetter<Projects::ISupportDVDVideoOptions>([&](Projects::ISupportDVDVideoOptions& dvd) {
        return dvd.SetDVDVideoOptions(DVDVideoOptionsFromRecord(record));
    });
}

KESTROM_API int32_t GetDVDVideoOptions(DVDVideoOptions* record)
{
    return OptionGetter<Projects::ISupportDVDVideoOptions>(record, [&](Projects::ISupportDVDVideoOptions& dvd) {
        Projects::DVDVideoOptions options;
        // As in the other getters that keep the code, the record is overwritten before an error is
        // returned.
        const int code = dvd.GetDVDVideoOptions(options);
        *record = RecordFromDVDVideoOptions(options);
        return code;
    });
}

KESTROM_API int32_t SetRAWStructure(const RAWTrack* tracks, int32_t count)
{
    return Export([&](Orbisk& engine) {
        return engine.WithProject([&](Projects::IProject& project) {
            // Asks for the concrete RAWProject, not for a mix-in. The track pointer and the count
            // go on as the host gave them; judging them is left to SetRAWStructure of the project.
            auto* raw = dynamic_cast<Projects::RAWProject*>(&project);
            return raw ? raw->SetRAWStructure(tracks, count) : static_cast<int>(ErrNotAllowedForBurner);
        });
    });
}

KESTROM_API int32_t SetOptions(ProjectOptions options)
{
    return Export([&](Orbisk& engine) {
        // ApplyOptions belongs to IProject itself, so no mix-in is looked up and this function
        // adds no answer 20 of its own.
        return engine.WithProjectWhileBusy(
            [&](Projects::IProject& project) { return project.ApplyOptions(OptionsFromRecord(options)); });
    });
}

KESTROM_API int32_t GetOptions(ProjectOptions* options)
{
    return Export([&](Orbisk& engine) {
        if (!options)
            return static_cast<int>(ErrBadParameter);
        return engine.WithProjectWhileBusy([&](Projects::IProject& project) {
            Projects::ProjectOptions current;
            // Whatever the project puts into `current` is delivered; once a project is reached,
            // the answer is ErrNone.
            project.GetOptions(current);
            *options = RecordFromOptions(current);
            return static_cast<int>(ErrNone);
        });
    });
}

KESTROM_API int32_t SetFileTimeEx(FileTimeEx record)
{
    return Export([&](Orbisk& engine) {
        // The host's record goes to the project without a conversion step, unlike the option
        // records above.
        return engine.WithProjectWhileBusy([&](Projects::IProject& project) { return project.SetFileTimeEx(record); });
    });
}

KESTROM_API int32_t GetFileTimeEx(FileTimeEx* record)
{
    return Export([&](Orbisk& engine) {
        if (!record)
            return static_cast<int>(ErrBadParameter);
        return engine.WithProjectWhileBusy([&](Projects::IProject& project) { return project.GetFileTimeEx(*record); });
    });
}
