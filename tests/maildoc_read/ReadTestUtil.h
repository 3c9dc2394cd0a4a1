#pragma once
// What the read window tests share: a started component on a real store, and messages put into it.

#include "TestHost.h"
#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "suite/CProfileReg.h"
#include "suite/VTips.h"

#include <QtTest>
#include <memory>

namespace ReadTest {
// Starts the component on a fresh profile with the templates loaded; false when it cannot.
inline bool startComponent(const QString& profile)
{
    SetVTipsEnabled(false);
    CMail mail;
    mail.Load(profile.toStdString());
    mail.SetCheckDefaultMailClient(false);
    mail.SetOfferAccountSetup(false);
    mail.SetName("me@example.org");
    if (!mail.Save(profile.toStdString()))
        return false;
    CProfileReg::SetDefaultProfileName(profile);
    if (MailDocComponent::InitializeDocComponent() != 1)
        return false;
    MailDocComponent::LoadDocTemplate();
    return true;
}

// A message with a Cc, a plain body and attachments of the given sizes (bytes), from "Alice".
inline QByteArray messageSource(const QByteArray& subject, const QByteArray& from, const QByteArray& cc,
                                const QList<int>& attachmentSizes = {}, const QByteArray& bcc = {})
{
    QByteArray raw = "From: " + from + "\r\nTo: Bob Builder <bob@example.org>, carol@example.org\r\n";
    if (!cc.isEmpty())
        raw += "Cc: " + cc + "\r\n";
    if (!bcc.isEmpty())
        raw += "Bcc: " + bcc + "\r\n";
    raw += "Subject: " + subject + "\r\nDate: Mon, 03 Jun 2024 09:30:00 +0000\r\nMIME-Version: 1.0\r\n";
    const QByteArray text = "Hello Bob,\r\n\r\nthe figures for the quarter are attached.\r\n\r\nAlice\r\n";
    if (attachmentSizes.isEmpty())
        return raw + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + text;
    raw += "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain; "
           "charset=utf-8\r\n\r\n" +
           text;
    for (int i = 0; i < attachmentSizes.size(); ++i) {
        const QByteArray name = "figures-" + QByteArray::number(i + 1) + ".pdf";
        raw += "--b1\r\nContent-Type: application/pdf; name=\"" + name +
               "\"\r\nContent-Disposition: attachment; filename=\"" + name +
               "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
               QByteArray(attachmentSizes[i], 'x').toBase64() + "\r\n";
    }
    return raw + "--b1--\r\n";
}

inline MessageID addMessage(FolderID folder, const QByteArray& raw)
{
    MessageID id = INVALID_MESSAGE_ID;
    if (!GetMessageMgr()->AddRawMessageToFolder(raw.toStdString(), folder, id))
        return INVALID_MESSAGE_ID;
    return id;
}

inline std::unique_ptr<CMessageInfo> record(FolderID folder, MessageID message)
{
    return GetMessageMgr()->GetMessageInfo(folder, message);
}
} // namespace ReadTest
