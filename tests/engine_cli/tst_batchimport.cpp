// The bulk import writes the store behind the message manager's back: what it stores must read
// back exactly as what AddRawMessageToFolder stores.

#include "config/SuitePaths.h"
#include "engine/store/BatchImport.h"
#include "maileng/CMailEngine.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"

#include <QtTest>
#include <string>
#include <vector>

namespace {
// The entries are handed over as C strings, so none may contain a zero byte; the text would end
// there. Their order matters too, since the test pairs stored messages with them by index.
const char* const kMessages[] = {
    // Encoded words, a display name with a comma, Cc and Bcc, a zone offset.
    "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <j@example.org>\n"
    "To: \"Doe, Jane\" <jane@example.org>, bob@example.org\nCc: c@example.org\nBcc: hidden@example.org\n"
    "Subject: =?ISO-8859-1?Q?Gr=FC=DFe?= aus Berlin\nDate: Tue, 2 Jan 2024 10:00:00 +0200\n"
    "Message-ID: <one@example.org>\n\nHallo\n",
    // No From, an unreadable date, no body.
    "Subject: orphan\nDate: not a date\n\n",
    // HTML alternative and an attachment.
    "From: a@example.org\nTo: b@example.org\nSubject: mixed\nMIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=X\n\n--X\nContent-Type: multipart/alternative; boundary=Y\n\n"
    "--Y\nContent-Type: text/plain\n\nplain\n--Y\nContent-Type: text/html\n\n<p>html</p>\n--Y--\n"
    "--X\nContent-Type: application/pdf; name=\"r.pdf\"\nContent-Disposition: attachment; "
    "filename=\"r.pdf\"\n"
    "Content-Transfer-Encoding: base64\n\nJVBERi0=\n--X--\n",
    // Not mail at all: kept, read as plain text.
    "\x01\x02 binary \xff\xfe garbage\r\n",
};

// Flattens the text fields of a message into one list so that a single compare covers them. The
// "-" sets a missing sender apart from an empty one, and the "list" marks keep an address that
// moved from To to Cc from comparing equal.
std::vector<std::string> Texts(const CMessageInfo& r)
{
    std::vector<std::string> out{std::string(r.GetSubject()), std::string(r.GetLastSendError()),
                                 r.HasSender() ? std::string(r.GetSenderView().name) : "-",
                                 r.HasSender() ? std::string(r.GetSenderView().address) : "-"};
    for (ERecipientList l : {RL_TO, RL_CC, RL_BCC}) {
        out.push_back("list");
        for (const TAddress& a : r.GetRecipients(l)) {
            out.push_back(a.name);
            out.push_back(a.address);
        }
    }
    return out;
}
} // namespace

class TestBatchImport : public QObject
{
    Q_OBJECT
    CMailEngine m_engine;
    FolderID m_single = INVALID_FOLDER_ID;
    FolderID m_bulk = INVALID_FOLDER_ID;

private slots:
    // Both folders start empty in one profile, one for each way of storing. The ids are copied out
    // at once because info is reused for the second folder.
    void initTestCase()
    {
        QCOMPARE(m_engine.OpenProfile("batch"), OPR_OPEN);
        CMailFolderTree* tree = m_engine.GetMailFolderTree();
        const TFolderInfo* info = nullptr;
        QVERIFY(tree->CreateNewFolder(tree->GetRootFolderID(), "Single", &info));
        m_single = info->id;
        QVERIFY(tree->CreateNewFolder(tree->GetRootFolderID(), "Bulk", &info));
        m_bulk = info->id;
    }

    void storesWhatTheMessageManagerStores()
    {
        // One fixed time is passed to both ways of storing, so that the received dates can be
        // compared exactly.
        const MailDate received = 1700000000;
        for (const char* raw : kMessages) {
            MessageID id;
            QVERIFY(m_engine.GetMessageMgr()->AddRawMessageToFolder(raw, m_single, id, received, false));
        }
        // The engine lets go of the profile before the bulk import opens the same store, and the
        // inner scope ends the import before the engine opens it again.
        m_engine.CloseProfile();
        {
            CBatchImport batch;
            std::string error;
            QVERIFY2(batch.Open(SuitePaths::ProfileDataDir("batch"), m_bulk, error), error.c_str());
            for (const char* raw : kMessages)
                batch.Add(raw, received, false, "m");
            const CBatchImport::TResult r = batch.Finish();
            // Printed before the counts are checked, because a failed compare leaves the function
            // and the reasons would be lost.
            for (const std::string& f : r.failures)
                qWarning("%s", f.c_str());
            QCOMPARE(r.imported, std::uint64_t(std::size(kMessages)));
            QCOMPARE(r.failed, std::uint64_t(0));
        }
        QCOMPARE(m_engine.OpenProfile("batch"), OPR_OPEN);
        // Fetched again after reopening; the manager used before CloseProfile belongs to the
        // earlier opening.
        CMessageMgr* mgr = m_engine.GetMessageMgr();
        const std::vector<MessageID> a = mgr->GetMessageIDs(m_single), b = mgr->GetMessageIDs(m_bulk);
        QCOMPARE(a.size(), std::size(kMessages));
        QCOMPARE(b.size(), a.size());
        // Pairs the folders by position, so both must list their messages in the order they were
        // added.
        for (std::size_t i = 0; i < a.size(); ++i) {
            auto x = mgr->GetMessageInfo(m_single, a[i]), y = mgr->GetMessageInfo(m_bulk, b[i]);
            QVERIFY(x && y);
            QCOMPARE(Texts(*y), Texts(*x));
            QCOMPARE(y->GetState(), x->GetState());
            QCOMPARE(y->GetUnread(), x->GetUnread());
            QCOMPARE(y->GetHasAttachments(), x->GetHasAttachments());
            QCOMPARE(y->GetBodyType(), x->GetBodyType());
            QCOMPARE(y->GetReceivedDate(), x->GetReceivedDate());
            QCOMPARE(y->GetHeaderDate(), x->GetHeaderDate());
            QCOMPARE(y->GetSentDate(), x->GetSentDate());
            QCOMPARE(y->GetSize(), x->GetSize());
            std::string rawA, rawB;
            QVERIFY(mgr->GetRawMessage(m_bulk, b[i], rawB));
            // Measured against the source text itself, so an error that both ways of storing share
            // would still show here.
            QCOMPARE(rawB, std::string(kMessages[i]));
            QVERIFY(mgr->GetRawMessage(m_single, a[i], rawA));
            QCOMPARE(mgr->GetMessageBody(m_bulk, b[i], 2), mgr->GetMessageBody(m_single, a[i], 2));
            QCOMPARE(mgr->GetAttachmentCount(m_bulk, b[i]), mgr->GetAttachmentCount(m_single, a[i]));
        }
        std::uint32_t total = 0, unread = 0;
        // The bulk import has to keep the folder's counts up to date as well as add the messages.
        QVERIFY(m_engine.GetMailFolderTree()->GetMessageCounts(m_bulk, total, unread));
        QCOMPARE(total, std::uint32_t(std::size(kMessages)));
        QCOMPARE(unread, 0u);
        // The search index learns of bulk-added mail as of any other.
        QCOMPARE(mgr->FindMessagesInFolder(m_bulk, "Berlin"), std::vector<MessageID>{b[0]});
    }

    void refusesTargetsMailCannotGoTo_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("unknown folder") << "unknown";
        QTest::newRow("root") << "root";
        QTest::newRow("outbox") << "outbox";
        QTest::newRow("no store") << "nostore";
    }
    // Uses the engine's folder tree, so the profile must be open. Qt Test runs the slots in the
    // order they are declared, and the test before this one leaves it open.
    void refusesTargetsMailCannotGoTo()
    {
        QFETCH(QString, target);
        CMailFolderTree* tree = m_engine.GetMailFolderTree();
        // The "nostore" row falls through to the Inbox, a folder that exists in the open profile,
        // so that the directory is what differs from a valid target.
        FolderID folder = target == "root"      ? tree->GetRootFolderID()
                          : target == "outbox"  ? tree->GetOutboxFolderID()
                          : target == "unknown" ? 999999
                                                : tree->GetInboxFolderID();
        const std::string dir = target == "nostore" ? SuitePaths::ProfileDataDir("nobody-here")
                                                    : SuitePaths::ProfileDataDir("batch");
        CBatchImport batch;
        std::string error;
        QVERIFY(!batch.Open(dir, folder, error));
        QVERIFY(!error.empty());
        // Finish may be called after a failed Open and then reports that nothing was imported.
        QCOMPARE(batch.Finish().imported, std::uint64_t(0));
    }
};

QTEST_APPLESS_MAIN(TestBatchImport)
#include "tst_batchimport.moc"
