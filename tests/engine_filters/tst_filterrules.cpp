/*
 * Checks a collection of mail filter rules from storage through to evaluation. The stored tests
 * follow one path: open an SQLite file, copy the collection, change the copy, and hand it to
 * SaveRules of the open collection, which checks the built-in junk rules and writes the result.
 * Evaluate then runs a message through the rules in order and returns one outcome per rule that
 * took effect. Tests of matching and stopping skip the file and add rules straight to an unopened
 * collection. The database files share one temporary directory, so a test that needs a fresh file
 * must use a name of its own.
 */
#include "maileng/CFilterRules.h"
#include "maileng/CPersonList.h"

#include <QtTest>
#include <set>

// QTest::addColumn and QFETCH carry the message inside a QVariant, which needs this declaration.
// It has to stand at global scope, ahead of the first use of the type in a data table.
Q_DECLARE_METATYPE(TFilterMessage)

namespace {
// The baseline message, which tests alter one property at a time. The user's own address is in To,
// Carol has no display name, and the header text runs on past its blank line with a body line
// shaped like a header. The parsed fields and the header text are set separately, so changing one
// leaves the other as it was.
TFilterMessage Ordinary()
{
    TFilterMessage m;
    m.from = {"Ann Smith", "ann@example.com"};
    m.to = {{"Bob", "bob@example.org"}};
    m.cc = {{"", "carol@example.net"}};
    m.subject = "Quarterly Report";
    m.bodyText = "Please find the numbers below.\n";
    m.headers =
        "From: Ann Smith <ann@example.com>\r\nTo: Bob <bob@example.org>\r\nList-Id: <team.example.com>\r\n"
        "Subject: Quarterly Report\r\n\r\nnot a header: body\r\n";
    m.ownAddresses = {"bob@example.org"};
    return m;
}

// "field:comparison:text" conditions joined by '|'; type 0.
CFilterRule RuleOf(const QString& ruleText, bool all,
                   const CFilterAction& action = CFilterAction(FA_NOTHING, INVALID_FOLDER_ID, ""))
{
    CFilterRule r;
    r.SetRuleName(ruleText.toStdString());
    r.SetAllConditionsMustBeTrue(all);
    // Skipping empty parts makes "" a rule with no conditions. Without the flag, split would
    // return one empty string and p[1] below would be out of range.
    for (const QString& c : ruleText.split('|', Qt::SkipEmptyParts)) {
        const QStringList p = c.split(':');
        // "3:1:report" becomes field 3, comparison 1, text "report". Address book comparisons such
        // as "1:3:" end up with an empty text.
        r.AddCondition(CFilterCondition(FT_USER, p[0].toUInt(), p[1].toUInt(), p.value(2).toStdString()));
    }
    r.SetAction(action);
    return r;
}

// Reduces outcomes to their action codes, so that one QCOMPARE checks number and order together.
std::vector<std::uint32_t> Actions(const std::vector<TFilterOutcome>& outcomes)
{
    std::vector<std::uint32_t> out;
    out.reserve(outcomes.size());
    for (const auto& o : outcomes)
        out.push_back(o.action);
    return out;
}
} // namespace

class TestFilterRules : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::string Path(const char* name) const { return m_dir.filePath(name).toStdString(); }

    // A collection with only the user rules given (the built-in ones are disabled anyway).
    std::unique_ptr<CFilterRules> OpenWith(const char* file, const std::vector<CFilterRule>& rules)
    {
        // Open works on the file's current content, so a file reused by a later data row still
        // holds the rules of the row before. Clearing the copy and saving it resets them.
        auto rs = std::make_unique<CFilterRules>();
        if (!rs->Open(Path(file)))
            return nullptr;
        CFilterRules edit(*rs);
        edit.ClearRules(); // the built-in rules come back by themselves, disabled
        for (const auto& r : rules)
            edit.AddRule(r);
        // A null result stands for a failed open or save. Callers have to test it, because QVERIFY
        // cannot be used in a function that returns a value.
        if (!rs->SaveRules(edit))
            return nullptr;
        return rs;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void storesRulesInOrderWithBuiltInsFirst()
    {
        const std::string path = Path("order.sqlite");
        // Differs from the defaults in stop flag, state, action and folder, so that a field
        // dropped on the way to the database shows up in the comparison after reopening.
        CFilterRule work = RuleOf("3:1:invoice", false, CFilterAction(FA_COPY, 12, ""));
        work.SetStopIfActionTaken(false);
        work.SetState(FRS_DISABLED);
        const CFilterRule fwd =
            RuleOf("1:3:|2:2:boss", true, CFilterAction(FA_FORWARD, INVALID_FOLDER_ID, "a@x.org; b@y.org"));
        {
            CFilterRules rules;
            QVERIFY(rules.Open(path));
            QCOMPARE(rules.GetRules().size(), std::size_t(2));
            for (const auto& r : rules.GetRules()) {
                QVERIFY(r->IsJunkRule());
                QCOMPARE(r->GetState(), std::uint32_t(FRS_DISABLED));
                QVERIFY(!r->MayBeEdited());
                QVERIFY(!r->MayBeDeleted());
            }
            QCOMPARE(rules.GetRules()[0]->GetConditions()[0].GetType(), std::uint32_t(FT_STANDARD_JUNK));
            QCOMPARE(rules.GetRules()[1]->GetConditions()[0].GetType(), std::uint32_t(FT_AGGRESSIVE_JUNK));

            // The editor's way: a copy, cleared and refilled in row order, then saved.
            CFilterRules edit(rules);
            // Holds the rules by value, because ClearRules empties the collection they are read
            // from.
            std::vector<CFilterRule> rows;
            for (const auto& r : edit.GetRules())
                rows.push_back(*r);
            // The order becomes standard junk, work, aggressive junk, fwd. A built-in rule may
            // thus stand below a user rule, and saving must keep it there.
            rows.insert(rows.begin() + 1, work);
            rows.push_back(fwd);
            edit.ClearRules();
            for (const auto& r : rows)
                edit.AddRule(r);
            // Index 1 is the work rule. Changing it before the save must reach the stored rules,
            // while the second change after the save must not: SaveRules takes its own copies and
            // shares no rule objects with the edited collection.
            edit.GetRules()[1]->SetRuleName("changed in the copy only after this");
            QVERIFY(rules.SaveRules(edit));
            edit.GetRules()[1]->SetRuleName("too late");
            QCOMPARE(rules.GetRules()[1]->GetRuleName(), std::string("changed in the copy only after this"));
            QVERIFY(!edit.Save()); // a copy has no database
        }
        CFilterRules reopened;
        QVERIFY(reopened.Open(path));
        const auto& rs = reopened.GetRules();
        QCOMPARE(rs.size(), std::size_t(4));
        QCOMPARE(rs[0]->GetConditions()[0].GetType(), std::uint32_t(FT_STANDARD_JUNK));
        // Brings the local rule in line with the rename made in the copy, since the comparison
        // below covers the name as well.
        work.SetRuleName("changed in the copy only after this");
        QVERIFY(*rs[1] == work);
        QVERIFY(rs[2]->IsJunkRule());
        QVERIFY(*rs[3] == fwd);
        QVERIFY(rs[3]->MayBeEdited() && rs[3]->MayBeDeleted());

        std::vector<std::uint32_t> fields;
        // GetNextCondition returns the condition at pos and moves pos on. The loop ends when pos
        // tests false after the last one.
        for (auto pos = rs[3]->GetFirstConditionPosition(); pos;)
            fields.push_back(rs[3]->GetNextCondition(pos).GetField());
        QCOMPARE(fields, (std::vector<std::uint32_t>{FF_FROM, FF_TO_OR_CC}));
    }

    void builtInRulesOnlyChangeStateAndPlace()
    {
        CFilterRules rules;
        QVERIFY(rules.Open(Path("builtin.sqlite")));
        CFilterRules edit(rules);
        // A value copy, so it survives ClearRules. Of the three changes that follow, saving may
        // accept the state and must discard the name and the action.
        CFilterRule tampered = *edit.GetRules()[0];
        tampered.SetState(FRS_ENABLED);
        tampered.SetRuleName("mine now");
        tampered.SetAction(CFilterAction(FA_DELETE, INVALID_FOLDER_ID, ""));
        edit.ClearRules();
        edit.AddRule(RuleOf("3:1:x", true));
        // The copy now holds the user rule and the standard rule twice, and lacks the aggressive
        // one. Saving must come out at three rules: aggressive, user, standard.
        edit.AddRule(tampered);
        edit.AddRule(tampered); // a duplicate goes
        QVERIFY(rules.SaveRules(edit));

        const auto& rs = rules.GetRules();
        QCOMPARE(rs.size(), std::size_t(3));
        QCOMPARE(rs[0]->GetConditions()[0].GetType(),
                 std::uint32_t(FT_AGGRESSIVE_JUNK)); // put back at the top
        QCOMPARE(rs[0]->GetState(), std::uint32_t(FRS_DISABLED));
        QCOMPARE(rs[1]->GetRuleName(), std::string("3:1:x"));
        // Built from the factory definition with the state alone changed, so equality proves that
        // name and action were restored.
        CFilterRule expected = CFilterRules::MakeStandardJunkRule();
        expected.SetState(FRS_ENABLED);
        QVERIFY(*rs[2] == expected);

        // The editor's helpers refuse what the rules do not allow.
        CFilterRules again(rules);
        // Valid indexes here are 0 to 2. The calls cover a rule that may not be deleted, then an
        // index one past the end for deleting and for moving.
        QVERIFY(!again.DeleteRule(0)); // built-in
        QVERIFY(!again.DeleteRule(3));
        QVERIFY(!again.MoveRule(0, 3));
        // Moving the standard rule from 2 to 0 gives standard, aggressive, user. Index 2 is then
        // the user rule, which may be deleted, unlike the rule that stood there before.
        QVERIFY(again.MoveRule(2, 0));
        QVERIFY(again.DeleteRule(2));
        QCOMPARE(again.GetRules().size(), std::size_t(2));
        QCOMPARE(again.GetRules()[0]->GetConditions()[0].GetType(), std::uint32_t(FT_STANDARD_JUNK));
        QCOMPARE(again.GetRules()[1]->GetConditions()[0].GetType(), std::uint32_t(FT_AGGRESSIVE_JUNK));
    }

    // Qt Test pairs this table with conditions() by name and runs that slot once per row. The
    // columns are the RuleOf text, whether all conditions must be true, and whether the rule
    // should match Ordinary().
    void conditions_data()
    {
        QTest::addColumn<QString>("conditions");
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("holds");
        QTest::newRow("From has the name") << "1:1:SMITH" << true << true;
        QTest::newRow("From has the address") << "1:1:ann@example" << true << true;
        QTest::newRow("From lacks a recipient") << "1:1:bob" << true << false;
        QTest::newRow("From NOT, absent") << "1:2:bob" << true << true;
        QTest::newRow("From NOT, present") << "1:2:ann" << true << false;
        QTest::newRow("To or Cc finds Cc") << "2:1:carol@" << true << true;
        // The text spans name and address, so recipients must be searched in their "Name
        // <address>" form. As it is found, the negated comparison fails.
        QTest::newRow("To or Cc NOT, present") << "2:2:Bob <bob" << true << false;
        QTest::newRow("Subject") << "3:1:report" << true << true;
        QTest::newRow("body is not the subject") << "4:1:quarterly" << true << false;
        QTest::newRow("body") << "4:1:NUMBERS" << true << true;
        QTest::newRow("headers") << "5:1:list-id: <team" << true << true;
        QTest::newRow("From in address book") << "1:3:" << true << true;
        QTest::newRow("From not in address book") << "1:4:" << true << false;
        // The book holds Ann alone. Bob and Carol are both absent, so "not in book" holds for the
        // recipients and "in book" in the next row does not.
        QTest::newRow("To or Cc has one not in book") << "2:4:" << true << true;
        QTest::newRow("To or Cc has one in book") << "2:3:" << true << false;
        // A comparison or field number the engine does not know makes the condition false. The
        // rule then does not fire, even though "report" is in the subject.
        QTest::newRow("unknown comparison") << "3:9:report" << true << false;
        QTest::newRow("unknown field") << "9:1:report" << true << false;
        QTest::newRow("all, one fails") << "3:1:report|4:1:absent" << true << false;
        QTest::newRow("any, one holds") << "3:1:report|4:1:absent" << false << true;
        QTest::newRow("any, none holds") << "3:1:absent|4:1:absent" << false << false;
        // With nothing to fail, a rule that needs all its conditions applies to any message. Later
        // tests use this as a catch-all.
        QTest::newRow("no conditions") << "" << true << true;
    }
    void conditions()
    {
        QFETCH(QString, conditions);
        QFETCH(bool, all);
        QFETCH(bool, holds);
        CPersonList book(PLK_ADDRESS_BOOK);
        QVERIFY(book.Open(Path("book.sqlite")));
        PersonID id;
        // The upper-case address must match the sender's lower-case one. The book file is shared
        // by all rows, so from the second row on Ann is already there and the call must still
        // succeed.
        QVERIFY(book.AddPersonIfNew("Ann", "ANN@example.com", id));
        CFilterRules rules;
        rules.SetAddressBook(&book);
        // Added directly, without a database. RuleOf's default action does nothing, yet a matching
        // rule still yields an outcome, which is what gets counted.
        rules.AddRule(RuleOf(conditions, all));
        const auto outcomes = rules.Evaluate(Ordinary());
        QCOMPARE(outcomes.size(), std::size_t(holds ? 1 : 0));
    }

    void stopAndActionsInRuleOrder()
    {
        CFilterRules rules;
        CFilterRule copy = RuleOf("3:1:report", true, CFilterAction(FA_COPY, 10, ""));
        copy.SetStopIfActionTaken(false);
        CFilterRule off = RuleOf("", true, CFilterAction(FA_DELETE, INVALID_FOLDER_ID, ""));
        // A disabled catch-all delete. Were its state ignored, it would end evaluation right after
        // the copy.
        off.SetState(FRS_DISABLED);
        CFilterRule forward = RuleOf("", true, CFilterAction(FA_FORWARD, INVALID_FOLDER_ID, "x@example.com"));
        forward.SetStopIfActionTaken(false);
        const CFilterRule reply =
            RuleOf("", true, CFilterAction(FA_REPLY, INVALID_FOLDER_ID, "/tmp/away.txt"));
        // Stands behind the reply, which keeps the default stop flag. If it appears in the
        // outcomes, the stop was not honoured.
        const CFilterRule never = RuleOf("", true, CFilterAction(FA_DELETE, INVALID_FOLDER_ID, ""));
        // A list of pointers avoids copying the rules, and its order is the order of evaluation.
        for (const CFilterRule* r :
             std::initializer_list<const CFilterRule*>{&copy, &off, &forward, &reply, &never})
            rules.AddRule(*r);
        auto out = rules.Evaluate(Ordinary());
        QCOMPARE(Actions(out), (std::vector<std::uint32_t>{FA_COPY, FA_FORWARD, FA_REPLY}));
        QCOMPARE(out[0].folderId, 10u);
        QCOMPARE(out[1].text, std::string("x@example.com"));
        QCOMPARE(out[2].text, std::string("/tmp/away.txt"));
        // The index counts positions in the collection, disabled rules included: copy 0, off 1,
        // forward 2, reply 3. The outcome itself is at position 2.
        QCOMPARE(out[2].ruleIndex, std::size_t(3));
        QVERIFY(!out[1].stop);
        QVERIFY(out[2].stop);

        // A move or delete ends evaluation even when its stop flag is off.
        for (std::uint32_t final : {std::uint32_t(FA_MOVE), std::uint32_t(FA_DELETE)}) {
            CFilterRules two;
            CFilterRule first =
                RuleOf("", true, CFilterAction(final, final == FA_MOVE ? 11 : INVALID_FOLDER_ID, ""));
            first.SetStopIfActionTaken(false);
            two.AddRule(first);
            // The copy rule matches the same message, so a second outcome would appear if the
            // first rule let evaluation go on.
            two.AddRule(copy);
            out = two.Evaluate(Ordinary());
            QCOMPARE(Actions(out), std::vector<std::uint32_t>{final});
            QVERIFY(out[0].stop);
        }
    }

    void ruleWithMissingFolderNeedsOne()
    {
        std::set<FolderID> folders = {10, 11};
        const std::string path = Path("folders.sqlite");
        // Captures the set by reference, so erasing or inserting a folder below changes the answer
        // at once, without setting the function again.
        auto exists = [&folders](FolderID f) { return folders.count(f) > 0; };
        {
            CFilterRules rules;
            rules.SetFolderExists(exists);
            QVERIFY(rules.Open(path));
            CFilterRules edit(rules);
            // The opened collection already holds the two built-in rules, so this rule lands at
            // index 2 and the copy rule at 3.
            edit.AddRule(RuleOf("3:1:report", true, CFilterAction(FA_MOVE, 10, "")));
            CFilterRule copy = RuleOf("3:1:report", true, CFilterAction(FA_COPY, 11, ""));
            copy.SetStopIfActionTaken(false);
            edit.AddRule(copy);
            edit.GetRules()[3]->SetStopIfActionTaken(false);
            // The copy must come first, as a move ends evaluation and would hide it. From here on
            // index 2 is the copy to folder 11 and index 3 the move to folder 10.
            std::swap(edit.GetRules()[2], edit.GetRules()[3]); // copy first, then move
            QVERIFY(rules.SaveRules(edit));
            QCOMPARE(Actions(rules.Evaluate(Ordinary())), (std::vector<std::uint32_t>{FA_COPY, FA_MOVE}));

            folders.erase(10);
            // Not yet brought up to date: evaluation already leaves the rule out.
            QCOMPARE(Actions(rules.Evaluate(Ordinary())), std::vector<std::uint32_t>{FA_COPY});
            // Copying the collection applies the folder test to the copy, before
            // UpdateFolderStates has been called on the original.
            QCOMPARE(CFilterRules(rules).GetRules()[3]->GetState(),
                     std::uint32_t(FRS_NEEDS_FOLDER)); // the editor sees it
            // Sets the state in the live collection and stores it, as the reopened collection
            // below shows.
            QVERIFY(rules.UpdateFolderStates());
            QCOMPARE(rules.GetRules()[3]->GetState(), std::uint32_t(FRS_NEEDS_FOLDER));
            QCOMPARE(rules.GetRules()[2]->GetState(), std::uint32_t(FRS_ENABLED));
        }
        // The copy rule's target goes while no collection is watching, so the file still has that
        // rule as enabled.
        folders.erase(11);
        CFilterRules reopened; // without a folder test: the state 2 was saved
        QVERIFY(reopened.Open(path));
        QCOMPARE(reopened.GetRules()[3]->GetState(), std::uint32_t(FRS_NEEDS_FOLDER));
        QCOMPARE(reopened.GetRules()[2]->GetState(), std::uint32_t(FRS_ENABLED));
        CFilterRules withTest;
        // Must be set before Open, because the check for missing folders is part of opening.
        withTest.SetFolderExists(exists);
        QVERIFY(withTest.Open(path)); // opening finds the copy target gone too
        QCOMPARE(withTest.GetRules()[2]->GetState(), std::uint32_t(FRS_NEEDS_FOLDER));
        QVERIFY(withTest.Evaluate(Ordinary()).empty());

        // The wizard's way back: a new folder chosen, state 1 again.
        folders.insert(12);
        CFilterRules edit(withTest);
        // A new folder alone is not enough: the state has to be set back to enabled too. The move
        // rule at index 3 still lacks its folder, so just the copy comes out.
        edit.GetRules()[2]->SetAction(CFilterAction(FA_COPY, 12, ""));
        edit.GetRules()[2]->SetState(FRS_ENABLED);
        QVERIFY(withTest.SaveRules(edit));
        QCOMPARE(Actions(withTest.Evaluate(Ordinary())), std::vector<std::uint32_t>{FA_COPY});
    }

    void junkTests_data()
    {
        QTest::addColumn<TFilterMessage>("msg");
        QTest::addColumn<bool>("standard");
        QTest::addColumn<bool>("aggressive");

        QTest::newRow("ordinary mail") << Ordinary() << false << false;

        // Unknown sender, shouting subject and stock phrases together, enough for the standard
        // rule as well as the aggressive one.
        TFilterMessage spam;
        spam.from = {"", "promo@deals.example"};
        spam.subject = "WIN A FREE CRUISE TODAY!!!";
        spam.bodyText = "Dear friend, you have won. Click here and act now.";
        QTest::newRow("obvious junk") << spam << true << true;

        // The same content with a sender that junkTests() puts in the address book. A known sender
        // outweighs the content under both rules.
        TFilterMessage known = spam;
        known.from.address = "friend@example.com";
        QTest::newRow("junk-like mail from the address book") << known << false << false;

        // Bulk mail that the aggressive rule alone catches. The user's address is in neither To
        // nor Cc, and the List-Unsubscribe value is folded onto a second line.
        TFilterMessage news = Ordinary();
        news.to = {{"", "list@lists.example.com"}};
        news.cc.clear();
        news.subject = "Our monthly news";
        news.htmlBody = true;
        news.headers = "Precedence: bulk\r\nList-Unsubscribe:\r\n <mailto:leave@lists.example.com>\r\n";
        QTest::newRow("newsletter") << news << false << true;

        // The "Yes" stands on a continuation line, so the header has to be unfolded before its
        // value is read.
        TFilterMessage flagged = Ordinary();
        flagged.headers = "X-Spam-Status:\r\n\tYes, score=9.1\r\n";
        QTest::newRow("marked by a server filter") << flagged << true << true;

        TFilterMessage noSender = Ordinary();
        noSender.from = {"Lottery Office", ""};
        QTest::newRow("no sender address") << noSender << false << true;
        // A missing sender address is enough for the aggressive rule only. The capitals added here
        // tip the standard rule too.
        noSender.subject = "LOTTERY NOTIFICATION";
        QTest::newRow("no sender, shouting") << noSender << true << true;
    }
    void junkTests()
    {
        QFETCH(TFilterMessage, msg);
        QFETCH(bool, standard);
        QFETCH(bool, aggressive);
        CPersonList book(PLK_ADDRESS_BOOK);
        QVERIFY(book.Open(Path("junkbook.sqlite")));
        PersonID id;
        QVERIFY(book.AddPersonIfNew("Friend", "friend@example.com", id));

        for (const bool useAggressive : {false, true}) {
            auto rules = OpenWith(useAggressive ? "junk-a.sqlite" : "junk-s.sqlite", {});
            QVERIFY(rules);
            rules->SetAddressBook(&book);
            rules->SetJunkFolderID(6);
            CFilterRules edit(*rules);
            // After OpenWith the standard rule is at 0 and the aggressive one at 1. Enabling just
            // one tests each on its own.
            edit.GetRules()[useAggressive ? 1 : 0]->SetState(FRS_ENABLED);
            edit.AddRule(RuleOf("", true)); // would match everything: must not be reached on a hit
            QVERIFY(rules->SaveRules(edit));
            const auto out = rules->Evaluate(msg);
            const bool expectJunk = useAggressive ? aggressive : standard;
            // Holds for clean mail too, since the catch-all added above then gives the first
            // outcome, with its junk flag off.
            QVERIFY(!out.empty());
            QCOMPARE(out[0].junk, expectJunk);
            if (expectJunk) {
                QCOMPARE(out.size(), std::size_t(1));
                QCOMPARE(out[0].action, std::uint32_t(FA_MOVE));
                QCOMPARE(out[0].folderId, 6u);
                QVERIFY(out[0].stop);
            }
            rules->Close();
        }
    }

    void refusesOtherFiles()
    {
        CPersonList book(PLK_ADDRESS_BOOK);
        QVERIFY(book.Open(Path("people.sqlite")));
        // Closed first, so that the refusal below is about what the file contains and not about
        // another open connection.
        book.Close();
        CFilterRules rules;
        QVERIFY(!rules.Open(Path("people.sqlite")));
        QVERIFY(!rules.IsOpen());
        QVERIFY(rules.GetRules().empty());
        // After a failed Open the object has no database: saving and compacting report failure,
        // and the rule list stays empty.
        QVERIFY(!rules.SaveRules(CFilterRules()));
        QVERIFY(!rules.Compact());
        CPersonList other(PLK_ADDRESS_BOOK);
        // The same object can open a proper file after the refusal.
        QVERIFY(rules.Open(Path("rules.sqlite")));
        QVERIFY(rules.Compact());
        rules.Close();
        // The check works in the other direction as well: a person list must not accept a rules
        // database.
        QVERIFY(!other.Open(Path("rules.sqlite")));
    }
};

// Nothing here needs a window, so a core application will do. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFilterRules)
#include "tst_filterrules.moc"
