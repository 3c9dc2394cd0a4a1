// "Check Spelling" over real text controls: the user's decisions scripted through DialogScript or
// made by pressing the dialog's buttons, the text the controls end with, what the dialog shows for
// each kind of problem, the user dictionary the engine names, and a machine with no dictionary.

#include "TestHost.h"
#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maildoc/spelling/CSpellCheckDlg.h"
#include "maildoc/spelling/CSpellCheckSource.h"
#include "maildoc/spelling/RunSpellCheckDialog.h"
#include "maildoc/spelling/SpellDictionaries.h"
#include "maileng/CMailEngine.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"
#include "suite/DialogScript.h"
#include "suite/VMessageBox.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <vector>

namespace {
// Runs the dialog over QTextEdit controls that a counting source hands out, then compares the
// final text, the result and the calls the source received. Some tests queue answers with
// PushActions() before DoModal() consumes them, others call Init() and press buttons directly, and
// one lets a timer press them inside a real modal loop. init() gives each test its own host,
// profile and running component, so a word added to one user dictionary is unknown to the next
// test. cleanup() undoes this and empties both scripts.
const QString kScript = QLatin1String(CSpellCheckDlg::kScriptName);

// Hands out its controls in turn and counts what the dialog asked of it.
class CTestSource : public CSpellCheckSource
{
public:
    // The pointers are not owned, so the controls must outlive the source.
    explicit CTestSource(std::vector<QTextEdit*> controls) : m_controls(std::move(controls)) {}
    // Rewinds to the first control, so that a second check over the same source would start from
    // the top.
    void BeginSpellCheck() override
    {
        ++begins;
        m_next = 0;
    }
    QTextEdit* GetNextSpellCheckControl() override
    {
        // A null pointer tells the dialog that there are no more controls. The index stops at the
        // end, so further calls keep returning null.
        return m_next < m_controls.size() ? m_controls[m_next++] : nullptr;
    }
    void EndSpellCheck() override { ++ends; }
    int begins = 0;
    int ends = 0;

private:
    std::vector<QTextEdit*> m_controls;
    std::size_t m_next = 0;
};

// "button" or "button:replacement" or "dbl:row" (a double-click on a suggestion).
void PushActions(const QStringList& actions)
{
    static const QHash<QString, int> buttons{
        {"ignore", CSpellCheckDlg::IDC_IGNORE},
        {"ignoreall", CSpellCheckDlg::IDC_IGNORE_ALL},
        {"change", CSpellCheckDlg::IDC_CHANGE},
        {"changeall", CSpellCheckDlg::IDC_CHANGE_ALL},
        {"undo", CSpellCheckDlg::IDC_UNDO},
        {"add", CSpellCheckDlg::IDC_ADD},
        {"cancel", IDCANCEL},
        {"dbl", CSpellCheckDlg::IDC_SUGGESTIONS},
    };
    for (const QString& a : actions) {
        const QString name = a.section(':', 0, 0);
        QVariantMap values;
        // Without a colon no value is sent, and the dialog uses what it already offers: a plain
        // "change" on "recieve" gives "receive". Everything after the first colon is taken, so a
        // replacement may itself contain colons.
        if (a.contains(':'))
            values.insert(name == "dbl" ? "suggestion" : "replacement", a.section(':', 1));
        // A misspelled action fails here by name, since looking up an unknown key would quietly
        // queue button 0.
        QVERIFY2(buttons.contains(name), qPrintable(a));
        DialogScript::Push(kScript, buttons.value(name), values);
    }
}

// Reads the text by the control's actual type. A missing id or another kind of control gives an
// empty string, so a check for empty text does not prove that the control exists.
QString Text(CSpellCheckDlg& dlg, std::uint32_t id)
{
    QWidget* w = dlg.GetDlgItem(id);
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* button = qobject_cast<QPushButton*>(w))
        return button->text();
    return {};
}

// The id must name a control the dialog has. isEnabled() also works on a dialog that is not shown,
// which the tests that call Init() alone depend on.
bool Enabled(CSpellCheckDlg& dlg, std::uint32_t id)
{
    return dlg.GetDlgItem(id)->isEnabled();
}

// The id must belong to a push button. click() does nothing on a disabled button, so pressing one
// leaves the dialog on the same problem.
void Press(CSpellCheckDlg& dlg, std::uint32_t id)
{
    qobject_cast<QPushButton*>(dlg.GetDlgItem(id))->click();
}

QStringList Suggestions(CSpellCheckDlg& dlg)
{
    auto* list = qobject_cast<QListWidget*>(dlg.GetDlgItem(CSpellCheckDlg::IDC_SUGGESTIONS));
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// The one message the dialog showed.
MessageBoxScript::Asked OnlyAsked()
{
    const QList<MessageBoxScript::Asked> asked = MessageBoxScript::AskedQuestions();
    // With no message, or more than one, an empty record is returned, which then fails the
    // caller's comparison with the expected text.
    return asked.size() == 1 ? asked.first() : MessageBoxScript::Asked{};
}
} // namespace

class TestSpellCheckDlg : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    // Numbers the profiles spell1, spell2 and so on. init() runs for each data row too, so every
    // row starts with an empty user dictionary.
    int m_profiles = 0;

    // The engine must be running on the current profile, so this is meaningful between init() and
    // cleanup().
    static QString UserDictionary()
    {
        return QString::fromStdString(GetMailEngine().GetUserDictionaryPath());
    }

private slots:
    void init()
    {
        m_host = std::make_unique<TestHost>();
        const std::string profile = "spell" + std::to_string(++m_profiles);
        CMail mail;
        mail.Load(profile);
        mail.SetCheckDefaultMailClient(false);
        mail.SetOfferAccountSetup(false);
        // The profile must be saved and made the default before the component starts, because the
        // start is what opens it.
        QVERIFY(mail.Save(profile));
        CProfileReg::SetDefaultProfileName(QString::fromStdString(profile));
        QCOMPARE(MailDocComponent::InitializeDocComponent(), 1);
        QVERIFY(!UserDictionary().isEmpty());
    }
    void cleanup()
    {
        // The component shuts down while the host still exists; the host goes last, the reverse of
        // init().
        MailDocComponent::ShutdownDocComponent();
        MessageBoxScript::Clear();
        MessageBoxScript::ClearAsked();
        DialogScript::Clear();
        m_host.reset();
    }

    // An empty "after" means that the text must stay as it was, so a row that expects a change has
    // to spell out the whole result.
    void scripted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("problemFound");
        // The misspellings sit in a quoted line and in a web address, both of which the check must
        // pass over.
        QTest::newRow("clean body") << "Hello world.\n> I recieve teh mail\nSee http://x.invalid/wrng"
                                    << QStringList{} << IDOK << "" << false;
        QTest::newRow("change to the first suggestion")
            << "I recieve mail" << QStringList{"change"} << IDOK << "I receive mail" << true;
        // Replacing "recieve" (7 characters) with "get" (3) moves the rest of the text back by 4,
        // and the following "teh" must still be hit exactly.
        QTest::newRow("typed replacements of other lengths")
            << "Teh mail I recieve, teh\nend" << QStringList{"change:The", "change:get", "change:the"} << IDOK
            << "The mail I get, the\nend" << true;
        // The emoji takes two UTF-16 units in a QString, so the first "teh" starts at position 3
        // and not 2. Counting whole characters would replace the wrong text.
        QTest::newRow("after a character outside the basic plane")
            << "\U0001F600 teh \U0001F600 recieve" << QStringList{"change:the", "change:get"} << IDOK
            << "\U0001F600 the \U0001F600 get" << true;
        // One answer has to settle all three occurrences, the last of them in another paragraph.
        QTest::newRow("change all") << "teh cat, teh dog\nand teh end" << QStringList{"changeall:the"} << IDOK
                                    << "the cat, the dog\nand the end" << true;
        QTest::newRow("ignore") << "Zorblax here" << QStringList{"ignore"} << IDOK << "" << true;
        QTest::newRow("ignore all") << "Zorblax, or Zorblax" << QStringList{"ignoreall"} << IDOK << ""
                                    << true;
        QTest::newRow("cancel keeps the text")
            << "I recieve teh mail" << QStringList{"cancel"} << IDCANCEL << "" << true;
        QTest::newRow("cancel keeps corrections made")
            << "I recieve teh mail" << QStringList{"change:get", "cancel"} << IDCANCEL << "I get teh mail"
            << true;
        // The one answer is spent on "recieve". The stop at "teh" finds the script empty and ends
        // the check as a cancel.
        QTest::newRow("answers running out is a cancel")
            << "recieve teh" << QStringList{"ignore"} << IDCANCEL << "" << true;
        // The replacement offered for a doubled word is empty, so Change deletes the word,
        // together with one of the spaces around it.
        QTest::newRow("doubled word deleted")
            << "Send it to to me." << QStringList{"change"} << IDOK << "Send it to me." << true;
        QTest::newRow("suggestion double-clicked")
            << "I recieve" << QStringList{"dbl:0"} << IDOK << "I receive" << true;
        // Undo restores "recieve" and goes back to it, so that word takes a second decision before
        // "teh" comes up.
        QTest::newRow("undo then decide again")
            << "recieve teh" << QStringList{"change:get", "undo", "ignore", "change:the"} << IDOK
            << "recieve the" << true;
        // The first answer has no effect because the button is disabled, and the second one
        // ignores the word. Both still count as used.
        QTest::newRow("doubled word's Ignore All is off")
            << "it is is" << QStringList{"ignoreall", "ignore"} << IDOK << "" << true;
    }
    // The text ends exactly as the user's decisions make it, and the result tells whether the
    // check went to the end.
    void scripted()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, actions);
        QFETCH(int, result);
        QFETCH(QString, after);
        QFETCH(bool, problemFound);
        QTextEdit body;
        body.setPlainText(text);
        CTestSource source({&body});
        PushActions(actions);
        CSpellCheckDlg dlg(&source, nullptr);
        QCOMPARE(dlg.DoModal(), result);
        QCOMPARE(body.toPlainText(), after.isEmpty() ? text : after);
        QCOMPARE(dlg.IsProblemFound(), problemFound);
        QCOMPARE(source.begins, 1);
        QCOMPARE(source.ends, 1);
        DialogScript::Answer left;
        // Take() must find the queue empty. An answer left over would mean that the dialog stopped
        // at fewer problems than the row lists.
        QVERIFY2(!DialogScript::Take(kScript, left), "every scripted answer is used");
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
    }

    // What the dialog shows for each problem, and which buttons it offers, as the user sees them.
    void showsEachProblem()
    {
        QTextEdit body;
        body.setPlainText(QStringLiteral("I recieve the the mail on monday"));
        CTestSource source({&body});
        CSpellCheckDlg dlg(&source, nullptr);
        // Init() alone brings the dialog to its first problem without showing it or entering a
        // modal loop, so its state can be read between presses.
        QVERIFY(dlg.Init());
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Check Spelling"));
        QCOMPARE(Text(dlg, CSpellCheckDlg::IDC_PROBLEM_LABEL), QStringLiteral("Not in dictionary:"));
        QCOMPARE(Text(dlg, CSpellCheckDlg::IDC_PROBLEM_WORD), QStringLiteral("recieve"));
        // value(0) gives an empty string for an empty list, so a lack of suggestions fails the
        // comparison instead of reading out of range.
        QCOMPARE(Suggestions(dlg).value(0), QStringLiteral("receive"));
        QCOMPARE(Text(dlg, CSpellCheckDlg::IDC_REPLACEMENT), QStringLiteral("receive"));
        QCOMPARE(body.textCursor().selectedText(), QStringLiteral("recieve"));
        QCOMPARE(Text(dlg, CSpellCheckDlg::IDC_CHANGE), QStringLiteral("Change"));
        QVERIFY(Enabled(dlg, CSpellCheckDlg::IDC_CHANGE_ALL) && Enabled(dlg, CSpellCheckDlg::IDC_ADD));
        QVERIFY(Enabled(dlg, CSpellCheckDlg::IDC_IGNORE_ALL) && !Enabled(dlg, CSpellCheckDlg::IDC_UNDO));
        QCOMPARE(dlg.GetDlgItem(CSpellCheckDlg::IDC_REPLACEMENT)->toolTip(),
                 CStringTable::Load(CSpellCheckDlg::IDC_REPLACEMENT));

        // Picking another suggestion puts it in "Change to:"; emptying that offers Delete.
        auto* list = qobject_cast<QListWidget*>(dlg.GetDlgItem(CSpellCheckDlg::IDC_SUGGESTIONS));
        QVERIFY(list->count() > 1);
        // Selecting a row changes the replacement but decides nothing; the dialog stays on this
        // problem until a button is pressed.
        list->setCurrentRow(1);
        QCOMPARE(Text(dlg, CSpellCheckDlg::IDC_REPLACEMENT), list->item(1)->text());
        auto* replacement = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CSpellCheckDlg::IDC_REPLACEMENT));
        replacement->clear();
        QCOMPARE(Text(dlg, CSpellCheckDlg::IDC_CHANGE), QStringLiteral("Delete"));
        QVERIFY(!Enabled(dlg, CSpellCheckDlg::IDC_CHANGE_ALL));
        // Puts the correction back after the Delete check, so that the press below replaces the
        // word and does not remove it.
        replacement->setText(QStringLiteral("receive"));
        Press(dlg, CSpellCheckDlg::IDC_CHANGE);

        QCOMPARE(Text(dlg, CSpellCheckDlg::IDC_PROBLEM_LABEL), QStringLiteral("Double word:"));
        QCOMPARE(Text(dlg, CSpellCheckDlg::IDC_PROBLEM_WORD), QStringLiteral("the"));
        QCOMPARE(Text(dlg, CSpellCheckDlg::IDC_REPLACEMENT), QString());
        QCOMPARE(Suggestions(dlg), QStringList());
        QCOMPARE(Text(dlg, CSpellCheckDlg::IDC_CHANGE), QStringLiteral("Delete"));
        QVERIFY(!Enabled(dlg, CSpellCheckDlg::IDC_IGNORE_ALL) && !Enabled(dlg, CSpellCheckDlg::IDC_ADD));
        QVERIFY(Enabled(dlg, CSpellCheckDlg::IDC_UNDO));
        // The second "the" is the one selected. "I " takes 2 characters, "receive " 8 and "the "
        // 4, which makes 14; the correction before it has the same length as the original.
        QCOMPARE(body.textCursor().selectionStart(), 14);
        QCOMPARE(body.textCursor().selectedText(), QStringLiteral("the"));
        Press(dlg, CSpellCheckDlg::IDC_CHANGE);

        // The next problem is out of double-word mode again.
        QCOMPARE(Text(dlg, CSpellCheckDlg::IDC_PROBLEM_LABEL), QStringLiteral("Capitalization:"));
        QCOMPARE(Text(dlg, CSpellCheckDlg::IDC_REPLACEMENT), QStringLiteral("Monday"));
        QCOMPARE(Suggestions(dlg), QStringList());
        QVERIFY(Enabled(dlg, CSpellCheckDlg::IDC_IGNORE_ALL) && Enabled(dlg, CSpellCheckDlg::IDC_ADD));
        QCOMPARE(body.toPlainText(), QStringLiteral("I receive the mail on monday"));
        Press(dlg, CSpellCheckDlg::IDC_CHANGE);
        // That was the last problem, so the press both makes the change and ends the check.
        QVERIFY(dlg.IsEnded());
        QCOMPARE(dlg.result(), IDOK);
        QCOMPARE(body.toPlainText(), QStringLiteral("I receive the mail on Monday"));
        QCOMPARE(source.ends, 1);
    }

    // Unscripted, the dialog is a real modal window: a user pressing its buttons ends it.
    void realModalDialog()
    {
        QTextEdit body;
        body.setPlainText(QStringLiteral("I recieve teh mail"));
        CTestSource source({&body});
        QStringList seen;
        QTimer timer;
        timer.setInterval(5);
        // The timer fires inside the event loop that DoModal() runs. The captured locals outlive
        // it because DoModal() returns, and the timer stops, before they go out of scope.
        connect(&timer, &QTimer::timeout, this, [&] {
            auto* dlg = qobject_cast<CSpellCheckDlg*>(QApplication::activeModalWidget());
            // Ticks can come before the dialog is shown, and those have nothing to press.
            if (!dlg || !dlg->isVisible())
                return;
            seen << Text(*dlg, CSpellCheckDlg::IDC_PROBLEM_WORD);
            Press(*dlg, CSpellCheckDlg::IDC_CHANGE);
        });
        // Has to start before DoModal(), which does not return until the dialog is closed.
        timer.start();
        CSpellCheckDlg dlg(&source, nullptr);
        QCOMPARE(dlg.DoModal(), IDOK);
        timer.stop();
        QCOMPARE(seen, (QStringList{"recieve", "teh"}));
        QCOMPARE(body.toPlainText(), QStringLiteral("I receive the mail"));
    }

    // Every control the source hands out is checked in turn, each corrected in itself; a source
    // with none ends the check at once, complete.
    void severalControls()
    {
        QTextEdit first;
        QTextEdit second;
        first.setPlainText(QStringLiteral("fine words"));
        second.setPlainText(QStringLiteral("more wrds"));
        CTestSource source({&first, &second});
        CSpellCheckDlg dlg(&source, nullptr);
        QVERIFY(dlg.Init());
        // The first control has no problem, so Init() has already moved on to the second.
        QCOMPARE(Text(dlg, CSpellCheckDlg::IDC_PROBLEM_WORD), QStringLiteral("wrds"));
        QCOMPARE(second.textCursor().selectedText(), QStringLiteral("wrds"));
        // Typed in explicitly, so the test does not depend on which suggestion the dictionary
        // ranks first for "wrds".
        qobject_cast<QLineEdit*>(dlg.GetDlgItem(CSpellCheckDlg::IDC_REPLACEMENT))
            ->setText(QStringLiteral("words"));
        Press(dlg, CSpellCheckDlg::IDC_CHANGE);
        QVERIFY(dlg.IsEnded());
        QCOMPARE(dlg.result(), IDOK);
        QCOMPARE(first.toPlainText(), QStringLiteral("fine words"));
        QCOMPARE(second.toPlainText(), QStringLiteral("more words"));
        QCOMPARE(source.ends, 1);

        CTestSource none({});
        CSpellCheckDlg empty(&none, nullptr);
        // No answer is queued, so the result must come from the check ending by itself; a stop at
        // a problem would have given a cancel.
        QCOMPARE(empty.DoModal(), IDOK);
        QCOMPARE(none.begins, 1);
        QCOMPARE(none.ends, 1);
    }

    // Escape ends the check as Cancel, and the source hears of the end once.
    void escapeCancels()
    {
        QTextEdit body;
        body.setPlainText(QStringLiteral("more wrds"));
        CTestSource source({&body});
        {
            CSpellCheckDlg dlg(&source, nullptr);
            QVERIFY(dlg.Init());
            QTest::keyClick(&dlg, Qt::Key_Escape);
            QVERIFY(dlg.IsEnded());
            QCOMPARE(dlg.result(), IDCANCEL);
        }
        QCOMPARE(source.ends, 1);
        QCOMPARE(body.toPlainText(), QStringLiteral("more wrds"));
    }

    // "Add To Dictionary" writes to the file the engine names for the profile, and the next check
    // knows the word.
    void addGoesToTheEngineDictionary()
    {
        QTextEdit body;
        body.setPlainText(QStringLiteral("Zorblax says hi to Zorblax"));
        CTestSource source({&body});
        PushActions({"add"});
        CSpellCheckDlg dlg(&source, nullptr);
        QCOMPARE(dlg.DoModal(), IDOK);
        QFile f(UserDictionary());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file holds one word per line, each ended by a newline. A single entry shows that the
        // second "Zorblax" did not add the word again.
        QCOMPARE(f.readAll(), QByteArray("Zorblax\n"));

        CTestSource again({&body});
        CSpellCheckDlg next(&again, nullptr);
        // No answer is queued, so a stop at "Zorblax" would end as a cancel instead of IDOK.
        QCOMPARE(next.DoModal(), IDOK);
        QVERIFY(!next.IsProblemFound());
        // Only the first check had a problem to show.
        QCOMPARE(DialogScript::TimesAsked(kScript), 1);
    }

    void addThatCannotBeSavedSaysSo()
    {
        // A folder at that path makes opening the file for writing fail.
        QVERIFY(QDir().mkpath(UserDictionary())); // a folder where the file should be
        QTextEdit body;
        body.setPlainText(QStringLiteral("Zorblax, Zorblax"));
        CTestSource source({&body});
        PushActions({"add"});
        MessageBoxScript::Push(IDOK);
        CSpellCheckDlg dlg(&source, nullptr);
        // One answer is queued for two occurrences, so IDOK shows that the second was accepted
        // even though the save failed.
        QCOMPARE(dlg.DoModal(), IDOK); // accepted for the rest of this check
        QCOMPARE(OnlyAsked().text, CStringTable::Load(7986));
        QCOMPARE(OnlyAsked().type, MB_OK | MB_ICONWARNING);
    }

    void noDictionaryIsSaid()
    {
        QTemporaryDir empty;
        // The search folders are shared by the whole process, so the current list is kept and put
        // back after the check.
        const QStringList dirs = SpellDictionaries::SearchDirs();
        SpellDictionaries::SetSearchDirs({empty.path()});
        QTextEdit body;
        body.setPlainText(QStringLiteral("I recieve"));
        CTestSource source({&body});
        MessageBoxScript::Push(IDOK);
        int result = 0;
        {
            // The body is passed as the parent here, which is what the hadParent check below looks
            // for.
            CSpellCheckDlg dlg(&source, &body);
            result = dlg.DoModal();
        }
        // Restored before the comparisons, because a failing one returns from the test at once and
        // would leave later tests without a dictionary.
        SpellDictionaries::SetSearchDirs(dirs);
        QCOMPARE(result, IDCANCEL);
        QCOMPARE(OnlyAsked().text, CStringTable::Load(7985));
        QVERIFY(OnlyAsked().text.contains(QStringLiteral("no spelling dictionary is installed")));
        QVERIFY(OnlyAsked().hadParent);
        QCOMPARE(OnlyAsked().type, MB_OK | MB_ICONWARNING);
        QCOMPARE(body.toPlainText(), QStringLiteral("I recieve"));
        // Neither count can be negative, so a sum of 0 means that the source was never asked to
        // begin or end.
        QCOMPARE(source.begins + source.ends, 0);
    }

    // The write window's entry point is this dialog (not the stand-in that checks nothing).
    void writeWindowEntryPoint()
    {
        QTextEdit body;
        body.setPlainText(QStringLiteral("I recieve"));
        bool problemFound = false;
        PushActions({"change"});
        QVERIFY(RunSpellCheckDialog(&body, nullptr, problemFound));
        QVERIFY(problemFound);
        QCOMPARE(body.toPlainText(), QStringLiteral("I receive"));
        PushActions({"cancel"});
        body.setPlainText(QStringLiteral("I recieve"));
        // A cancelled check returns false, while one that runs to its end returns true whether or
        // not it found anything.
        QVERIFY(!RunSpellCheckDialog(&body, nullptr, problemFound));
        body.setPlainText(QStringLiteral("All fine."));
        QVERIFY(RunSpellCheckDialog(&body, nullptr, problemFound));
        // The flag was set by an earlier call, so false here shows that the entry point also
        // clears it.
        QVERIFY(!problemFound);
        // The clean text ends the check before the dialog shows.
        QCOMPARE(DialogScript::TimesAsked(kScript), 2);
    }
};

QTEST_MAIN(TestSpellCheckDlg)
#include "tst_spellcheckdlg.moc"
