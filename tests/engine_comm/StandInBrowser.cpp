/*
 * Fetches each opened address asynchronously, following redirects except from https down to http,
 * and stores the final body in page once the event loop delivers it.
 */
#include "StandInBrowser.h"

#include <QNetworkReply>
#include <QNetworkRequest>

void CStandInBrowser::open(const QUrl& url)
{
    ++opened;
    addresses.append(url);
    if (onOpen)
        onOpen(url);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_net.get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        page = reply->readAll();
        reply->deleteLater();
    });
}
