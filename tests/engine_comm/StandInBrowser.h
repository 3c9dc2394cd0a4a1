#pragma once
// The user's browser for sign-in tests, installed as the desktop's URL handler
// (QDesktopServices::setUrlHandler): loads the address, follows the provider's redirect to the
// program's loopback listener as a browser would, and keeps the last page it showed.

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <functional>

class CStandInBrowser : public QObject
{
    Q_OBJECT
public:
    QByteArray page;
    int opened = 0;
    QList<QUrl> addresses; // every address it was asked to open
    // Called as each address arrives, before it is loaded (the sign-in waits meanwhile).
    std::function<void(const QUrl&)> onOpen;

public slots:
    void open(const QUrl& url);

private:
    QNetworkAccessManager m_net;
};
