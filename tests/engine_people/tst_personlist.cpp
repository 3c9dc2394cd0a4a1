/*
 * Tests a person list kept in an SQLite file: which addresses and names it accepts, how it assigns
 * ids, how lookups match, what subscribers are told and how the file shrinks when compacted. The
 * tests that store data open files of their own in one temporary folder, so ids and counts start
 * fresh in each. Changes to a list are announced through the notification queue singleton, which
 * has a consumer from initTestCase to cleanupTestCase. Queued notifications reach the Recorder
 * windows only when Drain runs on the test thread.
 */
#include "engine/notify/NotificationQueue.h"
#include "maileng/CPersonList.h"
#include "maileng/Notifications.h"

#include <QtTest>
#include <atomic>
#include <thread>

namespace {
struct Delivery
{
    std::uint32_t msg;
    std::intptr_t lParam;
};

class Recorder : public CEngineWnd
{
public:
    // wParam is left out because the tests check only the message and lParam, which carries the
    // person's id.
    std::intptr_t OnEngineMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t lParam) override
    {
        m_log.push_back({msg, lParam});
        return 0;
    }
    std::vector<Delivery> m_log;
};

// Does nothing with messages, but the queue drops posts while no consumer is registered. The tests
// call ConsumeMessages themselves through Drain.
class Consumer : public CEngineWnd
{
public:
    std::intptr_t OnEngineMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override { return 0; }
};

void Drain()
{
    while (CNotificationQueue::Instance().PendingCount() > 0)
        CNotificationQueue::Instance().ConsumeMessages();
}
} // namespace

class TestPersonList : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    Consumer m_consumer;

    // Tests must pass different names, since a file stays in the folder until the whole run ends
    // and its entries would show up in a later test.
    std::string DbPath(const char* name) const { return m_dir.filePath(name).toStdString(); }

private slots:
    void initTestCase()
    {
        // When this fails, Qt Test runs none of the test functions, so they can rely on the
        // folder.
        QVERIFY(m_dir.isValid());
        CNotificationQueue::Instance().SetConsumer(&m_consumer, WM_MBX_CONSUME_ENGINE_MESSAGES);
    }
    void cleanupTestCase() { CNotificationQueue::Instance().SetConsumer(nullptr, 0); }

    // Each row holds two verdicts. The character check refuses only separators, angle brackets and
    // control characters, while the internet check also wants a well-formed address. So
    // "john@@example.com" passes the first and fails the second.
    void addressChecks_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("allowedChars");
        QTest::addColumn<bool>("internet");
        const QByteArray local64(64, 'a');
        QTest::newRow("plain") << QByteArray("john@example.com") << true << true;
        QTest::newRow("dots, plus, subdomains")
            << QByteArray("john.doe+tag@mail.example.co.uk") << true << true;
        QTest::newRow("comma") << QByteArray("a,b@example.com") << false << false;
        QTest::newRow("semicolon") << QByteArray("a;b@example.com") << false << false;
        QTest::newRow("angle brackets") << QByteArray("<john@example.com>") << false << false;
        QTest::newRow("control character") << QByteArray("jo\thn@example.com") << false << false;
        QTest::newRow("no at sign") << QByteArray("john.example.com") << true << false;
        QTest::newRow("two at signs") << QByteArray("john@@example.com") << true << false;
        QTest::newRow("empty local part") << QByteArray("@example.com") << true << false;
        QTest::newRow("empty domain") << QByteArray("john@") << true << false;
        QTest::newRow("single-label domain") << QByteArray("john@localhost") << true << false;
        QTest::newRow("leading dot") << QByteArray(".john@example.com") << true << false;
        QTest::newRow("double dot") << QByteArray("jo..hn@example.com") << true << false;
        QTest::newRow("trailing dot in local") << QByteArray("john.@example.com") << true << false;
        QTest::newRow("space") << QByteArray("john doe@example.com") << true << false;
        // The space is accepted here only because it stands inside quotes; the unquoted one in the
        // row above is refused.
        QTest::newRow("quoted local part") << QByteArray("\"john doe\"@example.com") << true << true;
        // The backslash escapes the second quote, so the quoted part never ends before the at
        // sign.
        QTest::newRow("unterminated escape") << QByteArray("\"john\\\"@example.com") << true << false;
        QTest::newRow("underscore in domain") << QByteArray("john@exa_mple.com") << true << false;
        QTest::newRow("hyphen at label start") << QByteArray("john@-example.com") << true << false;
        QTest::newRow("empty label") << QByteArray("john@example..com") << true << false;
        // An IPv4 address counts as a domain only in square brackets and with valid numbers, as
        // the next two rows show.
        QTest::newRow("IPv4 literal") << QByteArray("john@[192.168.0.1]") << true << true;
        QTest::newRow("bad IPv4 literal") << QByteArray("john@[999.1.1.1]") << true << false;
        QTest::newRow("bare IP") << QByteArray("john@192.168.0.1") << true << false;
        QTest::newRow("UTF-8") << QByteArray("j\xc3\xb6rg@b\xc3\xbc"
                                             "ro.de")
                               << true << true;
        // The byte c3 opens a two-byte sequence, but the "r" after it is no continuation byte.
        QTest::newRow("broken UTF-8") << QByteArray("j\xc3rg@example.de") << true << false;
        QTest::newRow("64-byte local part") << local64 + "@example.com" << true << true;
        QTest::newRow("65-byte local part") << local64 + "a@example.com" << true << false;
        // Adds up to 258 bytes: 60 + 1 + 60 + 1 + 60 + 1 + 60 + 1 + 10 + 4. The local part stays
        // under 64 bytes and each label under 63, so only the total length can be the reason for
        // refusal.
        QTest::newRow("longer than 254")
            << QByteArray(60, 'a') + "@" + QByteArray(60, 'b') + "." + QByteArray(60, 'c') + "." +
                   QByteArray(60, 'd') + "." + QByteArray(10, 'e') + ".com"
            << true << false;
    }
    void addressChecks()
    {
        QFETCH(QByteArray, address);
        QFETCH(bool, allowedChars);
        QFETCH(bool, internet);
        QCOMPARE(CPersonList::AddressContainsNoDisallowedCharacters(address.toStdString()), allowedChars);
        QCOMPARE(CPersonList::AddressIsValidInternetAddress(address.toStdString()), internet);
    }

    void nameChecks_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QByteArray("John Doe") << true;
        QTest::newRow("quotes and dots") << QByteArray("J. \"Jack\" O'Neil") << true;
        QTest::newRow("comma") << QByteArray("Doe, John") << false;
        QTest::newRow("semicolon") << QByteArray("a;b") << false;
        QTest::newRow("angle brackets") << QByteArray("John <j>") << false;
        QTest::newRow("at sign") << QByteArray("john@home") << false;
        QTest::newRow("newline") << QByteArray("John\nDoe") << false;
        QTest::newRow("UTF-8") << QByteArray("J\xc3\xbcrgen") << true;
        QTest::newRow("broken UTF-8") << QByteArray("J\xfcrgen") << false;
        QTest::newRow("128 characters") << QByteArray(128, 'x') << true;
        QTest::newRow("129 characters") << QByteArray(129, 'x') << false;
        // These are 256 bytes but 128 characters, so the limit of 128 has to count characters, not
        // bytes.
        QTest::newRow("128 two-byte characters") << QByteArray("\xc3\xa9").repeated(128) << true;
    }
    void nameChecks()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, valid);
        QCOMPARE(CPersonList::IsValidName(name.toStdString()), valid);
    }

    void idsHaveGapsAndAreNeverReused()
    {
        const std::string path = DbPath("ids.sqlite");
        // The ids outlive the inner block, which closes the first list so that the second one has
        // to read everything back from the file.
        PersonID a, b, c, e;
        {
            CPersonList list(PLK_ADDRESS_BOOK);
            QVERIFY(list.Open(path));
            QVERIFY(list.AddPerson("  Ann  ", " ann@example.com ", a));
            QVERIFY(list.AddPerson("Bob", "bob@example.com", b));
            QVERIFY(list.AddPerson("Cy", "cy@example.com", c));
            // Ids start at 0, so 0 is a valid person and must not be taken to mean "none".
            QCOMPARE(a, 0u);
            QCOMPARE(c, 2u);
            QVERIFY(list.DeletePerson(b));
            QVERIFY(!list.DeletePerson(b));
            QVERIFY(list.DeletePerson(c)); // the highest id: still not to be handed out again
            // This is the highest id still in the list, not the last one handed out. With 1 and 2
            // deleted it falls back to 0.
            QCOMPARE(list.GetMaxPersonID(), a);
        }
        CPersonList list(PLK_ADDRESS_BOOK);
        QVERIFY(list.Open(path));
        CPerson p;
        QVERIFY(list.GetPerson(a, p));
        QCOMPARE(p, CPerson(a, "Ann", "ann@example.com"));
        QVERIFY(!list.GetPerson(b, p));
        QVERIFY(list.AddPerson("Eve", "eve@example.com", e));
        // Ids 0 to 2 were handed out before, so the next is 3 even though 1 and 2 are free and the
        // file was reopened in between.
        QCOMPARE(e, 3u);
        QCOMPARE(list.GetMaxPersonID(), 3u);
        QCOMPARE(list.GetPersonCount(), std::size_t(2));
        QCOMPARE(list.GetPersons().back().GetDisplayName(), std::string("Eve"));
    }

    void refusedChangesLeaveTheList()
    {
        CPersonList list(PLK_ADDRESS_BOOK);
        // Starts as a valid id, so the check below proves that a failed add overwrites it with
        // INVALID_PERSON_ID.
        PersonID id = 0;
        QVERIFY(!list.AddPerson("Ann", "ann@example.com", id)); // not open
        QCOMPARE(id, INVALID_PERSON_ID);
        QVERIFY(list.Open(DbPath("refused.sqlite")));
        QVERIFY(!list.AddPerson("Doe, John", "john@example.com", id));
        QVERIFY(!list.AddPerson("John", "john@localhost", id));
        QVERIFY(!list.AddPerson("John", "", id));
        QVERIFY(list.AddPerson("John", "john@example.com", id));
        QVERIFY(!list.EditPerson(id, "John", "not an address"));
        QVERIFY(!list.EditPerson(id + 100, "John", "john@example.com"));
        CPerson p;
        // After one edit with a bad address and one with an unknown id, the stored entry must
        // still be the original.
        QVERIFY(list.GetPerson(id, p));
        QCOMPARE(p.GetAddress(), std::string("john@example.com"));
        QCOMPARE(list.GetPersonCount(), std::size_t(1));
        QVERIFY(list.EditPerson(id, " Johnny ", "johnny@example.com"));
        QVERIFY(list.GetPerson(id, p));
        QCOMPARE(p, CPerson(id, "Johnny", "johnny@example.com"));
    }

    void addIfNewAndIfUnique()
    {
        CPersonList list(PLK_BLOCKED_SENDERS);
        QVERIFY(list.Open(DbPath("ifnew.sqlite")));
        PersonID first, again, other;
        // Names from message headers are cleaned rather than refused.
        QVERIFY(list.AddPersonIfNew("Doe, John <boss>", "John@Example.com", first));
        CPerson p;
        QVERIFY(list.GetPerson(first, p));
        QCOMPARE(p.GetDisplayName(), std::string("Doe John boss"));
        // Matches by address alone, ignoring case and the different name. The call succeeds
        // although nothing is added, and it returns the existing id.
        QVERIFY(list.AddPersonIfNew("Somebody else", "john@example.COM", again));
        QCOMPARE(again, first);
        QVERIFY(list.AddPersonIfNew("", "spam@junk.example", other));
        QVERIFY(list.GetPerson(other, p));
        // With no name given, the part of the address before the at sign becomes the name.
        QCOMPARE(p.GetDisplayName(), std::string("spam"));
        // Only names are repaired; a malformed address is still refused.
        QVERIFY(!list.AddPersonIfNew("X", "broken@", other));

        // Unique means: no entry with both this name and this address.
        QVERIFY(list.AddPersonIfUnique("doe john BOSS", "JOHN@example.com", again));
        QCOMPARE(again, first);
        // The address is already there but under another name, so this adds a second entry for it.
        QVERIFY(list.AddPersonIfUnique("Jack", "john@example.com", other));
        QVERIFY(other != first);
        // The entries are "Doe John boss", "spam" and "Jack"; the other calls found an existing
        // entry or failed.
        QCOMPARE(list.GetPersonCount(), std::size_t(3));

        PersonID found;
        QVERIFY(list.FindPersonByAddress(" JOHN@EXAMPLE.COM", found));
        QCOMPARE(found, first); // the lowest id of the two
        QVERIFY(list.IsBlocked("Spam@Junk.Example"));
        QVERIFY(!list.IsBlocked("ham@junk.example"));
        // An empty sender address must not match any entry.
        QVERIFY(!list.IsBlocked(""));
        QCOMPARE(list.FindPersonsByName("JACK"), std::vector<PersonID>{other});
    }

    void notifiesSubscribersAfterEachChange()
    {
        CPersonList list(PLK_ADDRESS_BOOK);
        QVERIFY(list.Open(DbPath("notify.sqlite")));
        Recorder wnd, gone;
        QVERIFY(list.AddNotificationWnd(&wnd));
        // A second subscription is refused; otherwise wnd would receive each change twice and the
        // count of 3 below would not hold.
        QVERIFY(!list.AddNotificationWnd(&wnd));
        QVERIFY(list.AddNotificationWnd(&gone));
        PersonID id;
        QVERIFY(list.AddPerson("Ann", "ann@example.com", id));
        QVERIFY(!list.AddPerson("Ann", "bad", id)); // failures notify nothing
        // Uses the literal 0, the first id in a new file, because the failed add above may have
        // changed id.
        QVERIFY(list.EditPerson(0, "Anna", "ann@example.com"));
        QVERIFY(!list.DeletePerson(42));
        QVERIFY(list.DeletePerson(0));
        QVERIFY(list.RemoveNotificationWnd(&gone)); // queued ones included
        Drain();
        // Three changes succeeded: add, edit and delete. The refused add and the delete of unknown
        // id 42 left no trace.
        QCOMPARE(wnd.m_log.size(), std::size_t(3));
        QCOMPARE(wnd.m_log[0].msg, WM_ME_PERSON_ADDED);
        QCOMPARE(wnd.m_log[1].msg, WM_ME_PERSON_CHANGED);
        QCOMPARE(wnd.m_log[2].msg, WM_ME_PERSON_DELETED);
        for (const Delivery& dl : wnd.m_log)
            QCOMPARE(dl.lParam, std::intptr_t(0));
        QVERIFY(gone.m_log.empty());
    }

    void refusesWhatIsNotAPersonList()
    {
        const std::string text = DbPath("notes.txt");
        QFile f(QString::fromStdString(text));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("just some text, certainly not SQLite\n");
        f.close();
        CPersonList list(PLK_ADDRESS_BOOK);
        QVERIFY(!list.Open(text));
        QVERIFY(!list.IsOpen());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Opening a foreign file must fail without writing to it, so its text is compared byte for
        // byte.
        QCOMPARE(f.readAll(), QByteArray("just some text, certainly not SQLite\n"));
        f.close();

        QVERIFY(!list.Open(m_dir.path().toStdString())); // a folder
        QVERIFY(!list.Open(DbPath("missing/dir/list.sqlite")));
        QVERIFY(!list.Compact());
    }

    void compactsWhileOthersRead()
    {
        const std::string path = DbPath("compact.sqlite");
        CPersonList list(PLK_ADDRESS_BOOK);
        QVERIFY(list.Open(path));
        // With up to four digits appended the names reach 94 characters, within the limit of 128,
        // yet make the file grow enough to measure.
        const std::string filler(90, 'n');
        PersonID id;
        for (int i = 0; i < 1500; ++i)
            QVERIFY(list.AddPerson(filler + std::to_string(i), "p" + std::to_string(i) + "@example.com", id));
        PersonID keep;
        QVERIFY(list.AddPerson("Keeper", "keep@example.com", keep));
        // Relies on ids starting at 0 in a new file: the fillers hold 0 to 1499 and the keeper
        // gets 1500.
        for (PersonID i = 0; i < 1500; ++i)
            QVERIFY(list.DeletePerson(i));
        const auto onDisk = [&] {
            // SQLite may still hold pages in the write-ahead log, so both files count. QFileInfo
            // gives size 0 if the log does not exist.
            return QFileInfo(QString::fromStdString(path)).size() +
                   QFileInfo(QString::fromStdString(path + "-wal")).size();
        };
        const qint64 before = onDisk();
        QVERIFY(list.Compact());
        QVERIFY2(onDisk() < before / 2, "the free pages were not given back");

        std::atomic<bool> done{false};
        std::atomic<int> misses{0};
        // Reads through the same list object while this thread compacts it. A lookup that fails
        // even for a moment is counted as a miss.
        std::thread reader([&] {
            CPerson p;
            while (!done) {
                if (!list.GetPerson(keep, p) || !list.IsBlocked("keep@example.com"))
                    ++misses;
            }
        });
        bool ok = true;
        // Compact stands before the && so that it runs in all three rounds, even after one has
        // failed.
        for (int i = 0; i < 3; ++i)
            ok = list.Compact() && ok;
        // The flag must be set before join, or the reader would never leave its loop. The checks
        // wait until after join because a failing QVERIFY returns from the function, and
        // destroying a thread that was not joined ends the program.
        done = true;
        reader.join();
        QVERIFY(ok);
        QCOMPARE(misses.load(), 0);

        CPersonList reopened(PLK_ADDRESS_BOOK);
        QVERIFY(reopened.Open(path));
        QCOMPARE(reopened.GetPersonCount(), std::size_t(1));
        QVERIFY(reopened.AddPerson("Next", "next@example.com", id));
        // The id counter survives deletion, compaction and reopening: the keeper has 1500, so the
        // next person gets 1501 although just one entry is left.
        QCOMPARE(id, keep + 1);
    }
};

QTEST_GUILESS_MAIN(TestPersonList)
#include "tst_personlist.moc"
