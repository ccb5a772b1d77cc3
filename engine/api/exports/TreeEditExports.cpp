// Edits of the current project's file tree: each export checks the
// caller's paths and names, then hands them to the project's tree.
#include "engine/api/exports/ExportFrame.h"
#include "engine/support/public/kestrom.h"
#include "engine/filesys/FileTimes.h"
#include "engine/support/files/HostPath.h"
#include "engine/support/logging/KLogger.h"
#include "engine/support/text/KPath.h"
#include "engine/support/time/Timestamp.h"

using namespace RavIZA;

namespace {

// A destination folder inside the project as the host names it, normalised.
KPath ProjectPath(const char16_t* text)
{
    KPath path(Wide(text));
    // Normalising happens here, before any check, so that CheckAddArguments and TakeProjectPath
    // judge the same form of the path that the project later receives.
    path.Normalize();
    return path;
}

// The same; false when it holds what no project path may.
bool TakeProjectPath(const char16_t* text, KPath& path)
{
    // The path is written even when the result is false, so callers must look at the result before
    // they use it.
    path = ProjectPath(text);
    return path.IsValidProjectPath();
}

// Accepts 0, 1 and 2; -1 and 3 are both refused.
bool ValidSavePath(int32_t mode)
{
    return mode >= 0 && mode <= 2;
}

// What the add exports promise of their arguments, in this order: a source
// that exists (else badSource), a project path (else 9), a save mode (else
// 2). The tree and the project check the rest.
int CheckAddArguments(const KString& source, const KPath& destination, int32_t savePath, int badSource)
{
    // The first failing check decides the code: a call with both a bad source and a save mode of 3
    // returns badSource, not 2.
    if (!CheckPath(source, true))
        return badSource;
    if (!destination.IsValidProjectPath())
        return ErrInvalidDestinationPath;
    if (!ValidSavePath(savePath))
        return ErrBadParameter;
    return ErrNone;
}

KString TrimmedName(const char16_t* text)
{
    KString name = Wide(text);
    // Only the right end is trimmed. This can leave the name empty, which CreateDir tests for
    // afterwards.
    name.TrimRight();
    return name;
}

// At least one of read-only, hidden, system, directory and archive, or
// every one of the seven low bits.
bool ValidAttributeFilter(uint32_t attributes)
{
    // 0x37 leaves out the bits 0x08 and 0x40, so a filter built from those alone is refused: 0x48
    // & 0x37 is 0, and 0x48 & 0x7F is not 0x7F. 0x21 passes, since 0x21 & 0x37 is 0x21.
    return (attributes & 0x37) != 0 || (attributes & 0x7F) == 0x7F;
}

template <class Body>
int32_t EditProject(Body&& body)
{
    // The code the body returns is handed back through WithProject and Export. The bodies capture
    // the export's parameters by reference, so they must not be kept beyond the call.
    return Export([&](Orbisk& engine) { return engine.WithProject(body); });
}

} // namespace

KESTROM_API int32_t AddFile(AddFileRecord record)
{
    return EditProject([&](Projects::IProject& project) {
        const KString source = Wide(record.SourceFilePath);
        const KPath destination = ProjectPath(record.DestinationPath);
        // Both the callbacks and their logger may be null; then nothing is logged. Logging comes
        // before the checks, so the paths of a refused call are logged too.
        if (KLogger* log = project.GetCallBacks() ? project.GetCallBacks()->GetLogger() : nullptr) {
            log->LogLine(source);
            log->LogLine(destination);
        }
        if (const int refused = CheckAddArguments(source, destination, record.SavePath, ErrInvalidSourcePath))
            return refused;
        return project.AddFile(source, destination, TrimmedName(record.FileName), record.SavePath);
    });
}

KESTROM_API int32_t AddFileEx(AddFileExRecord record)
{
    return EditProject([&](Projects::IProject& project) {
        const KString source = Wide(record.SourceFilePath);
        const KPath destination = ProjectPath(record.DestinationPath);
        // A bad source gives ErrBadParameter here, where AddFile and AddDir give
        // ErrInvalidSourcePath.
        if (const int refused = CheckAddArguments(source, destination, record.SavePath, ErrBadParameter))
            return refused;
        return project.AddFileEx(source, destination, TrimmedName(record.FileName), record.SavePath, record.StartOffset,
                                 record.Length);
    });
}

KESTROM_API int32_t AddDir(AddDirRecord record)
{
    return EditProject([&](Projects::IProject& project) {
        KString source = Wide(record.SourceDirPath);
        // Added before the checks, so CheckPath and the project both see the folder with its
        // closing backslash.
        AppendBackslash(source);
        const KPath destination = ProjectPath(record.DestinationPath);
        if (const int refused = CheckAddArguments(source, destination, record.SavePath, ErrInvalidSourcePath))
            return refused;
        // Tested after the shared arguments, so a bad path or save mode is reported ahead of a bad
        // filter.
        if (!ValidAttributeFilter(record.FileAttributes))
            return static_cast<int>(ErrBadParameter);
        return project.AddDir(source, destination, Wide(record.FileSpecification), record.FileAttributes,
                              record.Recursive != 0, record.SavePath);
    });
}

KESTROM_API int32_t CreateDir(CreateDirRecord record)
{
    return EditProject([&](Projects::IProject& project) {
        KPath parent;
        // The result is kept rather than acted on at once, because a bad name must be reported
        // ahead of a bad destination.
        const bool validParent = TakeProjectPath(record.DestinationPath, parent);
        if (!IsValidFileName(Wide(record.Name), true))
            return static_cast<int>(ErrBadParameter);
        if (!validParent)
            return static_cast<int>(ErrInvalidDestinationPath);
        const KString name = TrimmedName(record.Name);
        // The check above saw the untrimmed name, so a name that trimming empties has to be caught
        // here.
        if (name.IsEmpty())
            return static_cast<int>(ErrBadParameter);
        return project.CreateDir(name, parent);
    });
}

KESTROM_API int32_t RemoveDir(RemoveDirRecord record)
{
    return EditProject([&](Projects::IProject& project) {
        KPath path;
        if (!TakeProjectPath(record.DestinationPath, path))
            return static_cast<int>(ErrInvalidDestinationPath);
        return project.RemoveDir(path);
    });
}

KESTROM_API int32_t RemoveFile(RemoveFileRecord record)
{
    return EditProject([&](Projects::IProject& project) {
        KPath folder;
        const bool validFolder = TakeProjectPath(record.DestinationPath, folder);
        // As in CreateDir, the name's error takes precedence over the folder's.
        if (!IsValidFileName(Wide(record.FileName), true))
            return static_cast<int>(ErrBadParameter);
        if (!validFolder)
            return static_cast<int>(ErrInvalidDestinationPath);
        // The name goes on as sent, without the trimming that AddFile and CreateDir apply.
        return project.RemoveFile(folder, Wide(record.FileName));
    });
}

KESTROM_API int32_t RenameFile(RenameRecord record)
{
    return EditProject([&](Projects::IProject& project) {
        // Both paths go on as sent, and the project's own code is the result; RenameDir works the
        // same way.
        return project.RenameFile(Wide(record.SourcePath), Wide(record.DestinationPath));
    });
}

KESTROM_API int32_t RenameDir(RenameRecord record)
{
    return EditProject([&](Projects::IProject& project) {
        return project.RenameDir(Wide(record.SourcePath), Wide(record.DestinationPath));
    });
}

KESTROM_API int32_t SetFileTimes(const char16_t* path, const PackedDate* creation, const PackedDate* modification,
                                 const PackedDate* access)
{
    return EditProject([&](Projects::IProject& project) {
        // All three dates are required, and this test must stay ahead of the lambda below, which
        // dereferences them.
        if (!creation || !modification || !access)
            return static_cast<int>(ErrBadParameter);
        const auto seconds = [](const PackedDate* date) {
            // The order year to second is what ISODateToTime receives. The braces forbid
            // narrowing, so a date field of a type wider than a byte would not compile.
            const std::uint8_t fields[6] = {date->year, date->month, date->day, date->hour, date->minute, date->second};
            Timestamp time;
            ISODateToTime(time, fields);
            return time.Value();
        };
        // All three values have the same type, so swapping two of them would still compile.
        return project.SetFileTimes(Wide(path),
                                    FileSys::FileTimes(seconds(creation), seconds(modification), seconds(access)));
    });
}
