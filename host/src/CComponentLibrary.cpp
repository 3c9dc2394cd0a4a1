#include "host/src/CComponentLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef MB_INSTALLED_COMPONENT_DIR
#define MB_INSTALLED_COMPONENT_DIR "../lib/vantoric"
#endif

CComponentLibrary::~CComponentLibrary()
{
    // QLibrary keeps the code mapped when it is destroyed; unloading is only ever deliberate.
}

QString CComponentLibrary::ComponentDir(const QString& requested)
{
    if (!requested.isEmpty())
        return requested;
    QString env = qEnvironmentVariable("VANTORIC_COMPONENT_DIR");
    if (!env.isEmpty())
        return env;
    // Relative to the program, never an absolute path of the machine it was built on, so an
    // installed tree works wherever it was put: installed, the component lies in the suite's
    // private library folder; in the build tree, in lib/ beside bin/.
    const QDir programDir(QCoreApplication::applicationDirPath());
    QString installed = QDir::cleanPath(programDir.filePath(QStringLiteral(MB_INSTALLED_COMPONENT_DIR)));
    if (QFileInfo::exists(QDir(installed).filePath(QLatin1String(kFileName))))
        return installed;
    return QDir::cleanPath(programDir.filePath(QStringLiteral("../lib")));
}

bool CComponentLibrary::Load(const QString& dir)
{
    m_error.clear();
    m_api = {};
    const QString path = QDir(dir).absoluteFilePath(QLatin1String(kFileName));
    if (!QFileInfo::exists(path)) {
        m_error = QStringLiteral("%1: no such file").arg(path);
        return false;
    }
    m_lib.setFileName(path);
    // The component's engine may keep a thread or a never-destroyed object past shut-down; keeping
    // its code mapped after unload() makes that harmless.
    m_lib.setLoadHints(QLibrary::PreventUnloadHint);
    if (!m_lib.load()) {
        m_error = QStringLiteral("%1: %2").arg(path, m_lib.errorString());
        return false;
    }
    const QStringList missing = ResolveMailDocApi(m_lib, m_api);
    if (!missing.isEmpty()) {
        m_error =
            QStringLiteral("%1: missing entry points: %2").arg(path, missing.join(QStringLiteral(", ")));
        m_api = {};
        m_lib.unload();
        return false;
    }
    return true;
}

void CComponentLibrary::Unload()
{
    m_api = {};
    if (m_lib.isLoaded())
        m_lib.unload();
}
