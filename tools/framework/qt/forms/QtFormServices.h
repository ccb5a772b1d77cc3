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
class QtWorkers : public IWorkers {
public:
    // The hand-off to the GUI thread (the program's one); made on this
    // thread when none is given.
    explicit QtWorkers(std::shared_ptr<QtHandOff> handOff = nullptr);
    ~QtWorkers() override;
    std::unique_ptr<IWorker> Start(std::function<void()> work, std::function<void()> finished) override;

private:
    std::shared_ptr<QtHandOff> m_handOff;
};

class QtClipboard : public IClipboard {
public:
    void SetText(const std::string& text) override;
    std::vector<std::string> Files() const override;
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
    QtFileDialogs files;
    QtTimers timers;
    QtWorkers workers{handOff};
    QtSystem system;
    QtClipboard clipboard;

    // The forms' services over this set.
    FormServices Services(const TextLookup& texts, std::string settingsPath = {})
    {
        return {messages, timers, workers, system, texts, std::move(settingsPath), &files};
    }
    // Message boxes and file dialogs belong to the main window.
    void SetMainWindow(QWidget* window)
    {
        messages.SetParent(window);
        files.SetParent(window);
    }
};

} // namespace Quorvex
