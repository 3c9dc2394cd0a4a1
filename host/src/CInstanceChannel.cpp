/*
 * Carries commands from a later start of the host to the one already running, over a local socket.
 * The first start claims the name with Listen(); a later one turns its arguments into lines with
 * LinesFor() and passes them to SendToRunning(). On the receiving side each connection collects
 * bytes in its own buffer and emits one command per newline, so a line split over several reads
 * still arrives whole.
 */
#include "host/src/CInstanceChannel.h"

#include "config/SuitePaths.h"
#include "suite/CURL.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

QString CInstanceChannel::DefaultServerName()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(QStringLiteral("vantoric-host"));
    // Without a runtime folder the name is not a path, so the user's name is added to keep two
    // users apart.
    return QStringLiteral("vantoric-host-") + QString::fromStdString(SuitePaths::UserName());
}

QString CInstanceChannel::OpenCommand(const QString& url)
{
    QString safe = url;
    safe.replace(QLatin1Char('"'), QLatin1String("%22"));
    // A line break would end the command early, since the protocol has one command per line.
    safe.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    return QStringLiteral("[open(\"%1\")]").arg(safe);
}

QStringList CInstanceChannel::LinesFor(const QStringList& componentArgs)
{
    QStringList lines;
    bool checkMail = false;
    for (QString arg : componentArgs) {
        while (arg.startsWith(QLatin1Char('"')))
            arg.remove(0, 1);
        while (arg.endsWith(QLatin1Char('"')))
            arg.chop(1);
        if (CURL::IsMailTo(arg))
            lines << OpenCommand(arg);
        else if (arg.contains(QLatin1String(kCheckMail), Qt::CaseInsensitive))
            checkMail = true;
    }
    if (checkMail)
        lines << QString::fromLatin1(kCheckMail);
    return lines;
}

qint64 CInstanceChannel::MessageSize(const QStringList& lines)
{
    qint64 size = 0;
    // The extra byte is the newline SendToRunning() adds: "/checkmail" counts as 11.
    for (const QString& l : lines)
        size += l.toUtf8().size() + 1;
    return size;
}

CInstanceChannel::CInstanceChannel(QString serverName, QObject* parent)
    : QObject(parent), m_name(std::move(serverName))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &CInstanceChannel::OnNewConnection);
}

bool CInstanceChannel::Listen()
{
    // Ask first: with access options set, listening replaces an existing socket file, so a second
    // instance would silently steal the first one's socket.
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(500)) {
        probe.abort();
        return false;
    }
    // Nobody answers: whatever is there was left by an instance that ended without cleaning up.
    QLocalServer::removeServer(m_name);
    return m_server.listen(m_name);
}

bool CInstanceChannel::SendToRunning(const QString& serverName, const QStringList& lines, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (MessageSize(lines) > kMaxMessage)
        return false;
    QByteArray data;
    for (const QString& l : lines)
        data += l.toUtf8() + '\n';
    // With no lines to send, a lone newline still goes out, and the receiver emits it as an empty
    // command.
    if (data.isEmpty())
        data = "\n";
    socket.write(data);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

void CInstanceChannel::OnNewConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        // Held by the lambda, so the buffer lives as long as the connection it belongs to.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            // Tested before lines are taken out, so a buffer over the limit is dropped whole and
            // none of its lines are emitted.
            if (buffer->size() > kMaxMessage) {
                buffer->clear();
                socket->abort();
                return;
            }
            qsizetype nl;
            // Bytes after the last newline stay in the buffer for the next read.
            while ((nl = buffer->indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(buffer->left(nl)).trimmed();
                buffer->remove(0, nl + 1);
                emit commandReceived(line);
            }
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}
