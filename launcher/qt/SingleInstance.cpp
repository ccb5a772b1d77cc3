/*
 * Uses a per-user local socket to find a running launcher: AskRunningInstance sends it a short
 * message, and Listen answers such messages by calling bringForward.
 */
#include "launcher/qt/SingleInstance.h"

#include <QLocalSocket>

#include <unistd.h>

namespace Launcher {

namespace {

constexpr int kAnswerWaitMs = 2000;
constexpr char kBringForward[] = "show\n";

} // namespace

SingleInstance::SingleInstance(QString name) : m_name(std::move(name)) {}

QString SingleInstance::DefaultName()
{
    return QStringLiteral("Korvane-launcher-%1").arg(getuid());
}

bool SingleInstance::AskRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kAnswerWaitMs))
        return false;
    // The wait pushes the message out here, without relying on an event loop.
    socket.write(kBringForward);
    socket.waitForBytesWritten(kAnswerWaitMs);
    socket.disconnectFromServer();
    return true;
}

// Call this only after AskRunningInstance has returned false: it first removes the socket name,
// which would cut off a launcher still listening there.
bool SingleInstance::Listen(std::function<void()> bringForward)
{
    // The socket file of a launcher that ended without cleaning up.
    QLocalServer::removeServer(m_name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_name))
        return false;
    QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this, bringForward] {
        while (QLocalSocket* client = m_server.nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::readyRead, client, [client, bringForward] {
                if (client->readAll().contains("show"))
                    bringForward();
                client->disconnectFromServer();
            });
            // Each connection deletes itself once closed, so they do not pile up in the server.
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        }
    });
    return true;
}

} // namespace Launcher
