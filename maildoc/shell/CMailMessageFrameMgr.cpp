/*
 * Notes what was asked for, counts it and answers false. Each request overwrites the one before,
 * so just the latest can be read back.
 */
#include "CMailMessageFrameMgr.h"

bool CMailMessageFrameMgr::NewMessage(const QString& to, const QString& cc, const QString& subject,
                                      const QString& body)
{
    m_last = {QStringLiteral("new"), to, cc, subject, body, {}};
    ++m_count;
    // No write window exists yet: nothing is opened.
    return false;
}

bool CMailMessageFrameMgr::NewMessageFromMailto(const QString& url)
{
    m_last = {QStringLiteral("mailto"), {}, {}, {}, {}, url};
    ++m_count;
    return false;
}
