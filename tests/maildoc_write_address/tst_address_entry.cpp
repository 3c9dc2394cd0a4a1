// The write window's address rows: completion while typing, tidying, entries that stand as one
// character, and resolution against the address book with its dialogs.

#include "WriteTestUtil.h"
#include "maildoc/frames/AddressResolution.h"
#include "maildoc/frames/CAddressRichEditCtrl.h"
#include "maildoc/frames/CMultipleMatchesFoundDlg.h"
#include "maildoc/frames/CSuggestionsDlg.h"
#include "suite/CStringTable.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <map>

using namespace WriteTest;

namespace {
// The text with [entries], {selection} or | for the caret.
QString describe(const CAddressRichEditCtrl& c)
{
    const QString text = c.toPlainText();
    const QTextCursor cursor = c.textCursor();
    // Each key is a position times four plus a rank, so marks at the same place sort as ], }, { or
    // caret, [. With the entry 0..9 selected the keys are 2, 3, 36 and 37, which gives {[Ann
    // Other]}. A caret right after that entry has key 38 and lands outside the bracket.
    std::multimap<int, QString> marks; // inserted in order at each position
    for (const TMarkedRange& r : c.Ranges())
        marks.insert({r.end * 4 + 0, QStringLiteral("]")});
    // A selection is drawn with or without focus, but a bare caret only with it. Tests that want
    // text without a caret clear the focus first.
    if (cursor.hasSelection()) {
        marks.insert({cursor.selectionEnd() * 4 + 1, QStringLiteral("}")});
        marks.insert({cursor.selectionStart() * 4 + 2, QStringLiteral("{")});
    } else if (c.hasFocus()) {
        marks.insert({cursor.position() * 4 + 2, QStringLiteral("|")});
    }
    for (const TMarkedRange& r : c.Ranges())
        marks.insert({r.start * 4 + 3, QStringLiteral("[")});
    QString out;
    int at = 0;
    for (const auto& [key, mark] : marks) {
        // Key divided by four gives back the position. Keys come out ascending, so the length is
        // never negative, and a second mark at the same position adds no text before it.
        out += text.mid(at, key / 4 - at) + mark;
        at = key / 4;
    }
    return out + text.mid(at);
}

void fill(CAddressRichEditCtrl& c, const QStringList& adds)
{
    for (const QString& a : adds) {
        // "A:name|address" adds a finished entry and needs the bar, because parts[1] is read
        // unchecked. Anything else loses its first two characters and is added as text, so the
        // "T:" prefix has to be there.
        if (a.startsWith("A:")) {
            const QStringList parts = a.mid(2).split('|');
            c.AddAddress(parts[0], parts[1]);
        } else {
            c.AddText(a.mid(2));
        }
    }
}

// Keys: "<BS>", "<DEL>", "<L>", "<R>", "<SL>", "<SR>", "<RET>", "<CX>", "<CV>", "<CZ>", "<CY>", "<HOME>",
// "<END>",
// "<ESC>", "<RAW:text>" (a key press carrying that text, control characters too).
// anything else is typed.
void press(CAddressRichEditCtrl& c, const QStringList& keys)
{
    static const std::map<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> special = {
        {"<BS>", {Qt::Key_Backspace, Qt::NoModifier}}, {"<DEL>", {Qt::Key_Delete, Qt::NoModifier}},
        {"<L>", {Qt::Key_Left, Qt::NoModifier}},       {"<R>", {Qt::Key_Right, Qt::NoModifier}},
        {"<SL>", {Qt::Key_Left, Qt::ShiftModifier}},   {"<SR>", {Qt::Key_Right, Qt::ShiftModifier}},
        {"<RET>", {Qt::Key_Return, Qt::NoModifier}},   {"<CX>", {Qt::Key_X, Qt::ControlModifier}},
        {"<CV>", {Qt::Key_V, Qt::ControlModifier}},    {"<CZ>", {Qt::Key_Z, Qt::ControlModifier}},
        {"<HOME>", {Qt::Key_Home, Qt::NoModifier}},    {"<END>", {Qt::Key_End, Qt::NoModifier}},
        {"<ESC>", {Qt::Key_Escape, Qt::NoModifier}},   {"<CY>", {Qt::Key_Y, Qt::ControlModifier}},
    };
    for (const QString& k : keys) {
        if (k.startsWith("<RAW:")) {
            // The prefix "<RAW:" is five characters and the closing bracket one, hence size minus
            // six: "<RAW:abc>" has nine and leaves "abc". Each character goes out as its own key
            // press with key code 0, so the control can judge it only by its text.
            for (QChar ch : k.mid(5, k.size() - 6)) {
                QKeyEvent ev(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(&c, &ev);
            }
        } else if (auto it = special.find(k); it != special.end())
            QTest::keyClick(&c, it->second.first, it->second.second);
        else
            QTest::keyClicks(&c, k);
    }
}

void select(CAddressRichEditCtrl& c, int from, int to)
{
    // The first setPosition moves the anchor along, the second leaves it behind. Equal values give
    // a plain caret, and from may lie after to for a backward selection.
    QTextCursor cursor = c.textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    c.setTextCursor(cursor);
}

QString describeList(const std::vector<TAddress>& list)
{
    QStringList parts;
    for (const TAddress& a : list)
        parts << QString::fromStdString(a.name) + "<" + QString::fromStdString(a.address) + ">";
    return parts.join(", ");
}

// Queues the scripted answers: "AV:row", "AV:-" (OK without a choice), "AV:cancel", likewise
// "NNF:row" / "NNF:add" / "NNF:-" / "NNF:cancel", "EP:name|address", "EP:cancel", "MB:yes|no|ok".
void queue(const QStringList& script)
{
    for (const QString& s : script) {
        // The argument is all that follows the first colon, so it may hold colons itself.
        const QString kind = s.section(':', 0, 0), arg = s.section(':', 1);
        if (kind == "MB") {
            MessageBoxScript::Push(arg == "yes" ? IDYES : arg == "no" ? IDNO : IDOK);
            continue;
        }
        // AV and NNF take their names from the dialogs' own constants. Any other kind except MB,
        // which was dealt with above, counts as the person dialog.
        const QString name = kind == "AV"    ? CMultipleMatchesFoundDlg::kScriptName
                             : kind == "NNF" ? CSuggestionsDlg::kScriptName
                                             : QStringLiteral("EditPerson");
        // The special words are tested before the kind, so "cancel", "-" and "add" mean the same
        // for each dialog. Only what is left is read as a name and address for EP, or as a row
        // number.
        if (arg == "cancel")
            DialogScript::Push(name, IDCANCEL);
        else if (arg == "-")
            DialogScript::Push(name, IDOK);
        else if (arg == "add")
            DialogScript::Push(name, int(CSuggestionsDlg::IDC_ADD_NEW));
        else if (kind == "EP")
            DialogScript::Push(name, IDOK,
                               {{"name", arg.section('|', 0, 0)}, {"address", arg.section('|', 1)}});
        else
            DialogScript::Push(name, IDOK, {{"row", arg.toInt()}});
    }
}

// What was asked, in a fixed order: the dialogs by script name, then the questions by text id.
QString asked(const std::map<QString, int>& before)
{
    // The result does not follow the order of events: dialogs come first, although the question
    // 7677 is put before the person dialog opens. That case therefore reads "EditPerson 7677".
    // Only asks beyond the counts in before are listed, once for each time.
    QStringList out;
    for (const char* d : {"AddressVerification", "NameNotFound", "EditPerson"})
        for (int i = before.at(d); i < DialogScript::TimesAsked(d); ++i)
            out << d;
    // A text with %s is recognised by what follows the placeholder, since the inserted name
    // varies. A question that fits none of the three ids leaves no trace in the result.
    for (const QString& t : askedTexts())
        for (std::uint32_t id : {7676u, 7677u, 7679u})
            if (const QString known = CStringTable::Load(id);
                t == known || (known.contains("%s") && t.endsWith(known.section("%s", 1))))
                out << QString::number(id);
    return out.join(' ');
}

// Take this before the step under test and hand it to asked(). Both functions must list the same
// dialog names, because asked() looks them up with at(), which throws for a missing one.
std::map<QString, int> timesAsked()
{
    std::map<QString, int> m;
    for (const char* d : {"AddressVerification", "NameNotFound", "EditPerson"})
        m[d] = DialogScript::TimesAsked(d);
    return m;
}
} // namespace

// The address book and the window are set up once and shared by all tests, while the control is
// made anew for each case. People added by one test are still in the book for the later ones, so
// new names must not upset the matches other rows rely on.
class TestAddressEntry : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    // A widget can only be constructed once the application object exists. QTEST_MAIN creates that
    // before the test object, so a plain member works here.
    QWidget m_window;
    CAddressRichEditCtrl* m_ctrl = nullptr;

    // Deletes the previous control, so a reference from an earlier call is dead afterwards. Only
    // one control exists at a time and nothing typed or marked carries over.
    CAddressRichEditCtrl& freshControl()
    {
        delete m_ctrl;
        m_ctrl = new CAddressRichEditCtrl(&m_window);
        // The third mode decides whether Tidy turns plain addresses into entries. It is off here,
        // and the tidying test sets it again for each row.
        m_ctrl->SetModes(true, true, false, false);
        m_ctrl->setGeometry(0, 0, 400, 24);
        m_ctrl->show();
        // The caret mark in describe() depends on this focus.
        m_ctrl->setFocus();
        return *m_ctrl;
    }

private slots:
    void initTestCase()
    {
        m_host = std::make_unique<TestHost>();
        QVERIFY(startComponent(QStringLiteral("address-entry")));
        for (const auto& [name, address] :
             std::vector<std::pair<std::string, std::string>>{{"Ann Other", "ann@other.org"},
                                                              {"Annabel Lee", "annabel@lee.org"},
                                                              {"Bob Builder", "bob@build.org"},
                                                              {"Joan Doe", "joan@doe.org"},
                                                              {"John Smith", "john@smith.org"},
                                                              {"John Smith", "js2@smith.org"},
                                                              {"Peter Miller", "peter@miller.org"}})
            QVERIFY(addPerson(name, address) != INVALID_PERSON_ID);
        m_window.resize(420, 60);
        m_window.show();
        // Focus and key events need a window that is really on screen, so the tests wait for it
        // here.
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }
    void cleanupTestCase()
    {
        // As a child of m_window the control would otherwise live until the test object is
        // destroyed, which is after the component has been shut down.
        delete m_ctrl;
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
    }
    // Runs before each data row too, so neither an unused answer nor a recorded question reaches
    // the next case.
    void init() { resetScripts(); }

    void completionWhileTyping_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("pending");
        // The typed letters keep their case and the offered rest is selected, which is why the
        // next key replaces it. Pending is true only while such an offer stands.
        QTest::newRow("first of two by id") << QStringList{"an"} << "an{n Other}" << true;
        QTest::newRow("the letters typed decide") << QStringList{"anna"} << "anna{bel Lee}" << true;
        QTest::newRow("nothing starts so") << QStringList{"annx"} << "annx|" << false;
        // Accepting puts the name as the book spells it and adds "; ". It is still plain text
        // without brackets; only tidying or resolving makes it an entry.
        QTest::newRow("a separator accepts") << QStringList{"ann;"} << "ann Other; |" << false;
        QTest::newRow("enter accepts") << QStringList{"ann", "<RET>"} << "ann Other; |" << false;
        QTest::newRow("enter alone types nothing") << QStringList{"x", "<RET>"} << "x|" << false;
        QTest::newRow("after a separator")
            << QStringList{"bob@build.org; jo"} << "bob@build.org; jo{an Doe}" << true;
        QTest::newRow("leading blanks") << QStringList{"  pe"} << "  pe{ter Miller}" << true;
        // After "ann" the field shows "ann{ Other}". The next "a" overwrites the selected part,
        // and "anna" now fits Annabel Lee alone.
        QTest::newRow("typing on replaces the offer") << QStringList{"ann", "a"} << "anna{bel Lee}" << true;
        // "an" would get an offer in an empty field. Here "bobx" follows the caret, and an offer
        // would run into it.
        QTest::newRow("not before other text") << QStringList{"bobx", "<HOME>", "an"} << "an|bobx" << false;
        // The backspace removes the selected offer only, so all three typed letters stay.
        QTest::newRow("backspace drops the offer") << QStringList{"ann", "<BS>"} << "ann|" << false;
    }
    void completionWhileTyping()
    {
        QFETCH(QStringList, keys);
        CAddressRichEditCtrl& c = freshControl();
        press(c, keys);
        QTEST(describe(c), "shown");
        QTEST(c.IsCompletionPending(), "pending");
        // What the completion adds is typed text, not bold.
        QTextCursor probe(c.document());
        // charFormat() describes the character before the cursor, so the end position tests the
        // last one, which belongs to the completion wherever one was made.
        probe.setPosition(static_cast<int>(c.toPlainText().size()));
        QVERIFY(probe.charFormat().fontWeight() != int(QFont::Bold));
    }

    void completionNeverOffersPeopleBeyondId1000()
    {
        // Ids are never reused: fill the book up past 1000, then delete all but the last.
        PersonID last = INVALID_PERSON_ID;
        // INVALID_PERSON_ID is tested separately because it is the starting value and has to let
        // the loop begin, whatever its number is.
        while (last == INVALID_PERSON_ID || last <= AddressResolution::kMaxCompletionId)
            last = addPerson("Zelda Late", "zelda@late.org");
        // One Zelda Late must remain alone: with two of the same name Tidy would find the text
        // ambiguous and leave it as typed, as it does for "john".
        for (const CPerson& p : GetAddressBook()->GetPersons())
            if (p.GetDisplayName() == "Zelda Late" && p.GetPersonID() != last)
                QVERIFY(GetAddressBook()->DeletePerson(p.GetPersonID()));
        CAddressRichEditCtrl& c = freshControl();
        press(c, {"zel"});
        // The name is unique and starts with the typed letters, so only her id above
        // kMaxCompletionId can keep the offer away.
        QCOMPARE(describe(c), QStringLiteral("zel|"));
        // Tidying looks at everyone, so the name still becomes her entry.
        c.Tidy();
        QCOMPARE(describe(c), QStringLiteral("[Zelda Late]|"));
    }

    void tidying_data()
    {
        QTest::addColumn<QStringList>("adds");
        QTest::addColumn<bool>("plainAddressesResolve");
        QTest::addColumn<QString>("tidied");
        QTest::newRow("comma between addresses")
            << QStringList{"T:a@x.org,b@y.org"} << false << "a@x.org; b@y.org";
        // Empty pieces vanish and no separator is left at the end: of the three commas and
        // semicolons only the one between the two addresses survives, as "; ".
        QTest::newRow("stray separators and blanks")
            << QStringList{"T:  a@x.org , ,b@y.org ;  "} << false << "a@x.org; b@y.org";
        QTest::newRow("blanks inside a name") << QStringList{"T:Some    Body"} << false << "Some Body";
        // A blank separates only when all the pieces around it are addresses. The next row has a
        // word among them and stays whole, since blanks also belong to names.
        QTest::newRow("a blank between two addresses")
            << QStringList{"T:carol@example.org dave@example.net  erin@example.com"} << false
            << "carol@example.org; dave@example.net; erin@example.com";
        QTest::newRow("an address and a word stay one piece")
            << QStringList{"T:carol@example.org dave"} << false << "carol@example.org dave";
        // One person whose name starts with the text is enough, whatever the case. "john" fits two
        // people and is left for the user to settle.
        QTest::newRow("the start of one name") << QStringList{"T:ann o"} << false << "[Ann Other]";
        QTest::newRow("other letter case") << QStringList{"T:BOB builder"} << false << "[Bob Builder]";
        QTest::newRow("the start of two names") << QStringList{"T:john"} << false << "john";
        // Zed is not in the book, yet stays an entry: tidying works on the text between entries
        // and does not look existing ones up again.
        QTest::newRow("entries keep their place") << QStringList{"A:Zed|zed@z.org", "T:peter,,a@x.org"}
                                                  << false << "[Zed]; [Peter Miller]; a@x.org";
        // With this mode on, an address becomes an entry without being in the book. A name that is
        // not found stays text in either mode.
        QTest::newRow("read rows make addresses entries")
            << QStringList{"T:a@x.org; Some One"} << true << "[a@x.org]; Some One";
    }
    void tidying()
    {
        QFETCH(QStringList, adds);
        QFETCH(bool, plainAddressesResolve);
        CAddressRichEditCtrl& c = freshControl();
        c.SetModes(true, true, plainAddressesResolve, false);
        fill(c, adds);
        // Keeps the caret out of the result. Leaving the field can tidy it as well, so the call
        // below must also leave text that is already tidy unchanged.
        c.clearFocus();
        c.Tidy();
        QTEST(describe(c), "tidied");
        for (const TMarkedRange& r : c.Ranges()) {
            QTextCursor probe(c.document());
            // One past the start, because charFormat() looks at the character before the cursor;
            // at r.start it would see the separator in front of a later entry.
            probe.setPosition(r.start + 1);
            QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Bold));
        }
    }

    void leavingTheFieldTidiesIt()
    {
        CAddressRichEditCtrl& c = freshControl();
        QLineEdit other(&m_window);
        other.show();
        // Typing "bob b" brings up the offer "uilder", and the delete key removes it. The comma
        // then has nothing to accept, so the entry can only come from tidying the short text.
        press(c, {"bob b", "<DEL>", ", x@y.org"});
        other.setFocus();
        // The focus change may need the event loop, so this waits for it instead of checking once.
        QTRY_VERIFY(!c.hasFocus());
        QCOMPARE(describe(c), QStringLiteral("[Bob Builder]; x@y.org"));
    }

    void entriesStandAsOneCharacter_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("shown");
        // The field holds "[Ann Other]; bob@x.org" (the entry is 0..9).
        QTest::newRow("backspace after an entry") << 9 << 9 << QStringList{"<BS>"} << "|; bob@x.org";
        QTest::newRow("delete before an entry") << 0 << 0 << QStringList{"<DEL>"} << "|; bob@x.org";
        QTest::newRow("backspace in typed text")
            << 20 << 20 << QStringList{"<BS>"} << "[Ann Other]; bob@x.or|";
        QTest::newRow("right over an entry") << 0 << 0 << QStringList{"<R>"} << "[Ann Other]|; bob@x.org";
        QTest::newRow("left over an entry") << 9 << 9 << QStringList{"<L>"} << "|[Ann Other]; bob@x.org";
        // The first key takes all nine characters of the entry, the second just the semicolon, so
        // the selection ends at 10.
        QTest::newRow("shift+right takes the entry")
            << 0 << 0 << QStringList{"<SR>", "<SR>"} << "{[Ann Other];} bob@x.org";
        // The caret goes to the near end of the selection, 9, and not one step further left. Going
        // right it lands on the far end, 11 in the next row.
        QTest::newRow("left collapses a selection")
            << 9 << 14 << QStringList{"<L>"} << "[Ann Other]|; bob@x.org";
        QTest::newRow("right collapses a selection")
            << 0 << 11 << QStringList{"<R>"} << "[Ann Other]; |bob@x.org";
        // No key is pressed: placing the caret at 4, within 0..9, is enough to select the whole
        // entry. The next row relies on this, as its first "z" replaces the entry and not a single
        // letter.
        QTest::newRow("a click inside takes the entry")
            << 4 << 4 << QStringList{} << "{[Ann Other]}; bob@x.org";
        QTest::newRow("typing over the entry") << 3 << 3 << QStringList{"zz"} << "zz|; bob@x.org";
        // The three typed characters shift the entry from 0..9 to 3..12. Its range has to move
        // along, or the brackets would enclose the wrong text.
        QTest::newRow("typing before the entry moves it")
            << 0 << 0 << QStringList{"q, "} << "q, |[Ann Other]; bob@x.org";
        QTest::newRow("typing right after the entry is plain")
            << 9 << 9 << QStringList{"x"} << "[Ann Other]x|; bob@x.org";
        // Only the backspace shows in the result; the undo and redo keys leave the text as it is.
        QTest::newRow("no undo") << 20 << 20 << QStringList{"<BS>", "<CZ>", "<CY>"}
                                 << "[Ann Other]; bob@x.or|";
        QTest::newRow("control characters are not typed")
            << 20 << 20 << QStringList{"<ESC>", "<RAW:\x1a\x03\x16\x08\x1b>", "<RET>"}
            << "[Ann Other]; bob@x.org|";
        QTest::newRow("cut a stretch with the entry") << 0 << 11 << QStringList{"<CX>"} << "|bob@x.org";
        // The clipboard carries the name but not the entry, so the text returns without brackets
        // and would have to be matched again.
        QTest::newRow("an entry pasted back is typed text")
            << 0 << 9 << QStringList{"<CX>", "<END>", "; ", "<CV>"} << "; bob@x.org; Ann Other|";
    }
    void entriesStandAsOneCharacter()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, keys);
        CAddressRichEditCtrl& c = freshControl();
        c.AddAddress(QStringLiteral("Ann Other"), QStringLiteral("ann@other.org"));
        // Adding puts "; " between the pieces, so the address occupies 11..20 and position 20 in
        // the rows is the end of the text.
        c.AddText(QStringLiteral("bob@x.org"));
        select(c, from, to);
        press(c, keys);
        QTEST(describe(c), "shown");
    }

    void entriesFollowChangesMadeOutsideTheKeys()
    {
        // As when a selection is dragged away to another window: the document changes under us.
        CAddressRichEditCtrl& c = freshControl();
        c.AddAddress(QStringLiteral("Ann Other"), QStringLiteral("ann@other.org"));
        c.AddAddress(QStringLiteral("Bob Builder"), QStringLiteral("bob@build.org"));
        c.clearFocus();
        QTextCursor outside(c.document());
        // A new cursor starts at position 0, so both entries move by three: Ann Other to 3..12 and
        // Bob Builder to 14..25.
        outside.insertText(QStringLiteral("x; "));
        QCOMPARE(describe(c), QStringLiteral("x; [Ann Other]; [Bob Builder]"));
        // Cuts "n Other" out of the entry at 3..12. An entry that loses part of its text is no
        // longer one, so "An" stays as typed text, while Bob Builder moves back by seven to 7..18.
        outside.setPosition(5);
        outside.setPosition(12, QTextCursor::KeepAnchor);
        outside.removeSelectedText();
        QCOMPARE(describe(c), QStringLiteral("x; An; [Bob Builder]"));
        // Typed text is listed in the name with an empty address, and only the entry still carries
        // one. No lookup takes place here.
        QCOMPARE(c.GetTypedList(),
                 (std::vector<TAddress>{{"x", ""}, {"An", ""}, {"Bob Builder", "bob@build.org"}}));
    }

    void pastedTextIsPlainAndOnOneLine()
    {
        CAddressRichEditCtrl& c = freshControl();
        auto* data = new QMimeData;
        data->setText(QStringLiteral("a@x.org\r\nb@y.org\tc\x01@z.org"));
        data->setHtml(QStringLiteral("<b>a@x.org</b>"));
        // The clipboard takes ownership of data, so it must not be deleted here.
        QApplication::clipboard()->setMimeData(data);
        c.Paste();
        // The line break of two characters becomes one blank, the tab another, and the control
        // character disappears. The HTML is ignored: its bold would look like an entry, which is
        // shown in bold.
        QCOMPARE(c.toPlainText(), QStringLiteral("a@x.org b@y.org c@z.org"));
        QVERIFY(c.Ranges().empty());
    }

    void resolution_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("asked");
        // A single exact match takes the book's spelling. Where the user has to pick among
        // several, as for "john smith" below, the typed spelling stays and only the address comes
        // from the choice.
        QTest::newRow("exact name, other case")
            << "ann OTHER" << QStringList{} << true << "Ann Other<ann@other.org>"
            << "[Ann Other]"
            << "";
        // The control is in the mode where tidying leaves addresses as text, but resolving still
        // turns them into entries.
        QTest::newRow("plain address") << "zed@zoo.org" << QStringList{} << true << "<zed@zoo.org>"
                                       << "[zed@zoo.org]"
                                       << "";
        QTest::newRow("two plain addresses with a comma")
            << "a@x.org,b@y.org" << QStringList{} << true << "<a@x.org>, <b@y.org>"
            << "[a@x.org]; [b@y.org]"
            << "";
        QTest::newRow("two plain addresses with a blank")
            << "carol@example.org dave@example.net" << QStringList{} << true
            << "<carol@example.org>, <dave@example.net>"
            << "[carol@example.org]; [dave@example.net]"
            << "";
        QTest::newRow("an address with a word after it is no address")
            << "zed@zoo.org fred" << QStringList{"MB:no"} << false << ""
            << "zed@zoo.org fred"
            << "7677";
        QTest::newRow("several exact: the one picked")
            << "john smith" << QStringList{"AV:1"} << true << "john smith<js2@smith.org>"
            << "[john smith]"
            << "AddressVerification";
        // Pressing OK without a choice brings up text 7676 and the dialog goes on, taking the next
        // scripted answer. It still counts as asked once, which is why the name appears a single
        // time.
        QTest::newRow("several exact: OK without a choice")
            << "john smith" << QStringList{"AV:-", "MB:ok", "AV:0"} << true << "john smith<john@smith.org>"
            << "[john smith]"
            << "AddressVerification 7676";
        QTest::newRow("several exact: cancelled") << "john smith" << QStringList{"AV:cancel"} << false << ""
                                                  << "john smith"
                                                  << "AddressVerification";
        QTest::newRow("a surname: suggestions")
            << "miller" << QStringList{"NNF:0"} << true << "Peter Miller<peter@miller.org>"
            << "[Peter Miller]"
            << "NameNotFound";
        QTest::newRow("suggestions: add new")
            << "peterson" << QStringList{"NNF:add", "EP:Pat Peterson|pat@peterson.org"} << true
            << "Pat Peterson<pat@peterson.org>"
            << "[Pat Peterson]"
            << "NameNotFound EditPerson";
        QTest::newRow("suggestions: no choice, then cancel")
            << "doe" << QStringList{"NNF:-", "MB:ok", "NNF:cancel"} << false << ""
            << "doe"
            << "NameNotFound 7679";
        QTest::newRow("nothing: a new entry") << "xavier" << QStringList{"MB:yes", "EP:Xavier Ray|xr@ray.org"}
                                              << true << "Xavier Ray<xr@ray.org>"
                                              << "[Xavier Ray]"
                                              << "EditPerson 7677";
        QTest::newRow("nothing: no") << "yolanda" << QStringList{"MB:no"} << false << ""
                                     << "yolanda"
                                     << "7677";
        QTest::newRow("nothing: the person dialog cancelled")
            << "wilma" << QStringList{"MB:yes", "EP:cancel"} << false << ""
            << "wilma"
            << "EditPerson 7677";
        QTest::newRow("no dot after the at sign is no address")
            << "zz@localhost" << QStringList{"MB:no"} << false << ""
            << "zz@localhost"
            << "7677";
        // A failed call returns an empty list but does not undo what was settled before it, so the
        // user is not asked about the first name again.
        QTest::newRow("the first resolved stays when the second is cancelled")
            << "ann other; yolanda" << QStringList{"MB:no"} << false << ""
            << "[Ann Other]; yolanda"
            << "7677";
    }
    void resolution()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, script);
        CAddressRichEditCtrl& c = freshControl();
        c.AddText(typed);
        queue(script);
        const std::map<QString, int> before = timesAsked();
        // Starts out filled, so that the rows which fail also prove the call empties the list.
        std::vector<TAddress> list{{"stale", "stale@x.org"}};
        QTEST(c.GetResolvedList(list), "ok");
        QTEST(describeList(list), "list");
        c.clearFocus();
        QTEST(describe(c), "after");
        QTEST(asked(before), "asked");
        // An answer left over would mean that an expected question was never put.
        QCOMPARE(MessageBoxScript::Remaining(), 0);
    }

    void notFoundQuestionNamesTheText()
    {
        CAddressRichEditCtrl& c = freshControl();
        c.AddText(QStringLiteral("Quincy Nobody"));
        MessageBoxScript::Push(IDNO);
        std::vector<TAddress> list;
        QVERIFY(!c.GetResolvedList(list));
        // The resolution rows compare only the end of this text, after the placeholder. The full
        // wording, with the typed name in quotes, is checked here.
        QCOMPARE(askedTexts(),
                 QStringList{"\"Quincy Nobody\" was not found in your Address Book.  Would you like "
                             "to create a new entry for it?"});
        QCOMPARE(MessageBoxScript::AskedQuestions().front().type, MB_YESNO | MB_ICONWARNING);
    }

    void verificationDialogWantsAChoice()
    {
        // These people are built by hand with ids of their own, so the last check depends on the
        // row chosen and not on the shared book.
        const std::vector<CPerson> matches{CPerson(4, "John Smith", "john@smith.org"),
                                           CPerson(5, "John Smith", "js2@smith.org")};
        CMultipleMatchesFoundDlg dlg(QStringLiteral("john smith"), matches);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Address Verification"));
        QCOMPARE(dlg.GetList()->count(), 2);
        // The matches share one name, so the lines show the address, the part that tells them
        // apart.
        QCOMPARE(dlg.GetList()->item(1)->text(), QStringLiteral("js2@smith.org"));
        QCOMPARE(dlg.GetList()->toolTip(), CStringTable::Load(7057));
        bool nothingSelected = false, stayedOpen = false;
        // exec() blocks, so the steps are queued to run once its event loop starts. Results go
        // into variables because a failing QVERIFY in the lambda would only leave the lambda and
        // the dialog would stay open.
        QTimer::singleShot(0, &dlg, [&] {
            nothingSelected = dlg.GetList()->selectedItems().isEmpty();
            keepPicture(dlg, "address-verification.png");
            MessageBoxScript::Push(IDOK);
            dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            stayedOpen = dlg.isVisible();
            // A double-click selects the line, then counts as OK.
            dlg.GetList()->item(1)->setSelected(true);
            // Emitting the signal by hand selects nothing, so the line had to be selected first.
            // That second OK has a choice, which is why 7676 is asked only once in all.
            emit dlg.GetList()->itemDoubleClicked(dlg.GetList()->item(1));
        });
        QCOMPARE(dlg.exec(), IDOK);
        QVERIFY(nothingSelected);
        QVERIFY(stayedOpen);
        QCOMPARE(askedTexts(), QStringList{CStringTable::Load(7676)});
        QCOMPARE(dlg.GetChoice().personId, PersonID(5));
    }

    void suggestionsDialogAddsANewEntry()
    {
        const std::vector<CPerson> similar{CPerson(6, "Peter Miller", "peter@miller.org")};
        CSuggestionsDlg dlg(QStringLiteral("Millerson"), similar, GetAddressBook());
        QCOMPARE(dlg.GetList()->item(0)->text(), QStringLiteral("Peter Miller (peter@miller.org)"));
        // Only the address is answered, so the name in the result can come from nowhere but the
        // text the dialog was opened with.
        DialogScript::Push(QStringLiteral("EditPerson"), IDOK, {{"address", "m@millerson.org"}});
        QTimer::singleShot(0, &dlg, [&] {
            keepPicture(dlg, "name-not-found.png");
            for (QPushButton* b : dlg.findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("Add New"))
                    b->click();
        });
        QCOMPARE(dlg.exec(), IDOK);
        // The person dialog started with the typed name.
        QCOMPARE(dlg.GetChoice().GetDisplayName(), std::string("Millerson"));
        PersonID id = INVALID_PERSON_ID;
        // The new person must be stored in the book and the choice must carry that person's id,
        // not just the same name and address.
        QVERIFY(GetAddressBook()->FindPersonByAddress("m@millerson.org", id));
        QCOMPARE(dlg.GetChoice().GetPersonID(), id);
    }
};

// The test class is declared in this source file, so the moc output has to be included after it,
// where the class is already known.
QTEST_MAIN(TestAddressEntry)
#include "tst_address_entry.moc"
