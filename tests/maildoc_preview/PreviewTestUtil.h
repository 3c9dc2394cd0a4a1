#pragma once
// What the preview and printing tests share: the component started on a real store, messages put
// into it, and small MIME builders.

#include "MailDocComponent.h"
#include "MailDocGlobals.h"

#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "suite/CMail.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtTest>

#include <string>
#include <vector>

inline void initMailDocResources() { Q_INIT_RESOURCE(maildoc); }

// The component's strings without starting it.
inline bool loadComponentStrings()
{
    initMailDocResources();
    return CStringTable::AddTable(QStringLiteral(":/maildoc/strings/component.tsv"));
}

// Starts the component on a fresh profile; false when it did not start.
inline bool startComponent(const QString& profile)
{
    CMail mail;
    mail.Load(profile.toStdString());
    mail.SetCheckDefaultMailClient(false);
    mail.SetName("me@example.org");
    if (!mail.Save(profile.toStdString()))
        return false;
    CProfileReg::SetDefaultProfileName(profile);
    return MailDocComponent::InitializeDocComponent() == 1 && GetMessageMgr() != nullptr;
}

inline MessageID addToInbox(const QByteArray& raw)
{
    MessageID id = INVALID_MESSAGE_ID;
    GetMessageMgr()->AddRawMessageToFolder(raw.toStdString(), GetMailFolderTree()->GetInboxFolderID(), id);
    return id;
}

inline FolderID inbox() { return GetMailFolderTree()->GetInboxFolderID(); }

struct TPart
{
    QByteArray fileName;
    QByteArray content;
};

// A plain-text message with the given attachments (base64), in order.
inline QByteArray messageWithAttachments(const std::vector<TPart>& parts, const QByteArray& subject = "Files")
{
    QByteArray m = "From: Ann Sender <ann@example.org>\r\nTo: Bob <bob@example.org>\r\nSubject: " + subject +
                   "\r\nDate: Mon, 2 Mar 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n"
                   "--XYZ\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nSee the files.\r\n";
    for (const TPart& p : parts)
        m += "--XYZ\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
             "Content-Disposition: attachment; filename=\"" + p.fileName + "\"\r\n\r\n" +
             p.content.toBase64() + "\r\n";
    m += "--XYZ--\r\n";
    return m;
}

inline QByteArray plainMessage(const QByteArray& headers, const QByteArray& body)
{
    return headers + "Date: Mon, 2 Mar 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
                     "Content-Type: text/plain; charset=utf-8\r\n\r\n" + body;
}

inline QByteArray htmlMessage(const QByteArray& headers, const QByteArray& html)
{
    return headers + "Date: Mon, 2 Mar 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
                     "Content-Type: text/html; charset=utf-8\r\n\r\n" + html;
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
