// The forms' services on Qt: message boxes, timers and workers of the GUI
// thread, and the system with the desktop's own opener.
#pragma once

#include <QString>

#include <memory>

#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/SystemServices.h"
#include "tools/framework/qt/QtHandOff.h"

class QWidget;

namespace Quorvex {

// '\r' line breaks of the tools' texts as Qt's.
QString DisplayText(const std::string& text);

class QtMessageBoxes : public IMessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* parent = nullptr) : m_parent(parent) {}
    MessageAnswer Show(const std::string& text, MessageKind kind, MessageButtons buttons) override;

private:
    QWidget* m_parent;
};

class QtTimers : public ITimers {
public:
    std::unique_ptr<ITimer> Create(int intervalMs, bool singleShot, std::function<void()> onTick) override;
};

// Work on a std::thread; its end handler is queued to the thread that
// started it (the GUI thread) and dropped when the worker is gone by then.
class QtWorkers : public IWorkers {
public:
    QtWorkers();
    ~QtWorkers() override;
    std::unique_ptr<IWorker> Start(std::function<void()> work, std::function<void()> finished) override;

private:
    std::unique_ptr<QtHandOff> m_handOff;
};

class QtSystem : public LinuxSystem {
public:
    bool OpenWithDesktop(const std::string& target) override;
};

// The set a window program passes to its forms.
struct QtFormServiceSet {
    QtMessageBoxes messages;
    QtTimers timers;
    QtWorkers workers;
    QtSystem system;
};

} // namespace Quorvex
