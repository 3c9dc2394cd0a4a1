#pragma once
// Keeps a shown message from reaching the network or the rest of the disk: of the requests a page
// makes, only data: ones and local files inside the folder of the shown body (where the store puts
// its inline parts) go through. Everything else, remote images, styles, fonts, frames, media,
// prefetches, is blocked before it leaves. The page settings refuse remote loads on their own; this
// is the second wall, and the one that still holds if a setting changes.
// Qt calls interceptRequest on the user-interface thread.

#include <QString>
#include <QWebEngineUrlRequestInterceptor>

class CBodyRequestGuard : public QWebEngineUrlRequestInterceptor
{
public:
    explicit CBodyRequestGuard(QObject* parent = nullptr) : QWebEngineUrlRequestInterceptor(parent) {}

    // The folder whose files the current page may load (the shown file's folder); empty: none.
    void SetAllowedFolder(const QString& folder);
    const QString& GetAllowedFolder() const { return m_folder; }
    int GetBlockedCount() const { return m_blocked; }
    // Lets the page's remote pictures, styles and fonts (http and https, nothing else of the
    // network: no frames, scripts, pings, prefetches or media) through; off for each new page.
    void SetRemoteAllowed(bool allowed) { m_remoteAllowed = allowed; }
    bool IsRemoteAllowed() const { return m_remoteAllowed; }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // The rule itself, for the navigation checks of the page too.
    bool IsAllowed(const QUrl& url) const;

private:
    QString m_folder;
    int m_blocked = 0;
    bool m_remoteAllowed = false;
};
