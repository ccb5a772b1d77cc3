// What a form's presenter asks of the world outside it: message boxes,
// timers, worker threads, the texts, the settings file and the system.
// The window tools plug in the Qt implementations; tests plug in fakes, so
// every presenter runs without a display.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/framework/forms/FileDialogs.h"

namespace Quorvex {

class TextLookup;

// Every message box of the suite carries this caption.
inline constexpr const char* kMessageCaption = "Korvane";

enum class MessageKind : std::uint8_t { Information, Warning, Error, Question };
enum class MessageButtons : std::uint8_t { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer : std::uint8_t { Ok, Cancel, Yes, No };

class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    // Lines of the text are separated by '\r' alone, paragraphs by two.
    virtual MessageAnswer Show(const std::string& text, MessageKind kind, MessageButtons buttons) = 0;
    // True in a run nobody can answer: a form that waits for a person
    // waits for the thing itself or ends the run.
    virtual bool Unattended() const { return false; }
};

class ITimer {
public:
    virtual ~ITimer() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
};

class ITimers {
public:
    virtual ~ITimers() = default;
    // A stopped timer; once started it calls onTick on the GUI thread every
    // interval, or once when singleShot.
    virtual std::unique_ptr<ITimer> Create(int intervalMs, bool singleShot, std::function<void()> onTick) = 0;
};

// A running worker; destroying it waits for its work to end.
class IWorker {
public:
    virtual ~IWorker() = default;
};

class IWorkers {
public:
    virtual ~IWorkers() = default;
    // Runs work on a thread of its own, then finished on the GUI thread.
    virtual std::unique_ptr<IWorker> Start(std::function<void()> work, std::function<void()> finished) = 0;
};

// Paths, volumes, power and shell: the system's services the forms use.
class ISystem {
public:
    virtual ~ISystem() = default;
    // $XDG_CONFIG_HOME or ~/.config, without a trailing '/'.
    virtual std::string AppDataFolder() = 0;
    // Where the add dialog starts when it has no folder of its own.
    virtual std::string HomeFolder() = 0;
    // Dismounts the volume of a drive letter; with eject also locks it
    // first and ejects the medium. True when every step succeeded.
    virtual bool DismountVolume(char drive, bool eject) = 0;
    // Powers the machine off; false when it was not done.
    virtual bool PowerOff() = 0;
    // Opens a web address or a file with the desktop's program for it.
    virtual bool OpenWithDesktop(const std::string& target) = 0;
    // Any optical drive the system lists, accessible or not.
    virtual bool HasCDROMDrive() = 0;
    // The user may open optical drives: root or a member of "cdrom".
    virtual bool MayUseOpticalDrives() = 0;
    // Free bytes of the volume that holds the folder; -1 when it cannot be
    // asked.
    virtual std::int64_t FreeBytes(const std::string& /*folder*/) { return -1; }
    // Where the system has mounted the disc of a drive letter; empty when
    // it is not mounted.
    virtual std::string MountPoint(char /*drive*/) { return {}; }
};

// The desktop's clipboard.
class IClipboard {
public:
    virtual ~IClipboard() = default;
    virtual void SetText(const std::string& text) = 0;
    // The local files the clipboard holds (copied in a file manager), in
    // order; none when it holds no file list.
    virtual std::vector<std::string> Files() const { return {}; }
};

// The system's sounds at the end of a run.
enum class RunSound : std::uint8_t { Default, Error };

class ISounds {
public:
    virtual ~ISounds() = default;
    virtual void Play(RunSound sound) = 0;
};

// The services one program's forms share; the program owns each of them.
struct FormServices {
    IMessageBoxes& messages;
    ITimers& timers;
    IWorkers& workers;
    ISystem& system;
    const TextLookup& texts;
    // The settings file; empty for the suite's own "korvane.ini".
    std::string settingsPath;
    // Open, save and folder dialogs; every program that shows one sets it.
    IFileDialogs* files = nullptr;
    // The end-of-run sounds; none in tests and tools without them.
    ISounds* sounds = nullptr;

    std::string Translate(const char* section, const char* key, const char* defaultText) const;
    // The file dialogs; throws std::logic_error when the program gave none.
    IFileDialogs& FileDialogs() const;
};

} // namespace Quorvex
