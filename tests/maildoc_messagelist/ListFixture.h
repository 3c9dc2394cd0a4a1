#pragma once
// A started component on a real store of its own, and mail put into it as received or as drafts.

#include "TestHost.h"
#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"
#include "suite/DialogScript.h"
#include "suite/VMessageBox.h"

#include <QtTest>
#include <memory>
#include <string>

namespace ListFixture {

inline void StartComponent(const QString& profile)
{
    CMail mail;
    mail.Load(profile.toStdString());
    mail.SetCheckDefaultMailClient(false);
    mail.SetOfferAccountSetup(false);
    mail.SetName("me@example.org");
    QVERIFY(mail.Save(profile.toStdString()));
    CProfileReg::SetDefaultProfileName(profile);
    QCOMPARE(MailDocComponent::InitializeDocComponent(), 1);
    QVERIFY(GetMessageMgr());
}

inline void StopComponent()
{
    MailDocComponent::ShutdownDocComponent();
    MessageBoxScript::Clear();
    MessageBoxScript::ClearAsked();
    DialogScript::Clear();
}

struct TMail
{
    std::string from = "Alice <alice@example.org>"; // empty: no From header
    std::string to = "Me <me@example.org>";
    std::string subject = "Hello";
    std::string date = "Mon, 01 Jan 2024 10:00:00 +0000";
    std::string body = "Just a note.";
    bool attachment = false;
};

inline std::string Raw(const TMail& m)
{
    std::string h;
    if (!m.from.empty())
        h += "From: " + m.from + "\r\n";
    if (!m.to.empty())
        h += "To: " + m.to + "\r\n";
    h += "Subject: " + m.subject + "\r\nDate: " + m.date + "\r\nMessage-ID: <" + std::to_string(std::rand()) +
         "@example.org>\r\nMIME-Version: 1.0\r\n";
    if (!m.attachment)
        return h + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + m.body + "\r\n";
    return h +
           "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain\r\n\r\n" +
           m.body +
           "\r\n--b1\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; "
           "filename=\"notes.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\nAAECAwQ=\r\n--b1--\r\n";
}

// Stored as received mail (received at `received`, UTC seconds; NULL_MAIL_DATE: now).
inline MessageID Add(FolderID folder, const TMail& m, MailDate received = NULL_MAIL_DATE, bool unread = true)
{
    MessageID id = INVALID_MESSAGE_ID;
    if (!GetMessageMgr()->AddRawMessageToFolder(Raw(m), folder, id, received, unread))
        qWarning("could not add a message");
    return id;
}

// A draft (or, in the Outbox, a message waiting to be sent) with this subject and To list.
inline MessageID AddDraft(FolderID folder, const std::string& subject, const std::vector<TAddress>& to)
{
    CMessageInfo record;
    record.SetSender({"Me", "me@example.org"});
    record.SetTo(to);
    record.SetSubject(subject);
    MessageID id = INVALID_MESSAGE_ID;
    if (!GetMessageMgr()->CreateDraftInFolder(record, "draft body", {}, folder, id))
        qWarning("could not add a draft");
    return id;
}

inline FolderID Inbox()
{
    return GetMailFolderTree()->GetInboxFolderID();
}

// The subjects of the list's rows, top to bottom.
template <typename List> QStringList Subjects(const List& list)
{
    QStringList out;
    for (int r = 0; r < list.GetItemCount(); ++r)
        out << QString::fromUtf8(std::string(list.GetMessageInfo(r)->GetSubject()).c_str());
    return out;
}

} // namespace ListFixture
