// One launcher per user: a second start asks the running one to come to
// the front and ends. The tools' "return to the launcher" starts the
// launcher program and so finds the running one the same way.
#pragma once

#include <QLocalServer>
#include <QString>

#include <functional>

namespace Launcher {

class SingleInstance {
public:
    // name: the local socket's name, one per user.
    explicit SingleInstance(QString name);

    // True when another launcher answered (and was asked to come forward):
    // this one should end.
    bool AskRunningInstance();
    // Listens for later starts; each calls bringForward on this thread.
    bool Listen(std::function<void()> bringForward);

    // "Korvane-launcher-<uid>".
    static QString DefaultName();

private:
    QString m_name;
    QLocalServer m_server;
};

} // namespace Launcher
