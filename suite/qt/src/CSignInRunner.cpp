/*
 * Runs the maileng command-line tool to sign in an account and opens the web address it prints
 * through the desktop. Start launches the process, OnOutput gathers its output until the address
 * is complete, and OnFinished turns the exit into a result message and the finished signal. A
 * non-null m_process is what marks a run as active, so one object handles one sign-in at a time.
 */
#include "suite/CSignInRunner.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

CSignInRunner::CSignInRunner(QObject* parent) : QObject(parent) {}

CSignInRunner::~CSignInRunner()
{
    if (m_process) {
        // Disconnecting comes first, so that the end of the killed process cannot call OnFinished
        // on an object being destroyed.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

QString CSignInRunner::ToolPath()
{
    // A tool beside the program wins over one on the search path. The result is empty when neither
    // exists, and Start then refuses.
    QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/maileng");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStandardPaths::findExecutable(QStringLiteral("maileng"));
}

QString CSignInRunner::ToolMessage(const QByteArray& standardError)
{
    QString err = QString::fromUtf8(standardError).trimmed();
    // Keeps the last line only: "warning\nmaileng: no account\n" gives "no account". Without the
    // trim above, the final newline would leave an empty last line.
    const qsizetype nl = err.lastIndexOf(QLatin1Char('\n'));
    if (nl >= 0)
        err = err.mid(nl + 1);
    if (err.startsWith(QLatin1String("maileng: ")))
        err = err.mid(9);
    return err;
}

bool CSignInRunner::IsRunning() const
{
    return m_process != nullptr;
}

bool CSignInRunner::Start(const QString& profile, const QString& account)
{
    const QString tool = ToolPath();
    if (m_process || tool.isEmpty())
        return false;
    m_out.clear();
    m_opened = false;
    m_canceled = false;
    m_process = new QProcess(this);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &CSignInRunner::OnOutput);
    connect(m_process, &QProcess::finished, this, &CSignInRunner::OnFinished);
    // --no-browser: the host opens the address itself, through the desktop's URL handling.
    m_process->start(tool, {QStringLiteral("--profile"), profile, QStringLiteral("account"),
                            QStringLiteral("signin"), account, QStringLiteral("--no-browser")});
    // The tool sees end of file if it reads its input, so it cannot hang waiting for someone to
    // type.
    m_process->closeWriteChannel();
    return true;
}

void CSignInRunner::Cancel()
{
    if (!m_process)
        return;
    // Lets OnFinished tell a cancel from a failure. If the tool still exits normally with code 0,
    // the run counts as signed in.
    m_canceled = true;
    m_process->terminate();
}

void CSignInRunner::OnOutput()
{
    m_out += m_process->readAllStandardOutput();
    if (m_opened)
        return;
    // "Sign in at this address:", then the address on a line of its own.
    const QList<QByteArray> lines = m_out.split('\n');
    if (lines.size() < 3)
        return;
    const QUrl url(QString::fromUtf8(lines.at(1).trimmed()), QUrl::StrictMode);
    // Set even when the address is rejected below, so the output is examined once per run.
    m_opened = true;
    // Other schemes, such as file:, are not passed on, because openUrl would start whatever the
    // desktop has registered for them.
    if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        QDesktopServices::openUrl(url);
}

void CSignInRunner::OnFinished(int code, QProcess::ExitStatus status)
{
    QString message;
    const bool ok = status == QProcess::NormalExit && code == 0;
    if (!ok) {
        const QString err = ToolMessage(m_process->readAllStandardError());
        message = m_canceled      ? tr("The sign-in was cancelled.")
                  : err.isEmpty() ? tr("The sign-in failed.")
                                  : err;
    } else {
        message = tr("Signed in.");
    }
    // This slot runs inside a signal of the process, so deletion waits for the event loop. The
    // pointer is cleared before finished is emitted, so a receiver can call Start again at once.
    m_process->deleteLater();
    m_process = nullptr;
    emit finished(ok, message);
}
