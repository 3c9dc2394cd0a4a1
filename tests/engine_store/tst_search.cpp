// Find over the store: full Unicode case folding at every length, the same answer from the word
// index and from reading the messages, and every match while the index is still incomplete.
#include "StoreTestUtil.h"
#include "engine/store/CMailStore.h"
#include "engine/store/SearchText.h"

#include <QtTest>
#include <atomic>
#include <glib.h>
#include <sqlite3.h>

// Stores mails with known text and checks that the same query gives the same answer whether
// messages are read directly or looked up in the index. Added mail starts out pending, a search
// has to read it, and IndexSomePending moves it into the index, so most tests ask before and after
// that step. The remaining checks compare SearchText::Fold with GLib byte for byte and follow an
// older store through its takeover when it is opened. Each test that needs a store builds its own
// in a temporary place, so no state passes between tests and they can run in any order.
class TestSearch : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this first and then calls folding() once per row. A row describes one message
    // and one query, and found says whether that message must match.
    void folding_data()
    {
        // Column names and types have to agree with the QFETCH lines in folding(), which look them
        // up by name at run time.
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("found");
        // Short non-ASCII queries once compared ASCII letters only.
        QTest::newRow("one upper non-ASCII letter") << "hi"
                                                    << "Hallö"
                                                    << "Ö" << true;
        QTest::newRow("two letters, mixed case") << "hi"
                                                 << "Ärger"
                                                 << "äR" << true;
        // Folding can lengthen text: the six letters of "Straße" become the seven of "strasse", so
        // positions in folded text don't map one to one onto the source. The empty body also shows
        // that a subject alone can match.
        QTest::newRow("sharp s folds to ss") << "Straße"
                                             << ""
                                             << "STRASSE" << true;
        // The whole match lies inside the expansion of one source character: "Maß" folds to
        // "mass".
        QTest::newRow("short ss finds sharp s") << "x"
                                                << "Maß"
                                                << "SS" << true;
        // Capital sigma and the word-final form both fold to the ordinary small sigma. Lowercasing
        // alone would leave the final form in the query distinct.
        QTest::newRow("final sigma") << "x"
                                     << "ΟΔΟΣ"
                                     << "οδος" << true;
        QTest::newRow("ligature") << "x"
                                  << "ﬁle"
                                  << "FI" << true;
        // U+212A takes three bytes in UTF-8 but folds to the one-byte ASCII k, so byte lengths may
        // shrink as well as grow.
        QTest::newRow("Kelvin sign") << "x"
                                     << "5 \u212A"
                                     << "5 k" << true;
        QTest::newRow("inside a word") << "x"
                                       << "unbelievable"
                                       << "LIEV" << true;
        // A space in the query is text to be matched, so this one demands that the word begins
        // with "wonder".
        QTest::newRow("prefix of a word") << "x"
                                          << "a wonderful day"
                                          << " wonder" << true;
        // "onder" does occur inside "wonderful", but a w stands before it and not a space, so
        // ignoring the leading space would give a false match.
        QTest::newRow("not a prefix") << "x"
                                      << "the wonderful day"
                                      << " onder" << false;
        QTest::newRow("suffix of a word") << "x"
                                          << "wonderful day"
                                          << "ful " << true;
        QTest::newRow("across words") << "x"
                                      << "see you, tomorrow"
                                      << "you, tom" << true;
        // Counterpart of the row above: the words are the same and adjacent, but the text has a
        // comma between them. Matching words alone isn't enough; the characters between them count
        // too.
        QTest::newRow("other separator") << "x"
                                         << "see you, tomorrow"
                                         << "you tom" << false;
        // The query holds no letter or digit, so there is no word to look up, yet it must still
        // match, and in the right order, as the next row shows.
        QTest::newRow("only signs") << "x"
                                    << "100%! sure"
                                    << "%!" << true;
        QTest::newRow("only signs, absent") << "x"
                                            << "100%! sure"
                                            << "!%" << false;
        QTest::newRow("quotes are text") << "Lunch \"today\""
                                         << "Pizza"
                                         << "\"TODAY\"" << true;
        QTest::newRow("digits inside a number") << "Order 12345"
                                                << ""
                                                << "234" << true;
        // This text has no spaces between words, so a single character from its middle has to be
        // found.
        QTest::newRow("ideographs") << "x"
                                    << "東京都に"
                                    << "京" << true;
        // Subject and body are searched separately. Joined with a newline they would contain this
        // query, and the row would wrongly match.
        QTest::newRow("subject and body apart") << "ends here"
                                                << "starts there"
                                                << "here\nstarts" << false;
        QTest::newRow("absent") << "Quarterly"
                                << "numbers"
                                << "absent" << false;
    }

    // The two-byte characters are folded from a table built once; every one must fold as GLib
    // folds it, alone and among ASCII and longer characters, and bytes that are not UTF-8 still
    // become U+FFFD first.
    void twoByteFoldsAsGLib()
    {
        // The reference result: invalid bytes are replaced first, then the text is folded. Both
        // GLib calls return new buffers, so the result is copied into a string before they are
        // freed.
        auto glib = [](const std::string& text) {
            gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
            gchar* folded = g_utf8_casefold(valid, -1);
            std::string out(folded);
            g_free(folded);
            g_free(valid);
            return out;
        };
        // 0x80 to 0x7FF is exactly the range UTF-8 encodes in two bytes.
        for (unsigned cp = 0x80; cp < 0x800; ++cp) {
            // The lead byte carries the upper five bits and the second byte the lower six. For
            // example U+00D6 gives 0xC3 0x96.
            const std::string c{static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
            QCOMPARE(SearchText::Fold(c), glib(c));
            // Puts the character after ASCII, after itself, after a three-byte character and
            // before ASCII, so each change between kinds of character is crossed.
            std::string mixed = "Ab" + c;
            mixed += c;
            mixed += "\xE2\x84\xAA"; // U+212A between
            mixed += c;
            mixed += 'Z';
            QCOMPARE(SearchText::Fold(mixed), glib(mixed));
        }
        // In turn: an overlong encoding, a lead byte cut off at the end, a lead byte followed by
        // another, a lead byte with an invalid successor, and a valid character followed by an
        // encoded surrogate.
        for (const std::string bad : {"a\xC0\xAF b", "\xC3", "x\xC3\xC3", "\xDF\xFF", "\xC2\x80\xED\xA0\x80"})
            QCOMPARE(SearchText::Fold(bad), glib(bad));
    }

    void folding()
    {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QString, query);
        QFETCH(bool, found);
        TStoreFixture fx;
        QVERIFY(fx.Open());
        const FolderID inbox = fx.folders->GetInboxFolderID();
        // A second message that no row's query matches, so a search that returns too much fails as
        // well.
        const MessageID other =
            fx.Add(inbox, MakeMail("a@example.org", "b@example.org", "unrelated", "nothing here"));
        const MessageID id = fx.Add(
            inbox, MakeMail("a@example.org", "b@example.org", subject.toStdString(), body.toStdString()));
        const std::vector<MessageID> expected = found ? std::vector<MessageID>{id} : std::vector<MessageID>{};
        const std::string q = query.toStdString();
        QCOMPARE(fx.messages->FindMessagesInFolder(inbox, q), expected); // read, nothing indexed yet
        QCOMPARE(fx.store.IndexSomePending(100), std::size_t(2));
        QCOMPARE(fx.store.PendingIndexCount(), std::size_t(0));
        // With nothing pending, the same call can no longer depend on unindexed messages, and its
        // answer must not change.
        QCOMPARE(fx.messages->FindMessagesInFolder(inbox, q), expected); // through the index
        QCOMPARE(fx.messages->MessageContainsText(inbox, id, q), found);
        QVERIFY(!fx.messages->MessageContainsText(inbox, other, q));
    }

    // Half the folder indexed: the answer is the same, and the same again once all is indexed.
    void everyMatchWhileIndexingIsIncomplete()
    {
        // The needle goes into every third message, 30 of 90, so matches fall on both sides of the
        // indexed part.
        TStoreFixture fx;
        QVERIFY(fx.Open());
        const FolderID inbox = fx.folders->GetInboxFolderID();
        std::vector<MessageID> all, withNeedle;
        for (int i = 0; i < 90; ++i) {
            const bool needle = i % 3 == 0;
            const std::string body = needle ? "a haystack with a Needle in it " + std::to_string(i)
                                            : "only hay " + std::to_string(i);
            all.push_back(
                fx.Add(inbox, MakeMail("a@example.org", "b@example.org", "m" + std::to_string(i), body)));
            if (needle)
                withNeedle.push_back(all.back());
        }
        // Leaves 40 indexed and 50 pending, so each query below has to combine both sources
        // without losing or repeating a message.
        QCOMPARE(fx.store.IndexSomePending(40), std::size_t(40));
        QCOMPARE(fx.store.PendingIndexCount(), std::size_t(50));
        for (const char* q : {"needle", "NEEDL", "eedle i", "a needle in"}) {
            QCOMPARE(fx.messages->FindMessagesInFolder(inbox, q), withNeedle);
            // The walk in a list's order (newest first) meets the newest match first.
            const std::vector<MessageID> order(all.rbegin(), all.rend());
            const std::ptrdiff_t first = fx.messages->FindFirstMessage(inbox, q, order, nullptr, {});
            // The result is a position in the given order, not a message ID. The last needle is in
            // message 87, and in the reversed list of 90 it sits at 89 - 87 = 2, behind 89 and 88.
            QCOMPARE(first, std::ptrdiff_t(order.size() - 1 - 87));
        }
        // Runs until a call indexes nothing.
        while (fx.store.IndexSomePending(16)) {
        }
        QCOMPARE(fx.messages->FindMessagesInFolder(inbox, "needle"), withNeedle);
        // Matches "hay 4" and "hay 40" to "hay 49", except 42, 45 and 48: those are multiples of
        // three, whose "hay" is followed by "stack".
        QCOMPARE(
            fx.messages->FindMessagesInFolder(inbox, "hay 4"),
            (std::vector<MessageID>{all[4], all[40], all[41], all[43], all[44], all[46], all[47], all[49]}));
    }

    // A message too large to hold whole with its parse and text (a receive accepts hundreds of
    // megabytes) is never taken by the indexer, alone or in a batch; Find reads it instead.
    void largeMessageIsLeftToFind()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        const FolderID inbox = fx.folders->GetInboxFolderID();
        std::string body;
        while (body.size() < std::size_t{9} * 1024 * 1024)
            body +=
                "hay hay hay hay hay hay hay hay hay hay hay hay hay hay hay hay hay hay hay hay hay hay\r\n";
        // Placed last, so the message is only found if its body is read to the end.
        body += "a needle at the end\r\n";
        const MessageID small =
            fx.Add(inbox, MakeMail("a@example.org", "b@example.org", "small", "a needle too"));
        const MessageID large = fx.Add(inbox, MakeMail("a@example.org", "b@example.org", "large", body));
        QCOMPARE(fx.store.IndexSomePending(100), std::size_t(1));
        // Zero here doesn't mean nothing is pending, as the next check shows. A loop that drains
        // the index must stop on a zero return; waiting for PendingIndexCount to reach zero would
        // never end with such a message in the store.
        QCOMPARE(fx.store.IndexSomePending(100), std::size_t(0));
        QCOMPARE(fx.store.PendingIndexCount(), std::size_t(1));
        QCOMPARE(fx.messages->FindMessagesInFolder(inbox, "needle"), (std::vector<MessageID>{small, large}));
        QCOMPARE(fx.messages->FindMessagesInFolder(inbox, "needle at the end"),
                 std::vector<MessageID>{large});
    }

    // What the walk reads is reported, and a cancel ends it.
    void progressAndCancel()
    {
        TStoreFixture fx;
        QVERIFY(fx.Open());
        const FolderID inbox = fx.folders->GetInboxFolderID();
        std::vector<MessageID> ids;
        ids.reserve(20);
        for (int i = 0; i < 20; ++i)
            ids.push_back(
                fx.Add(inbox, MakeMail("a@example.org", "b@example.org", "s", "plain " + std::to_string(i))));
        std::size_t lastDone = 0, lastTotal = 0;
        // No message matches, so the walk visits the whole list and the last progress report must
        // show it complete.
        QCOMPARE(fx.messages->FindFirstMessage(inbox, "absent", ids, nullptr,
                                               [&](std::size_t done, std::size_t total) {
                                                   lastDone = done;
                                                   lastTotal = total;
                                               }),
                 CMessageMgr::kFindNoMatch);
        QCOMPARE(lastTotal, std::size_t(20)); // nothing indexed: every message read
        QCOMPARE(lastDone, std::size_t(20));
        // Set before the call, so the walk has to notice it even though the first message would
        // match. The result must differ from "no match", since a cancelled search has proved
        // nothing.
        std::atomic<bool> cancel{true};
        QCOMPARE(fx.messages->FindFirstMessage(inbox, "plain", ids, &cancel, {}),
                 CMessageMgr::kFindCancelled);
        // The listed messages exist and contain the text, but not in this folder, so they must not
        // be reported.
        QCOMPARE(fx.messages->FindFirstMessage(inbox + 1000, "plain", ids, nullptr, {}),
                 CMessageMgr::kFindNoMatch);
    }

    // A store from before the word index (a trigram table, everything marked indexed) is taken
    // over: its messages are found, read at first and through the new index once filled.
    void storeWithTheOldIndexIsMigrated()
    {
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString();
        MessageID old = INVALID_MESSAGE_ID;
        FolderID inbox = INVALID_FOLDER_ID;
        const std::string raw = MakeMail("s@example.org", "me@example.org", "Grüße", "from before");
        {
            // The inner scope closes the store before the database file is altered behind its
            // back.
            CMailStore store;
            QCOMPARE(store.Open(path), CMailStore::EOpenResult::Opened);
            inbox = store.Special(FK_INBOX);
            QVERIFY(store.Insert(inbox, CMailStore::FieldsFromRaw(raw), raw, old));
        }
        {
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open_v2((path + "/" + CMailStore::kFileName).c_str(), &db, SQLITE_OPEN_READWRITE,
                                     nullptr),
                     SQLITE_OK);
            QCOMPARE(SearchText::RegisterTokenizer(db), SQLITE_OK); // to drop the index made with it
            // Rebuilds the older layout: the newer index tables go, an empty trigram table takes
            // their place, and user_version tells the next Open which layout it meets.
            QCOMPARE(
                sqlite3_exec(db,
                             "DROP TABLE search_terms; DROP TABLE search; DROP INDEX messages_unindexed; "
                             "CREATE VIRTUAL TABLE search USING fts5(subject, body, tokenize = 'trigram'); "
                             "UPDATE messages SET indexed = 1; PRAGMA user_version = 4;",
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
            sqlite3_close(db);
        }
        CMailStore store;
        QCOMPARE(store.Open(path), CMailStore::EOpenResult::Opened);
        // Opening must have cleared the old indexed mark. Had it stayed, the message would be
        // skipped as already indexed although the new index doesn't hold it, and no search would
        // find it.
        QCOMPARE(store.PendingIndexCount(), std::size_t(1));
        // The subject "Grüße" and the query both fold to "grüsse", so the takeover is checked with
        // text that changes length when folded.
        QCOMPARE(store.Find(inbox, "GRÜSSE"), std::vector<MessageID>{old});
        QCOMPARE(store.IndexSomePending(10), std::size_t(1));
        QCOMPARE(store.Find(inbox, "GRÜSSE"), std::vector<MessageID>{old});
        QCOMPARE(store.Find(inbox, "BEFORE"), std::vector<MessageID>{old});
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include that follows
// is required because a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
