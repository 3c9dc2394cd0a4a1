// One user's whole loop through the component, against real POP3 and SMTP servers: a message typed
// into a write window opened by the host's command, sent from the mailbox window, checked as the
// SMTP server got it (decoded by an independent parser), received back through POP3, shown in the
// preview pane and a read window, and answered with a reply that is discarded.
// The stages run in order and share what the earlier ones made.

#include "../maildoc_comm/LiveAccount.h"
#include "../maildoc_write/WriteTestUtil.h"
#include "CommFixtures.h"
#include "display/CPreviewPane.h"
#include "display/CRichEditBodyDisplay.h"
#include "mailbox/CMailboxFrame.h"
#include "mailbox/CMailboxStatusBar.h"
#include "mailbox/MailboxCommandIds.h"
#include "maileng/CAttachmentInfo.h"
#include "maileng/CMailCommunicator.h"
#include "maileng/CPersonList.h"
#include "messagelist/CMessageListView.h"
#include "read/CMailReadFrame.h"
#include "read/CMailReadView.h"
#include "suite/CBaseDocument.h"
#include "suite/CBaseMDIFrameWnd.h"
#include "suite/CBaseMultiDocTemplate.h"
#include "suite/VFileDialog.h"
#include "suite/VMessageBox.h"
#include "write/CAddressRichEditCtrl.h"
#include "write/CAttachCtrl.h"
#include "write/CAttachListCtrl.h"
#include "write/CMailHeaderEditCtrl.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

using namespace WriteTest;

namespace {
// The name is used three times in initTestCase: to load the settings, to save them and to name the
// default profile. All three must agree, or the component would start on other settings than those
// prepared here.
const QString kProfile = QStringLiteral("endtoend");
// The subject mixes Latin letters with umlauts, a dash and Japanese, so no single-byte Latin
// character set can hold it and its header has to be encoded. All characters lie in the basic
// plane, which typeInto relies on.
const QString kSubject = QStringLiteral("Grüße aus Köln — 東京");
const QString kBody = QStringLiteral("Liebe Ann,\nder Preis ist 12 € für naïve Café-Gäste.\n東京から\nMe");
const QString kAttachmentName = QStringLiteral("Übersicht.bin");
// Milliseconds, so two minutes for a network session, in place of the five seconds the QTRY macros
// allow by default.
constexpr int kLong = 120000;

// Every byte value, and a line that SMTP's dot-stuffing must not lose.
QByteArray attachmentBytes()
{
    // The result is 4 × 256 = 1024 bytes of binary plus 11 bytes of text, 1035 in all. The line
    // holding a single dot is what ends the data in SMTP, so a message cut there would lose the
    // tail.
    QByteArray bytes;
    for (int round = 0; round < 4; ++round)
        for (int b = 0; b < 256; ++b)
            bytes += char(b);
    return bytes + "\r\n.\r\n.end\r\n";
}

// Key by key, as a keyboard gives them; characters without a key of their own come as the input
// method gives them, a key press carrying only the text.
void typeInto(QWidget* w, const QString& text)
{
    w->setFocus();
    // The loop goes by UTF-16 unit, not by character. A character outside the basic plane would
    // arrive as two events with half a surrogate pair in each, so texts passed here should stay
    // within it.
    for (QChar ch : text) {
        if (ch == QLatin1Char('\n')) {
            QTest::keyClick(w, Qt::Key_Return);
        } else if (ch.unicode() < 0x80) {
            QTest::keyClick(w, char(ch.unicode()));
        } else {
            // Key code 0 means no known key, so a widget has to take the character from the
            // event's text. QTest::keyClick with a char covers just the ASCII range, hence the
            // split at 0x80.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &release);
        }
    }
}

// The received bytes read by Python's own mail parser: what any other mail program would see.
QJsonObject decodeElsewhere(const QByteArray& raw)
{
    // The default policy makes Python return decoded headers and a message that has get_body and
    // iter_attachments. Attachment data goes out as base64 because JSON can't carry raw bytes, and
    // json.dumps escapes non-ASCII text, so the output doesn't depend on the locale.
    static const char* const script = R"(
import sys, json, base64, email
from email import policy
m = email.message_from_bytes(sys.stdin.buffer.read(), policy=policy.default)
def addresses(h):
    return [[a.display_name, a.addr_spec] for a in m[h].addresses] if m[h] is not None else []
body = m.get_body(preferencelist=('plain',))
print(json.dumps({
    'subject': str(m['subject']), 'from': addresses('from'), 'to': addresses('to'), 'cc': addresses('cc'),
    'hasBcc': m['bcc'] is not None, 'body': body.get_content() if body is not None else None,
    'defects': len(m.defects),
    'attachments': [{'name': a.get_filename(), 'data': base64.b64encode(a.get_payload(decode=True)).decode()}
                    for a in m.iter_attachments()]}))
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script)});
    if (!p.waitForStarted())
        return {};
    p.write(raw);
    // The script reads its input to the end, so without closing the channel it would wait for more
    // until the timeout below.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {{"error", QString::fromUtf8(p.readAllStandardError())}};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QJsonArray pair(const QString& name, const QString& address)
{
    return QJsonArray{name, address};
}

// Takes the length from the view, so the text needs no terminating zero, and reads the bytes as
// UTF-8.
QString qs(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The message's lines as a display shows them: the body with its line ends, whatever they were.
QString normalised(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}
} // namespace

// Qt Test runs the private slots in the order they are declared, so moving one breaks the chain.
// The second stage fills m_delivered, the third turns it into m_arrived and opens the read window,
// and the last two look that window up again. A stage that fails doesn't stop the later ones, so
// they check what they need first.
class TestEndToEnd : public QObject
{
    Q_OBJECT
    QTemporaryDir m_tmp;
    // The servers are declared after m_tmp, whose path they are started with. Members are
    // destroyed in reverse order, so the folder is still there while the server objects go.
    TTestCerts m_certs;
    CDovecot m_dovecot;
    CSmtpServer m_smtp;
    QString m_user;
    std::unique_ptr<TestHost> m_host;
    // Becomes null by itself if the window is destroyed, which list() checks before using it.
    QPointer<CMailboxFrame> m_mailbox;
    FolderID m_inbox = INVALID_FOLDER_ID, m_drafts = INVALID_FOLDER_ID, m_outbox = INVALID_FOLDER_ID,
             m_sent = INVALID_FOLDER_ID;
    // The message byte for byte as the SMTP server took it, kept so that the third stage can put
    // the same bytes into the POP3 mailbox.
    QByteArray m_delivered;
    MessageID m_arrived = INVALID_MESSAGE_ID;

    // The texts recorded since the last ClearAsked, in order. A stage that compares them has to
    // clear the record before the step it watches.
    static QStringList asked()
    {
        QStringList texts;
        for (const auto& a : MessageBoxScript::AskedQuestions())
            texts << a.text;
        return texts;
    }
    CMessageListView* list() const
    {
        return m_mailbox ? qobject_cast<CMessageListView*>(m_mailbox->GetMessageListView()->GetWidget())
                         : nullptr;
    }
    // Needs both an idle communicator and results on the status bar, so the window has caught up
    // too. It looks at the present state and can't tell one session from the one before; a wait
    // for a later session needs a further condition. m_mailbox must be alive.
    bool communicationEnded() const
    {
        return !GetMailCommunicator()->IsCommunicating() &&
               m_mailbox->GetMailboxStatusBar()->IsResultsShown();
    }

private slots:
    // The order matters: the servers come first because the account settings need their ports, and
    // the settings must be saved and the profile made the default before the component starts. The
    // folder tree and address book are used after that.
    void initTestCase()
    {
        QString error;
        QVERIFY2(StartLiveServers(m_certs, m_dovecot, m_smtp, m_tmp.path(), &error), qPrintable(error));
        m_user = m_dovecot.NewUser();

        SetVTipsEnabled(false);
        m_host = std::make_unique<TestHost>();
        CMail mail;
        mail.Load(kProfile.toStdString());
        mail.SetCheckDefaultMailClient(false);
        mail.SetOfferAccountSetup(false);
        // The second stage expects these two strings back as the envelope sender and in the From
        // header, and the third and fourth expect them in the received message and the reply.
        // Change them together.
        mail.SetName("me@example.org");
        mail.SetSendName("Me Myself");
        mail.SetSpellCheck(false);
        mail.SetMarkAsRead(false);
        std::string why;
        QVERIFY2(SetLiveAccounts(mail, kProfile.toStdString(), m_dovecot.PlainPort(), m_user.toStdString(),
                                 m_smtp.Port(), 0, &why),
                 why.c_str());
        QVERIFY(mail.Save(kProfile.toStdString()));
        CProfileReg::SetDefaultProfileName(kProfile);
        QCOMPARE(MailDocComponent::InitializeDocComponent(), 1);
        MailDocComponent::LoadDocTemplate();
        GetMailCommunicator()->SetNetworkTimeout(30);

        m_inbox = GetMailFolderTree()->GetInboxFolderID();
        m_drafts = GetMailFolderTree()->GetDraftsFolderID();
        m_outbox = GetMailFolderTree()->GetOutboxFolderID();
        m_sent = GetMailFolderTree()->GetSentFolderID();
        PersonID ann = 0;
        QVERIFY(GetAddressBook()->AddPerson("Ann Ölund", "ann@example.org", ann));

        m_host->MainWnd()->resize(1100, 800);
        m_host->MainWnd()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host->MainWnd()));
        // The host's MailBox command opens the mailbox window on the Inbox.
        QCOMPARE(MailDocComponent::ProcessCommandID(601), 1);
        CBaseMultiDocTemplate* mailboxes = CBaseMultiDocTemplate::GetDocTemplate(600);
        QVERIFY(mailboxes && !mailboxes->GetDocuments().empty());
        // The window is reached through its document: the first document of the template, then
        // that document's first frame. The cast gives null for another kind of frame, which the
        // next check catches.
        m_mailbox = qobject_cast<CMailboxFrame*>(mailboxes->GetDocuments().front()->GetFirstFrame());
        QVERIFY(m_mailbox && list());
        QTRY_COMPARE(list()->GetFolderID(), m_inbox);
    }
    void cleanupTestCase()
    {
        // A write window left open by a failed stage may ask whether to save when it is closed.
        // The answers are queued in advance so that closing doesn't wait for a user, and Clear
        // removes those that weren't needed.
        for (int i = 0; i < 4; ++i)
            MessageBoxScript::Push(IDNO);
        GetMessageFrameMgr().CloseAllFrames();
        MessageBoxScript::Clear();
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
        // The servers stop last, after the windows, the host and the component that may still be
        // using them are gone.
        m_smtp.Stop();
        m_dovecot.Stop();
    }

    void writeANewMessageAndSendIt()
    {
        // Taken before the window opens. The command adds a draft at once, so the new message is
        // found as the one extra entry at the end, and the same list later shows that sending left
        // nothing behind.
        const std::vector<MessageID> drafts = messagesIn(m_drafts);
        QCOMPARE(MailDocComponent::ProcessCommandID(605), 1);
        const std::vector<MessageID> opened = messagesIn(m_drafts);
        QCOMPARE(opened.size(), drafts.size() + 1);
        CMailWriteFrame* f = writeFrame(m_drafts, opened.back());
        QVERIFY(f);
        // Watches the window without owning it: the pointer becomes null when the window is
        // destroyed, which is how the wait after sending knows it has closed.
        QPointer<QMdiSubWindow> sub = f->GetMdiSubWindow();

        CMailHeader* header = f->GetHeader();
        typeInto(header->AddressCtrl(HR_TO), QStringLiteral("Ann Ölund; bob@example.org"));
        typeInto(header->AddressCtrl(HR_CC), QStringLiteral("cid@example.org"));
        typeInto(header->AddressCtrl(HR_BCC), QStringLiteral("dee@example.org"));
        typeInto(header->EditCtrl(HR_SUBJECT), kSubject);
        typeInto(f->GetBody(), kBody);
        // Checks the typing itself before anything is sent, so that a difference found in a later
        // stage can't come from the key events.
        QCOMPARE(f->GetBody()->GetText(), kBody);
        QCOMPARE(header->GetSubject(), kSubject);

        const QString path = m_tmp.filePath(kAttachmentName);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(attachmentBytes());
        file.close();
        // The answer must be queued before the command, because the file dialog is answered while
        // the command runs. The same holds for the message box answers below.
        FileDialogScript::Push(QStringList{path});
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_ATTACH_FILE));
        QCOMPARE(f->GetAttachCtrl()->List()->GetCount(), 1);

        // Offline: the message waits in the Outbox, and the user is told so.
        GetMailCommunicator()->SetConnectedState(false);
        MessageBoxScript::ClearAsked();
        MessageBoxScript::Push(IDOK);
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_MESSAGE_SEND));
        QTRY_VERIFY(!sub);
        QCOMPARE(asked(),
                 QStringList{"This message can't be sent now because you are not currently connected to the "
                             "Internet.  It will be saved in your Outbox and sent the next time you're "
                             "connected."});
        QCOMPARE(messagesIn(m_drafts), drafts);
        const std::vector<MessageID> outbox = messagesIn(m_outbox);
        QCOMPARE(outbox.size(), std::size_t(1));
        auto queued = record(m_outbox, outbox.front());
        QVERIFY(queued);
        QCOMPARE(queued->GetState(), std::uint32_t(MS_WAITING));
        // The book's name resolved to its person; the typed address and the named one stay as typed.
        QCOMPARE(queued->GetTo(),
                 (std::vector<TAddress>{{"Ann Ölund", "ann@example.org"}, {"", "bob@example.org"}}));
        QCOMPARE(queued->GetCc(), (std::vector<TAddress>{{"", "cid@example.org"}}));
        QCOMPARE(queued->GetBcc(), (std::vector<TAddress>{{"", "dee@example.org"}}));
    }

    void sendFromTheMailboxReachesTheServerExactly()
    {
        CMailCommunicator* comm = GetMailCommunicator();
        comm->SetConnectedState(true);
        // The message was queued while offline, so this command from the mailbox window is what
        // sends it; the write window is already gone.
        QVERIFY(m_mailbox->OnCommand(MailboxCmd::kSendOutgoing));
        QTRY_VERIFY_WITH_TIMEOUT(communicationEnded(), kLong);
        QCOMPARE(comm->GetLastCommunicationStatus()->sent, 1u);

        const QList<CSmtpServer::TReceived> got = m_smtp.Received();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].from, QStringLiteral("me@example.org"));
        // Sorted because the order in which the recipients were given to the server doesn't matter
        // here. All four must be there, the blind copy included, since the envelope is what
        // decides delivery.
        QStringList envelope = got[0].to;
        envelope.sort();
        QCOMPARE(envelope,
                 (QStringList{"ann@example.org", "bob@example.org", "cid@example.org", "dee@example.org"}));
        // Stored before the content checks, so the receiving stage still has a message to work
        // with if one of those fails.
        m_delivered = got[0].raw;

        const QJsonObject m = decodeElsewhere(m_delivered);
        QVERIFY2(!m.isEmpty() && !m.contains("error"), qPrintable(m.value("error").toString()));
        QCOMPARE(m.value("defects").toInt(), 0);
        QVERIFY(!m.value("hasBcc").toBool());
        // Searches the whole raw message, not just the Bcc header, so the address would also be
        // found in plain form in another header or the body.
        QVERIFY(!m_delivered.contains("dee@example.org"));
        QCOMPARE(m.value("subject").toString(), kSubject);
        QCOMPARE(m.value("from").toArray(), QJsonArray{pair("Me Myself", "me@example.org")});
        QCOMPARE(m.value("to").toArray(),
                 (QJsonArray{pair("Ann Ölund", "ann@example.org"), pair("", "bob@example.org")}));
        QCOMPARE(m.value("cc").toArray(), QJsonArray{pair("", "cid@example.org")});
        QCOMPARE(normalised(m.value("body").toString()), kBody);
        const QJsonArray atts = m.value("attachments").toArray();
        QCOMPARE(atts.size(), 1);
        QCOMPARE(atts[0].toObject().value("name").toString(), kAttachmentName);
        QCOMPARE(QByteArray::fromBase64(atts[0].toObject().value("data").toString().toLatin1()),
                 attachmentBytes());

        // Sent, not waiting any more.
        QTRY_VERIFY(messagesIn(m_outbox).empty());
        const std::vector<MessageID> sent = messagesIn(m_sent);
        QCOMPARE(sent.size(), std::size_t(1));
        auto kept = record(m_sent, sent.front());
        QCOMPARE(qs(kept->GetSubject()), kSubject);
        // The sender's own copy still says who was sent a blind copy.
        QCOMPARE(kept->GetBcc(), (std::vector<TAddress>{{"", "dee@example.org"}}));
        QCOMPARE(normalised(body(m_sent, sent.front())), kBody);
        std::string keptBytes;
        QVERIFY(GetMessageMgr()->GetAttachmentData(m_sent, sent.front(), 0, keptBytes));
        QCOMPARE(QByteArray::fromStdString(keptBytes), attachmentBytes());
    }

    void receiveBringsItBackAndTheWindowsShowIt()
    {
        QVERIFY(!m_delivered.isEmpty());
        // The two servers aren't joined, so the test carries the message from one to the other
        // itself. It is the same bytes, which lets the checks below compare with what was typed at
        // the start.
        m_dovecot.Seed(m_user, {m_delivered});
        QVERIFY(m_mailbox->OnCommand(MailboxCmd::kReceiveNew));
        // The Inbox count is part of the wait because communicationEnded may still be true from
        // the sending session when this is first evaluated.
        QTRY_VERIFY_WITH_TIMEOUT(communicationEnded() && messagesIn(m_inbox).size() == 1, kLong);
        QCOMPARE(GetMailCommunicator()->GetLastCommunicationStatus()->receivedTotal, 1u);
        m_arrived = messagesIn(m_inbox).front();

        auto info = record(m_inbox, m_arrived);
        QVERIFY(info);
        QCOMPARE(qs(info->GetSubject()), kSubject);
        QVERIFY(info->GetSender());
        QCOMPARE(*info->GetSender(), (TAddress{"Me Myself", "me@example.org"}));
        QCOMPARE(info->GetTo(),
                 (std::vector<TAddress>{{"Ann Ölund", "ann@example.org"}, {"", "bob@example.org"}}));
        QCOMPARE(info->GetCc(), (std::vector<TAddress>{{"", "cid@example.org"}}));
        QVERIFY(info->GetBcc().empty());
        // Checked before the message is selected or opened; the reply stage expects it to have
        // become read by then.
        QVERIFY(info->GetUnread() && info->GetHasAttachments());
        QCOMPARE(normalised(body(m_inbox, m_arrived)), kBody);
        const std::vector<CAttachmentInfo> atts = GetMessageMgr()->GetAttachments(m_inbox, m_arrived);
        QCOMPARE(atts.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(atts[0].GetFileName()), kAttachmentName);
        std::string data;
        QVERIFY(GetMessageMgr()->GetAttachmentData(m_inbox, m_arrived, 0, data));
        QCOMPARE(QByteArray::fromStdString(data), attachmentBytes());

        // The list shows it; selected, the preview pane shows its body.
        CMessageListView* view = list();
        QTRY_COMPARE(view->GetListCtrl()->GetItemCount(), 1);
        QCOMPARE(view->GetMessageInfo(0)->GetMessageID(), m_arrived);
        view->SelectOnly(0);
        QTRY_COMPARE(m_mailbox->GetPreviewedMessageID(), m_arrived);
        auto* preview = qobject_cast<CPreviewPane*>(m_mailbox->GetPreviewPane()->GetWidget());
        QVERIFY(preview);
        QCOMPARE(preview->GetCurrentDisplay(), static_cast<CBodyDisplay*>(preview->GetPlainDisplay()));
        QTRY_COMPARE(normalised(preview->GetPlainDisplay()->toPlainText()), kBody);

        // Read opens its window, with the same header, body and attachment.
        QVERIFY(m_mailbox->OnCommand(MailboxCmd::kRead));
        auto* read = qobject_cast<CMailReadFrame*>(GetMessageFrameMgr().FindFrame(m_inbox, m_arrived));
        QVERIFY(read);
        QTRY_COMPARE(normalised(read->GetReadView()->GetPlainDisplay()->toPlainText()), kBody);
        // The header field shows the sender's name without the address. The To field holds two
        // recipients, so there the name is just searched for.
        QCOMPARE(read->GetHeader()->AddressCtrl(HR_FROM)->toPlainText(), QStringLiteral("Me Myself"));
        QVERIFY(read->GetHeader()->AddressCtrl(HR_TO)->toPlainText().contains(QStringLiteral("Ann Ölund")));
        QVERIFY(!read->GetHeader()->HasRow(HR_BCC));
        QCOMPARE(read->GetHeader()->EditCtrl(HR_SUBJECT)->text(), kSubject);
        QVERIFY(read->AttachmentsShown());
        QTRY_COMPARE(read->GetAttachCtrl()->List()->GetCount(), 1);
        QCOMPARE(QString::fromStdString(read->GetAttachCtrl()->List()->Attachment(0)->GetFileName()),
                 kAttachmentName);
    }

    void aReplyQuotesItAndADiscardLeavesNoDraft()
    {
        // This is the read window the previous stage opened and left open; without it the stage
        // ends at the next check.
        auto* read = qobject_cast<CMailReadFrame*>(GetMessageFrameMgr().FindFrame(m_inbox, m_arrived));
        QVERIFY(read);
        const std::vector<MessageID> drafts = messagesIn(m_drafts);
        QVERIFY(read->OnCommand(CMailReadFrame::ID_MESSAGE_REPLY));
        const std::vector<MessageID> now = messagesIn(m_drafts);
        QCOMPARE(now.size(), drafts.size() + 1);
        const MessageID draft = now.back();
        CMailWriteFrame* f = writeFrame(m_drafts, draft);
        QVERIFY(f);
        QVERIFY(!record(m_inbox, m_arrived)->GetUnread());
        QCOMPARE(f->GetHeader()->GetSubject(), "Re: " + kSubject);
        // A plain reply goes to the sender alone: the other recipients, Bob and Cid, must not
        // appear in To or Cc.
        QCOMPARE(f->GetHeader()->GetTypedTo(), (std::vector<TAddress>{{"Me Myself", "me@example.org"}}));
        QVERIFY(f->GetHeader()->GetTypedCc().empty());
        const QString text = f->GetBody()->GetText();
        // Each of the four body lines must appear with its own quote mark, as in "> Me". The lines
        // are searched for separately, so text around the quotation is allowed, and a failure
        // prints the whole reply.
        for (const QString& line : kBody.split(QLatin1Char('\n')))
            QVERIFY2(text.contains("> " + line), qPrintable(text));

        // Closed unchanged with No at the close question: the draft made for it goes.
        QPointer<QMdiSubWindow> sub = f->GetMdiSubWindow();
        MessageBoxScript::ClearAsked();
        MessageBoxScript::Push(IDNO);
        f->CloseFrame();
        QTRY_VERIFY(!sub);
        QCOMPARE(asked(),
                 QStringList{"Do you want to save this message to your Drafts folder before closing it?"});
        QVERIFY(!record(m_drafts, draft));
        QCOMPARE(messagesIn(m_drafts), drafts);
        // The read window stays open for the original.
        QVERIFY(GetMessageFrameMgr().IsMessageOpen(m_inbox, m_arrived));
    }

    void aSavedReplyReachesTheServerInItsThread()
    {
        std::string original;
        QVERIFY(GetMessageMgr()->GetRawMessage(m_inbox, m_arrived, original));
        const QByteArray raw = QByteArray::fromStdString(original);
        // The lower-case copy makes the search independent of how the header name is spelled, and
        // its length is unchanged, so the position also fits raw. The leading line feed ties the
        // match to the start of a line.
        const qsizetype at = raw.toLower().indexOf("\nmessage-id: <");
        QVERIFY(at >= 0);
        // The match is 14 characters long and ends with '<', which is therefore at position at +
        // 13. The length includes both brackets: with at = 100 and '>' at 130, it is 130 - 100 -
        // 12 = 18, covering positions 113 to 130.
        const QByteArray id = raw.mid(at + 13, raw.indexOf('>', at) - at - 12);

        auto* read = qobject_cast<CMailReadFrame*>(GetMessageFrameMgr().FindFrame(m_inbox, m_arrived));
        QVERIFY(read);
        QVERIFY(read->OnCommand(CMailReadFrame::ID_MESSAGE_REPLY));
        CMailWriteFrame* f = writeFrame(m_drafts, messagesIn(m_drafts).back());
        QVERIFY(f);
        QPointer<QMdiSubWindow> sub = f->GetMdiSubWindow();
        typeInto(f->GetBody(), QStringLiteral("Danke!\n"));
        // Saving before sending sends the reply through the Drafts folder, so the headers checked
        // at the end must survive being stored.
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_FILE_SAVE));

        // The server's list keeps the message from the earlier stage, so the wait is for one more
        // than now: with 1 received before, it ends at 2.
        const qsizetype before = m_smtp.Received().size();
        GetMailCommunicator()->SetConnectedState(true);
        MessageBoxScript::ClearAsked();
        QVERIFY(f->OnCommand(CMailWriteFrame::ID_MESSAGE_SEND));
        QTRY_VERIFY(!sub);
        // Online there is nothing to ask, unlike the first stage, where sending offline brought up
        // a notice.
        QVERIFY(asked().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(m_smtp.Received().size() == before + 1 && communicationEnded(), kLong);
        const QByteArray delivered = m_smtp.Received().back().raw;
        QVERIFY2(delivered.contains("\nIn-Reply-To: " + id + "\r\n"), delivered.constData());
        // The match runs from the line start to the line end, so References must hold this one id
        // and nothing else. The original started the thread and had no earlier ids to pass on.
        QVERIFY2(delivered.contains("\nReferences: " + id + "\r\n"), delivered.constData());
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
