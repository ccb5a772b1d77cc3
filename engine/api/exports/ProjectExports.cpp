// The current project: its lifecycle, tree edits, options file, the image
// device's file and the layout for burning; and burning it.
#include "engine/api/TextOut.h"
#include "engine/api/exports/ExportFrame.h"
#include "engine/projects/dvd/DVDVideoProject.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/public/kestrom.h"

using namespace RavIZA;

KESTROM_API int32_t CreateProject(int32_t projectType, int32_t session)
{
    // Calls the engine directly instead of through WithProject, because no project needs to exist
    // yet.
    return Export([&](Orbisk& engine) { return engine.CreateProject(projectType, session); });
}

KESTROM_API int32_t DeleteProject(void)
{
    return Export([](Orbisk& engine) { return engine.DeleteProject(); });
}

KESTROM_API int32_t GetProjectType(int32_t* projectType)
{
    return Export([&](Orbisk& engine) {
        // A null pointer is refused before the type is written. With both returns being error
        // constants, the lambda needs no cast; lambdas that also return an int cast their
        // constants, since a deduced return type must be the same in every return.
        if (!projectType)
            return ErrBadParameter;
        *projectType = engine.GetProjectType();
        return ErrNone;
    });
}

KESTROM_API int32_t ClearAll(void)
{
    return Export([](Orbisk& engine) { return engine.ClearAll(); });
}

KESTROM_API int32_t SetFileAttr(const char16_t* path, int32_t attributes)
{
    return Export([&](Orbisk& engine) {
        return engine.WithProject([&](Projects::IProject& project) {
            // The attributes travel as a signed number through the interface and are reinterpreted
            // here with their bits kept: -1 arrives as 0xFFFFFFFF.
            return project.SetFileAttr(Wide(path), static_cast<std::uint32_t>(attributes));
        });
    });
}

KESTROM_API int32_t SetFileUserParam(const char16_t* path, int32_t value)
{
    return Export([&](Orbisk& engine) {
        return engine.WithProject([&](Projects::IProject& project) {
            return project.SetFileUserParam(Wide(path), static_cast<std::uint32_t>(value));
        });
    });
}

KESTROM_API int32_t SetIgnoreFileExist(int32_t ignore)
{
    return Export([&](Orbisk& engine) {
        return engine.WithProject(
            [&](Projects::IProject& project) { return project.SetIgnoreFileExist(Flag(ignore)); });
    });
}

KESTROM_API int32_t SaveOptionsToFile(const char16_t* path)
{
    return Export([&](Orbisk& engine) {
        if (!path)
            return static_cast<int>(ErrBadParameter);
        // Saving uses the variant that also runs during a job, while SetOptionsFromFile below goes
        // through WithProject.
        return engine.WithProjectWhileBusy(
            [&](Projects::IProject& project) { return project.SaveOptionsToFile(Wide(path)); });
    });
}

KESTROM_API int32_t SetOptionsFromFile(const char16_t* path)
{
    return Export([&](Orbisk& engine) {
        // The null test comes before the project lookup, so a missing path is ErrBadParameter even
        // when there is no project.
        if (!path)
            return static_cast<int>(ErrBadParameter);
        return engine.WithProject([&](Projects::IProject& project) { return project.LoadOptionsFromFile(Wide(path)); });
    });
}

// The image device's file goes straight to the device manager, whose own
// lock guards it.
KESTROM_API int32_t SetImageFilePath(const char16_t* path)
{
    return Export([&](Orbisk& engine) {
        if (!path)
            return ErrBadParameter;
        return engine.Devices().SetImageFilePath(Wide(path)) ? ErrNone : ErrNotAllowed;
    });
}

KESTROM_API int32_t GetImageFilePath(char16_t* buffer, int32_t* length)
{
    return Export([&](Orbisk& engine) {
        // Only the length is required here, because PutText reads the capacity from it and reports
        // through it. The buffer goes on untested, and PutText decides about a null one.
        if (!length)
            return static_cast<int>(ErrBadParameter);
        return PutText(TextOut::CapacityInSizeOut, engine.Devices().GetImageFilePath(), buffer, length);
    });
}

KESTROM_API int32_t GetImageSize(double* bytes)
{
    return Export([&](Orbisk& engine) {
        // The engine takes the size by reference, so a null pointer has to be stopped before it is
        // dereferenced.
        if (!bytes)
            return static_cast<int>(ErrBadParameter);
        return engine.GetImageSize(*bytes);
    });
}

KESTROM_API int32_t Prepare(void)
{
    return Export([](Orbisk& engine) { return engine.Prepare(); });
}

KESTROM_API int32_t DAPrepare(const char16_t* name)
{
    // The drive is named by the host here, where Prepare leaves the choice to the engine; DABurn
    // and Burn differ in the same way.
    return Export([&](Orbisk& engine) { return engine.PrepareOn(Wide(name)); });
}

KESTROM_API int32_t Burn(void)
{
    return Export([](Orbisk& engine) { return engine.Burn(); });
}

KESTROM_API int32_t DABurn(const char16_t* name)
{
    return Export([&](Orbisk& engine) { return engine.BurnOn(Wide(name)); });
}

// Needs no engine object: it only looks at the host folder.
KESTROM_API uint8_t IsValidVideoTsFolder(const char16_t* folder)
{
    if (!folder)
        return 0;
    // This function does not go through Export, so it catches for itself: an exception must not
    // leave through the C interface.
    try {
        return Projects::IsValidVideoTsFolder(KString(folder)) ? 1 : 0;
    } catch (...) {
        // The exception is not passed as an argument, so this call has to stay inside the handler,
        // where it is still the current one. Its code is dropped: the host sees 0, the same as for
        // a folder that is not valid.
        CodeOfCaughtException("checking a VIDEO_TS folder", ErrGeneral);
        return 0;
    }
}
