/*
 * Finds the HTML page for a help file name and opens it with the set opener or, without one, the
 * desktop's handler. An installed page is used where it lies. Otherwise the page from the
 * program's resources is copied to the cache directory, since another process cannot read a
 * resource path. The context id becomes the URL's fragment when the page has a matching anchor.
 */
#include "suite/HelpViewer.h"

#include "config/SuitePaths.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>

#ifndef MB_INSTALLED_SHARE_DIR
// Joined to the application's directory, so a build that defines this must give a relative path.
#define MB_INSTALLED_SHARE_DIR "../share"
#endif

namespace {
QMutex g_mutex;
std::function<bool(const QUrl&)> g_opener;

QString pageResource(const QString& helpFile)
{
    // Folder and last suffix are dropped and the rest is lowercased: "Docs/Mail.HLP" looks for
    // "mail.html".
    const QString base = QFileInfo(helpFile).completeBaseName().toLower();
    if (base.isEmpty())
        return {};
    for (const QString& candidate :
         {QStringLiteral(":/help/%1.html").arg(base), QStringLiteral(":/suite/help/%1.html").arg(base)})
        if (QFile::exists(candidate))
            return candidate;
    return {};
}

// An installed tree carries the pages as files, which the browser can open where they lie.
QString installedPage(const QString& helpFile)
{
    const QString base = QFileInfo(helpFile).completeBaseName().toLower();
    if (base.isEmpty())
        return {};
    const QString page = QDir::cleanPath(QCoreApplication::applicationDirPath() + '/' +
                                         QStringLiteral(MB_INSTALLED_SHARE_DIR) +
                                         QStringLiteral("/vantoric/help/%1.html").arg(base));
    return QFileInfo(page).isFile() ? page : QString();
}

QUrl withAnchor(QUrl url, const QByteArray& page, std::uint32_t contextId)
{
    // The id is written in unpadded lowercase hex, so 0x1A2B gives "ctx-1a2b". Without that anchor
    // in the page, the URL opens at the top.
    const QString anchor = QStringLiteral("ctx-%1").arg(contextId, 0, 16);
    if (page.contains(QStringLiteral("id=\"%1\"").arg(anchor).toUtf8()))
        url.setFragment(anchor);
    return url;
}
} // namespace

QUrl HelpViewer::PageUrl(const QString& helpFile, std::uint32_t contextId)
{
    // An installed page that cannot be read falls through to the resource copy.
    if (const QString installed = installedPage(helpFile); !installed.isEmpty()) {
        QFile in(installed);
        if (in.open(QIODevice::ReadOnly))
            return withAnchor(QUrl::fromLocalFile(installed), in.readAll(), contextId);
    }
    const QString resource = pageResource(helpFile);
    const std::string cache = SuitePaths::CacheHome();
    if (resource.isEmpty() || cache.empty())
        return {};
    QFile in(resource);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray page = in.readAll();

    const QString dir = QString::fromStdString(cache) + QStringLiteral("/help");
    const QString target = dir + '/' + QFileInfo(resource).fileName();
    if (!QDir().mkpath(dir))
        return {};
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier copy
    // whole.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(page) != page.size() || !out.commit())
        return {};

    return withAnchor(QUrl::fromLocalFile(target), page, contextId);
}

bool HelpViewer::Open(const QString& helpFile, std::uint32_t contextId)
{
    const QUrl url = PageUrl(helpFile, contextId);
    if (url.isEmpty())
        return false;
    // The opener is copied under the lock and called after it, so it may call SetOpener itself
    // without a deadlock.
    std::function<bool(const QUrl&)> opener;
    {
        QMutexLocker lock(&g_mutex);
        opener = g_opener;
    }
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

void HelpViewer::SetOpener(std::function<bool(const QUrl&)> opener)
{
    QMutexLocker lock(&g_mutex);
    g_opener = std::move(opener);
}
