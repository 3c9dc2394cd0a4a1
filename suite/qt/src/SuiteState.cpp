/*
 * Keeps two suite-wide flags. Offline mode is stored in suite.ini under the configuration home and
 * outlasts the process; the sandbox flag is an atomic in memory and starts as false.
 */
#include "suite/SuiteState.h"

#include "config/SuitePaths.h"

#include <QSettings>
#include <QString>
#include <atomic>

namespace {
std::atomic<bool> g_sandboxRunning{false};

QString suiteSettingsPath()
{
    const std::string home = SuitePaths::ConfigHome();
    return home.empty() ? QString() : QString::fromStdString(home) + QStringLiteral("/suite.ini");
}
} // namespace

bool GetOfflineMode()
{
    const QString path = suiteSettingsPath();
    // Without a configuration home the suite counts as online.
    if (path.isEmpty())
        return false;
    return QSettings(path, QSettings::IniFormat).value(QStringLiteral("Suite/WorkOffline"), 0).toInt() != 0;
}

bool SetOfflineMode(bool offline)
{
    const QString path = suiteSettingsPath();
    if (path.isEmpty() || !SuitePaths::MakeDirs(SuitePaths::ConfigHome()))
        return false;
    QSettings s(path, QSettings::IniFormat);
    s.setValue(QStringLiteral("Suite/WorkOffline"), offline ? 1 : 0);
    // Writes now rather than later, so that status() can report a failed write.
    s.sync();
    return s.status() == QSettings::NoError;
}

bool IsSandboxRunning()
{
    return g_sandboxRunning.load();
}
void SetSandboxRunning(bool running)
{
    g_sandboxRunning.store(running);
}
