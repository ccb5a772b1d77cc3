// The forms' services on Qt: message boxes, file dialogs, timers and
// workers of the GUI thread, and the system with the desktop's own opener.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/SystemServices.h"
#include "tools/framework/forms/UnattendedRun.h"
#include "tools/framework/qt/QtHandOff.h"

namespace Quorvex {

// '\r' line breaks of the tools' texts as Qt's.
QString DisplayText(const std::string& text);

class QtMessageBoxes : public IMessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* parent = nullptr) : m_parent(parent) {}
    // The main window: a box belongs to the dialog showing, else to it.
    void SetParent(QWidget* parent) { m_parent = parent; }
    MessageAnswer Show(const std::string& text, MessageKind kind, MessageButtons buttons) override;

private:
    QPointer<QWidget> m_parent;
};

// Qt's name filters for the type box: "Korvane File List (*.vxcl)".
QStringList NameFilters(const std::vector<FileFilter>& filters);

// The desktop's file dialogs, modal over the dialog showing, else over the
// main window.
class QtFileDialogs : public IFileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }
    std::string OpenFile(const FileRequest& request) override;
    std::vector<std::string> OpenFiles(const FileRequest& request) override;
    std::string SaveFile(const FileRequest& request) override;
    std::string ChooseFolder(const std::string& caption, const std::string& folder,
                             const std::string& acceptText) override;

private:
    QWidget* Owner() const;
    QPointer<QWidget> m_parent;
};

class QtTimers : public ITimers {
public:
    std::unique_ptr<ITimer> Create(int intervalMs, bool singleShot, std::function<void()> onTick) override;
};

// Work on a std::thread; its end handler is queued to the thread that
// started it (the GUI thread) and dropped when the worker is gone by then.
// A throw ends only the work: its text goes to the failure report on the
// GUI thread, then the end handler runs as after any other end.
class QtWorkers : public IWorkers {
public:
    using FailureReport = std::function<void(const std::string& text)>;
    // The hand-off to the GUI thread (the program's one); made on this
    // thread when none is given. Without a report a failure is written to
    // standard error.
    explicit QtWorkers(std::shared_ptr<QtHandOff> handOff = nullptr, FailureReport report = nullptr);
    ~QtWorkers() override;
    std::unique_ptr<IWorker> Start(std::function<void()> work, std::function<void()> finished) override;

private:
    std::shared_ptr<QtHandOff> m_handOff;
    std::shared_ptr<const FailureReport> m_report;
};

class QtClipboard : public IClipboard {
public:
    void SetText(const std::string& text) override;
    std::vector<std::string> Files() const override;
};

// The desktop has one beep for both sounds.
class QtSounds : public ISounds {
public:
    void Play(RunSound sound) override;
};

class QtSystem : public LinuxSystem {
public:
    bool OpenWithDesktop(const std::string& target) override;
};

// The set a window program passes to its forms. Its hand-off is the
// program's one way onto the GUI thread: the workers' end handlers and the
// engine's events (QtEventDispatcher) both go through it.
struct QtFormServiceSet {
    std::shared_ptr<QtHandOff> handOff = std::make_shared<QtHandOff>();
    QtMessageBoxes messages;
    // What the forms show: the boxes above, or answers without waiting
    // while an unattended run is set.
    UnattendedMessageBoxes boxes{messages};
    QtFileDialogs files;
    UnattendedFileDialogs dialogs{files};
    QtTimers timers;
    QtWorkers workers{handOff,
                      [this](const std::string& text) { messages.Show(text, MessageKind::Error, MessageButtons::Ok); }};
    QtSystem system;
    QtClipboard clipboard;
    QtSounds sounds;

    // The forms' services over this set.
    FormServices Services(const TextLookup& texts, std::string settingsPath = {})
    {
        return {boxes, timers, workers, system, texts, std::move(settingsPath), &dialogs, &sounds};
    }
    // Message boxes and file dialogs belong to the main window.
    void SetMainWindow(QWidget* window)
    {
        messages.SetParent(window);
        files.SetParent(window);
    }
};

} // namespace Quorvex
