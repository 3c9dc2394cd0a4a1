#pragma once
// One running host per user: a later start hands its mailto link and its check-mail request to the
// running one through a local socket that only this user can reach, and exits. The protocol is one
// UTF-8 line per command: an open command ("[open("mailto:...")]"), "/checkmail", or an empty line
// (just come to the front). UI thread.

#include <QLocalServer>
#include <QObject>

class CInstanceChannel : public QObject
{
    Q_OBJECT
public:
    // The socket of this user: in the private runtime folder when there is one.
    static QString DefaultServerName();
    // The open command for a mailto URL. Double quotes would end the command's argument early; in a
    // URL they are the same as %22.
    static QString OpenCommand(const QString& url);
    // The lines a later start sends for its component arguments: an open command per mailto link,
    // "/checkmail" once when any argument asks for it.
    static QStringList LinesFor(const QStringList& componentArgs);
    // The most one hand-over may carry (a link with a whole message body fits); a later start
    // refuses to send more and says so.
    static constexpr qint64 kMaxMessage = qint64{8} * 1024 * 1024;
    static qint64 MessageSize(const QStringList& lines);
    static constexpr const char* kCheckMail = "/checkmail";

    explicit CInstanceChannel(QString serverName = DefaultServerName(), QObject* parent = nullptr);

    // Becomes the running instance. False when another one already listens (or the socket cannot
    // be made); a socket left behind by a crashed instance is replaced.
    bool Listen();
    const QString& ServerName() const { return m_name; }

    // Hands the lines to the running instance. False when none answers.
    static bool SendToRunning(const QString& serverName, const QStringList& lines, int timeoutMs = 3000);

signals:
    void commandReceived(const QString& command);

private:
    void OnNewConnection();

    QString m_name;
    QLocalServer m_server;
};
