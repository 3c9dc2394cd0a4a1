#pragma once
// Signs a saved OAuth2 account in through the engine's own tool (maileng account signin), so the
// host needs no engine of its own: the tool listens on 127.0.0.1 and keeps the refresh token in the
// keyring; the host opens the address it prints in the user's browser (QDesktopServices) and
// reports how it ended. Nothing secret passes through the host. UI thread.

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

class CSignInRunner : public QObject
{
    Q_OBJECT
public:
    explicit CSignInRunner(QObject* parent = nullptr);
    ~CSignInRunner() override;

    // False (finished is not emitted) when the tool cannot be found or one sign-in already runs.
    bool Start(const QString& profile, const QString& account);
    void Cancel();
    bool IsRunning() const;

    // The tool beside the program, else the one on PATH; empty when neither exists.
    static QString ToolPath();
    // The tool's last error line, without its "maileng: " prefix.
    static QString ToolMessage(const QByteArray& standardError);

signals:
    // ok: the refresh token is stored. message: for the user (the tool's reason on failure).
    void finished(bool ok, const QString& message);

private:
    void OnOutput();
    void OnFinished(int code, QProcess::ExitStatus status);

    QPointer<QProcess> m_process;
    QByteArray m_out;
    bool m_opened = false;
    bool m_canceled = false;
};
