#pragma once
// What the preview and printing tests share: the component started on a real store, messages put
// into it, and small MIME builders.

#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/display/CHTMLBodyDisplay.h"
#include "maildoc/display/CPreviewPane.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QtTest>
#include <string>
#include <vector>

inline void initMailDocResources()
{
    Q_INIT_RESOURCE(maildoc);
}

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
    mail.SetOfferAccountSetup(false);
    mail.SetName("me@example.org");
    if (!mail.Save(profile.toStdString()))
        return false;
    CProfileReg::SetDefaultProfileName(profile);
    return MailDocComponent::InitializeDocComponent() == 1 && GetMessageMgr() != nullptr;
}

inline MessageID addToInbox(const QByteArray& raw)
{
    MessageID id = INVALID_MESSAGE_ID;
    if (!GetMessageMgr()->AddRawMessageToFolder(raw.toStdString(), GetMailFolderTree()->GetInboxFolderID(),
                                                id))
        return INVALID_MESSAGE_ID; // the caller's checks of the id fail then
    return id;
}

inline FolderID inbox()
{
    return GetMailFolderTree()->GetInboxFolderID();
}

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
             "Content-Disposition: attachment; filename=\"" +
             p.fileName + "\"\r\n\r\n" + p.content.toBase64() + "\r\n";
    m += "--XYZ--\r\n";
    return m;
}

inline QByteArray plainMessage(const QByteArray& headers, const QByteArray& body)
{
    return headers +
           "Date: Mon, 2 Mar 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n\r\n" +
           body;
}

inline QByteArray htmlMessage(const QByteArray& headers, const QByteArray& html)
{
    return headers +
           "Date: Mon, 2 Mar 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/html; charset=utf-8\r\n\r\n" +
           html;
}

// An HTML body in ISO-8859-1 that says so in a <meta>, with a 40 by 40 red picture sent inline
// (cid:) beside it.
inline QByteArray latin1HtmlWithPicture()
{
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: Latin-1 picture\r\n"
           "Date: Mon, 2 Mar 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/related; boundary=\"REL\"\r\n\r\n"
           "--REL\r\nContent-Type: text/html; charset=iso-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
           "<html><head><meta charset=iso-8859-1></head><body><p>Caf\xe9 cr\xe8me br\xfbl\xe9"
           "e</p>"
           "<p><img src=\"cid:dot@example.org\" width=40 height=40></p></body></html>\r\n"
           "--REL\r\nContent-Type: image/png\r\nContent-ID: <dot@example.org>\r\nContent-Transfer-Encoding: "
           "base64\r\n\r\n" +
           png.toBase64() + "\r\n--REL--\r\n";
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A shown preview pane, as the mailbox window holds one; null when it never got on screen.
inline std::unique_ptr<CPreviewPane> makePreviewPane()
{
    auto pane = std::make_unique<CPreviewPane>();
    pane->resize(640, 420);
    pane->show();
    if (!QTest::qWaitForWindowExposed(pane.get()))
        return nullptr;
    return pane;
}

// What the mailbox frame does for a selected Inbox message: header, open, display by body type,
// file. False when the message cannot be had.
inline bool previewMessage(CPreviewPane& pane, MessageID id)
{
    const auto info = GetMessageMgr()->GetMessageInfo(inbox(), id);
    std::string path;
    if (!info || !GetMessageMgr()->OpenMessage(inbox(), id, path))
        return false;
    pane.SetHeader(info.get());
    if (GetMessageMgr()->GetMessageBodyType(inbox(), id) == 1)
        pane.UseHTMLDisplay();
    else
        pane.UsePlainDisplay();
    pane.ShowFile(QString::fromStdString(path));
    return true;
}
