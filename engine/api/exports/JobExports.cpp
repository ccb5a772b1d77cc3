// Jobs: starting them, steering the running one, and the signature check.
#include "engine/api/exports/ExportFrame.h"
#include "engine/api/records/ProjectOptionsRecord.h"
#include "engine/support/public/kestrom.h"

using namespace RavIZA;

namespace {

// Shared by both signature exports, so the default and the named drive are asked the same
// question.
int32_t SignatureOf(DrvLib::MMDevice& device)
{
    return device.CheckSignature();
}

} // namespace

KESTROM_API int32_t Abort(void)
{
    return Export([](Orbisk& engine) { return engine.Abort(); });
}

KESTROM_API int32_t SetVerify(int32_t verify)
{
    // Flag looks at the low byte only: 1 and 0x101 switch verifying on, 0 and 0x100 switch it off.
    return Export([&](Orbisk& engine) { return engine.SetVerify(Flag(verify)); });
}

KESTROM_API int32_t GetVerify(uint8_t* verify)
{
    return Export([&](Orbisk& engine) {
        // The cast gives every return of the lambda the type int. A lambda without a declared
        // return type cannot mix the error enumeration with the engine's int result.
        if (!verify)
            return static_cast<int>(ErrBadParameter);
        // The engine answers into a local, so the host's byte changes only on success and then
        // holds exactly 0 or 1.
        bool flag = false;
        const int result = engine.GetVerify(flag);
        if (result == ErrNone)
            *verify = flag ? 1 : 0;
        return result;
    });
}

KESTROM_API int32_t CheckSignature(void)
{
    return Export([](Orbisk& engine) { return engine.WithDevice(DeviceManager::kReadDevice, false, SignatureOf); });
}

KESTROM_API int32_t DACheckSignature(const char16_t* name)
{
    return Export([&](Orbisk& engine) { return engine.WithNamedDevice(Wide(name), false, SignatureOf); });
}

KESTROM_API int32_t BurnISO(const char16_t* imagePath, ProjectOptions options)
{
    return Export([&](Orbisk& engine) {
        // The path is checked inside the body, so a null path without an engine still gives 1 and
        // not 2.
        if (!imagePath)
            return static_cast<int>(ErrBadParameter);
        // A null device name tells the engine that the host named no drive. The plain job exports
        // below follow the same pattern, and their DA forms pass the address of a name instead.
        return engine.BurnImage(nullptr, Wide(imagePath), OptionsFromRecord(options));
    });
}

KESTROM_API int32_t DABurnISOImage(const char16_t* name, const char16_t* imagePath, ProjectOptions options)
{
    return ExportChecked(!name || !imagePath, [&](Orbisk& engine) {
        // BurnImage takes the name by pointer, so it needs a local that lives until the call
        // returns. A job that runs on after that cannot keep this pointer and needs its own copy
        // of the name. The same holds for the other DA exports that pass an address.
        const KString device = Wide(name);
        return engine.BurnImage(&device, Wide(imagePath), OptionsFromRecord(options));
    });
}

KESTROM_API int32_t CopyDisk(DiscCopyParameters parameters)
{
    return Export([&](Orbisk& engine) { return engine.CopyDisk(nullptr, parameters); });
}

KESTROM_API int32_t DACopyDisk(const char16_t* name, DiscCopyParameters parameters)
{
    return ExportChecked(!name, [&](Orbisk& engine) {
        const KString source = Wide(name);
        return engine.CopyDisk(&source, parameters);
    });
}

KESTROM_API int32_t CreateImage(ImageCreateParameters parameters, int32_t jobFlags)
{
    // jobFlags goes on whole and is not reduced with Flag, so bits above the low byte reach the
    // engine too.
    return Export([&](Orbisk& engine) { return engine.CreateImage(nullptr, parameters, jobFlags); });
}

KESTROM_API int32_t DACreateImage(const char16_t* name, ImageCreateParameters parameters, int32_t jobFlags)
{
    return ExportChecked(!name, [&](Orbisk& engine) {
        const KString device = Wide(name);
        return engine.CreateImage(&device, parameters, jobFlags);
    });
}

KESTROM_API int32_t Erase(int32_t fast, int32_t eject)
{
    return Export([&](Orbisk& engine) { return engine.Erase(Flag(fast), Flag(eject)); });
}

KESTROM_API int32_t DAErase(const char16_t* name, int32_t fast, int32_t eject)
{
    // Erasing on a named drive has its own engine method that takes the name itself, so there is
    // no null pointer form here.
    return ExportChecked(!name, [&](Orbisk& engine) { return engine.EraseOn(Wide(name), Flag(fast), Flag(eject)); });
}

KESTROM_API int32_t GrabAudioTrack(AudioGrabParameters parameters, int32_t track, const char16_t* outputPath)
{
    return Export([&](Orbisk& engine) {
        if (!outputPath)
            return static_cast<int>(ErrBadParameter);
        // The track is cut to its low 16 bits without a range check at this level: 3 stays 3,
        // 65537 arrives as 1 and -1 as 65535.
        return engine.GrabAudioTrack(nullptr, parameters, static_cast<std::uint16_t>(track), Wide(outputPath));
    });
}

KESTROM_API int32_t DAGrabAudioTrack(const char16_t* name, AudioGrabParameters parameters, int32_t track,
                                     const char16_t* outputPath)
{
    // Either missing pointer gives 2, and the body is then not run, so both texts are known to be
    // present inside it.
    return ExportChecked(!name || !outputPath, [&](Orbisk& engine) {
        const KString device = Wide(name);
        return engine.GrabAudioTrack(&device, parameters, static_cast<std::uint16_t>(track), Wide(outputPath));
    });
}

KESTROM_API int32_t SaveTrackToFile(int32_t device, int32_t track, const char16_t* path, int32_t format)
{
    return Export([&](Orbisk& engine) {
        if (!path)
            return static_cast<int>(ErrBadParameter);
        // Here the drive is chosen by the index, and the null name says so.
        return engine.SaveTrackToFile(nullptr, device, static_cast<std::uint16_t>(track), Wide(path), format);
    });
}

KESTROM_API int32_t DASaveTrackToFile(const char16_t* name, int32_t track, const char16_t* path, int32_t format)
{
    return ExportChecked(!name || !path, [&](Orbisk& engine) {
        const KString device = Wide(name);
        // The name identifies the drive, so the index argument is only filled with 0.
        return engine.SaveTrackToFile(&device, 0, static_cast<std::uint16_t>(track), Wide(path), format);
    });
}

KESTROM_API int32_t PlayAudioTrack(int32_t track)
{
    return Export([&](Orbisk& engine) { return engine.PlayAudioTrack(nullptr, static_cast<std::uint16_t>(track)); });
}

KESTROM_API int32_t DAPlayAudioTrack(const char16_t* name, int32_t track)
{
    return ExportChecked(!name, [&](Orbisk& engine) {
        const KString device = Wide(name);
        return engine.PlayAudioTrack(&device, static_cast<std::uint16_t>(track));
    });
}

namespace {

// Common body of the four import exports. `named` is needed besides the pointer because a null
// device is normal for the plain forms but a missing argument for the DA forms: (null, false) goes
// ahead, (null, true) gives 2. The password is not checked, so ImportFile does the same as
// ImportFileEx with a null password.
int32_t Import(const char16_t* device, bool named, int32_t session, const char16_t* source, const char16_t* destination,
               const char16_t* password)
{
    return ExportChecked((named && !device) || !source || !destination, [&](Orbisk& engine) {
        // The text is also made for the plain forms, where it is empty. The next line passes its
        // address only when a name was meant, so the engine never takes that empty text for a
        // drive name.
        const KString name = Wide(device);
        return engine.ImportFile(named ? &name : nullptr, session, Wide(source), Wide(destination), Wide(password));
    });
}

// Common body of both verify exports, with `named` used as in Import. A null path gives 2 from
// DAVerifyFile, while VerifyFile hands it to the engine as an empty text and returns the engine's
// own answer.
int32_t Verify(const char16_t* device, bool named, int32_t session, const char16_t* path)
{
    // Only the named form checks its path.
    return ExportChecked(named && (!device || !path), [&](Orbisk& engine) {
        const KString name = Wide(device);
        return engine.VerifyFile(named ? &name : nullptr, session, Wide(path));
    });
}

} // namespace

KESTROM_API int32_t ImportFile(int32_t session, const char16_t* sourcePath, const char16_t* destinationFolder)
{
    return Import(nullptr, false, session, sourcePath, destinationFolder, nullptr);
}

KESTROM_API int32_t DAImportFile(const char16_t* name, int32_t session, const char16_t* sourcePath,
                                 const char16_t* destinationFolder)
{
    return Import(name, true, session, sourcePath, destinationFolder, nullptr);
}

KESTROM_API int32_t ImportFileEx(int32_t session, const char16_t* sourcePath, const char16_t* destinationFolder,
                                 const char16_t* password)
{
    return Import(nullptr, false, session, sourcePath, destinationFolder, password);
}

KESTROM_API int32_t DAImportFileEx(const char16_t* name, int32_t session, const char16_t* sourcePath,
                                   const char16_t* destinationFolder, const char16_t* password)
{
    return Import(name, true, session, sourcePath, destinationFolder, password);
}

KESTROM_API int32_t VerifyFile(int32_t session, const char16_t* path)
{
    return Verify(nullptr, false, session, path);
}

KESTROM_API int32_t DAVerifyFile(const char16_t* name, int32_t session, const char16_t* path)
{
    return Verify(name, true, session, path);
}
