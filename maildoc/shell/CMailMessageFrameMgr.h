#pragma once
// Opens read and write windows and keeps one window per message. The message windows themselves
// arrive with the read and write windows; until then the operations that would open a write window
// open nothing and say so in their result.

#include <QString>

class CMailMessageFrameMgr
{
public:
    // A new write window for a new message with these texts. False: no write window can be opened.
    bool NewMessage(const QString& to, const QString& cc, const QString& subject, const QString& body);
    // A new write window filled in from a mailto URL (given unchanged).
    bool NewMessageFromMailto(const QString& url);

    // What the last request asked for (kept for the host's diagnostics and the tests).
    struct Request
    {
        QString kind, to, cc, subject, body, url;
    };
    const Request& LastRequest() const { return m_last; }
    int RequestCount() const { return m_count; }

private:
    Request m_last;
    int m_count = 0;
};
