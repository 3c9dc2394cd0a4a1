#include "maildoc/display/CBodyRequestGuard.h"

#include <QDir>
#include <QUrl>

void CBodyRequestGuard::SetAllowedFolder(const QString& folder)
{
    m_folder = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

bool CBodyRequestGuard::IsAllowed(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    // cid: parts are rewritten to local files by the store; a leftover cid: reference resolves to
    // nothing, and letting it through only lets the view show its broken-image mark.
    if (scheme == QLatin1String("data") || scheme == QLatin1String("cid"))
        return true;
    if (scheme != QLatin1String("file") || m_folder.isEmpty() || !url.host().isEmpty())
        return false;
    const QString path = QDir::cleanPath(url.toLocalFile());
    // cleanPath has resolved "..", so a prefix test is a containment test.
    return path.startsWith(m_folder + QLatin1Char('/'));
}

namespace {
bool IsRemotePicture(const QWebEngineUrlRequestInfo& info)
{
    const QString scheme = info.requestUrl().scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    switch (info.resourceType()) {
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
        return true;
    default:
        return false;
    }
}
} // namespace

void CBodyRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    // A file page sends no referrer, and the profile keeps no cookies (CHTMLBodyDisplay).
    if (m_remoteAllowed && IsRemotePicture(info))
        return;
    if (!IsAllowed(info.requestUrl())) {
        ++m_blocked;
        info.block(true);
    }
}
