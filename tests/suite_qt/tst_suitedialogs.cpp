// Dialog bases: control tooltips, help, the note with a check box, file choosers, context tips.
#include "ModalTestHelpers.h"
#include "SuiteTestWorld.h"
#include "suite/CAlwaysShowDlg.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"
#include "suite/CVDialog.h"
#include "suite/DialogScript.h"
#include "suite/HelpViewer.h"
#include "suite/VFileDialog.h"
#include "suite/VMessageBox.h"
#include "suite/VTips.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// A dialog whose OK refuses a blank name, as the product's dialogs refuse bad entries.
class CNameDlg : public CVDialog
{
public:
    // The object names set here are the keys of the scripted answers: "NameDlg" picks the dialog,
    // "name" and "check" pick the controls that receive values.
    CNameDlg() : CVDialog(100)
    {
        setObjectName(QStringLiteral("NameDlg"));
        m_name->setObjectName(QStringLiteral("name"));
        m_check->setObjectName(QStringLiteral("check"));
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        auto* other = box->addButton(QStringLiteral("Other"), QDialogButtonBox::ActionRole);
        // The control id is what lets a scripted result of 7000 find this button.
        SetControlId(other, 7000);
        // A button with ActionRole triggers neither accepted nor rejected of the box, so it needs
        // its own connection to close the dialog. done(7000) makes exec() return 7000.
        connect(other, &QPushButton::clicked, this, [this] { done(7000); });
        connect(box, &QDialogButtonBox::accepted, this, &CNameDlg::accept);
        connect(box, &QDialogButtonBox::rejected, this, &CNameDlg::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_name);
        layout->addWidget(m_check);
        layout->addWidget(box);
    }
    // Counts the press before looking at the name, so refused presses count too. A blank name
    // skips the base accept(), which leaves the dialog open for another answer.
    void accept() override
    {
        ++okPresses;
        if (!m_name->text().trimmed().isEmpty())
            CVDialog::accept();
    }
    // These initializers run after the CVDialog base is built and before the constructor body, so
    // the body can use the pointers. The dialog is the parent and deletes both controls.
    QLineEdit* m_name = new QLineEdit(this);
    QCheckBox* m_check = new QCheckBox(this);
    int okPresses = 0;
};
} // namespace

// The string table and the help opener stay in place for the whole run, from initTestCase() to
// cleanupTestCase(). The list of opened pages is emptied before each test, so a test can count its
// own.
class TstSuiteDialogs : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_table;
    QList<QUrl> m_opened;

private slots:
    // The seam plays answers through the real dialog: values typed into its controls, its own
    // buttons pressed, a refused answer followed by the next one, Cancel when none is left.
    void scriptedAnswersDriveTheRealDialog_data()
    {
        QTest::addColumn<QList<int>>("results");
        QTest::addColumn<QStringList>("names");
        // The "exec" column is the value exec() returns, which can differ from the scripted
        // result. "name" is the text left in the edit field at the end.
        QTest::addColumn<int>("exec");
        QTest::addColumn<int>("okPresses");
        QTest::addColumn<QString>("name");
        QTest::newRow("OK with a name")
            << QList<int>{QDialog::Accepted} << QStringList{"Ann"} << int(QDialog::Accepted) << 1 << "Ann";
        // The first answer types a blank and presses OK, which is refused with okPresses at 1. The
        // second types "Bob" and presses OK again, so the count ends at 2 and the dialog is
        // accepted.
        QTest::newRow("refused, then the retry")
            << QList<int>{QDialog::Accepted, QDialog::Accepted} << QStringList{" ", "Bob"}
            << int(QDialog::Accepted) << 2 << "Bob";
        // The only answer is used up by the refusal. The dialog is then cancelled, with the blank
        // still in the field and one OK press counted.
        QTest::newRow("refused, nothing left: cancelled")
            << QList<int>{QDialog::Accepted} << QStringList{" "} << int(QDialog::Rejected) << 1 << " ";
        // The scripted IDCANCEL presses Cancel, so exec() returns QDialog::Rejected and not
        // IDCANCEL. The name is still typed in first.
        QTest::newRow("Cancel") << QList<int>{IDCANCEL} << QStringList{"Cy"} << int(QDialog::Rejected) << 0
                                << "Cy";
        // The button closes the dialog through done(), past accept(), so okPresses stays 0.
        QTest::newRow("a button by its control id")
            << QList<int>{7000} << QStringList{"Di"} << 7000 << 0 << "Di";
    }
    void scriptedAnswersDriveTheRealDialog()
    {
        QFETCH(QList<int>, results);
        QFETCH(QStringList, names);
        QFETCH(int, exec);
        QFETCH(int, okPresses);
        QFETCH(QString, name);
        // Each row expects TimesAsked() to be 1, so answers and counts of the row before must be
        // gone.
        DialogScript::Clear();
        // Answer i pairs results[i] with names[i], so both lists of a row need the same length.
        for (qsizetype i = 0; i < results.size(); ++i)
            DialogScript::Push(QStringLiteral("NameDlg"), results[i], {{"name", names[i]}, {"check", true}});
        CNameDlg dlg;
        QCOMPARE(dlg.exec(), exec);
        QCOMPARE(dlg.okPresses, okPresses);
        QCOMPARE(dlg.m_name->text(), name);
        QVERIFY(dlg.m_check->isChecked());
        // A refused answer and its retry belong to one exec(), so two answers still count as asked
        // once.
        QCOMPARE(DialogScript::TimesAsked(QStringLiteral("NameDlg")), 1);
        // ApplyValues() returns the names for which the dialog has no control, so a misspelt key
        // in a script shows up.
        QCOMPARE(DialogScript::ApplyValues(&dlg, {{"nosuch", 1}}), QStringList{"nosuch"});
    }

    void initTestCase()
    {
        REQUIRE_PRIVATE_WORLD();
        m_table = m_dir.filePath("strings.tsv");
        // Text 7066 has two parts separated by an escaped line break: "Change the word" and
        // "Change". The tooltip test expects just the second part.
        QVERIFY(WriteWhole(m_table, "7065\tType your password\n7066\tChange the word\\nChange\n"));
        QVERIFY(CStringTable::AddTable(m_table));
        // Records the page address instead of starting a viewer. Returning true reports the page
        // as opened.
        HelpViewer::SetOpener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
        CProfileReg::SetDefaultProfileName("tester");
    }
    void cleanupTestCase()
    {
        CStringTable::RemoveTable(m_table);
        // The opener captured this object, so it is taken out before the object goes away.
        HelpViewer::SetOpener(nullptr);
    }
    void init() { m_opened.clear(); }

    void controlTooltips()
    {
        CVDialog dlg(6094);
        auto* edit = new QLineEdit(&dlg);
        auto* change = new QPushButton("Change", &dlg);
        auto* plain = new QPushButton("Plain", &dlg);
        // A control's id is also the id of its text in the string table: 7065 gives the edit field
        // "Type your password".
        dlg.SetControlId(edit, 7065);
        dlg.SetControlId(change, 7066);
        dlg.SetControlId(plain, 9999);      // no string: no tooltip
        QVERIFY(edit->toolTip().isEmpty()); // tooltips are off until turned on
        dlg.EnableToolTips();
        QCOMPARE(edit->toolTip(), QString("Type your password"));
        // The text from the table is "Change the word", a line break, then "Change". The tooltip
        // is the part after the break.
        QCOMPARE(change->toolTip(), QString("Change"));
        QVERIFY(plain->toolTip().isEmpty());
        QCOMPARE(dlg.GetDlgItem(7066), change);
        // An id that no control was given yields null.
        QCOMPARE(dlg.GetDlgItem(1), nullptr);
        // Switching off has to clear the texts already set on the controls.
        dlg.EnableToolTips(false);
        QVERIFY(edit->toolTip().isEmpty());
    }

    // F1 and the Help button open the bundled page at the dialog's context.
    void help()
    {
        CVDialog dlg(6050);
        QVERIFY(!dlg.OnHelp()); // no help file yet
        dlg.SetHelpInfo("MAILBOX.HLP", 6050);
        // The context is the dialog's number plus 0x20000. 6050 is 0x17a2, so the sum is 0x217a2,
        // which appears as "ctx-217a2" in the page address below.
        QCOMPARE(dlg.GetHelpContext(), 0x20000u + 6050u);
        auto* box = new QDialogButtonBox(QDialogButtonBox::Help, &dlg);
        dlg.ConnectHelpButton(box);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::keyClick(&dlg, Qt::Key_F1);
        box->button(QDialogButtonBox::Help)->click();
        // One page from F1 and one from the button.
        QCOMPARE(m_opened.size(), 2);
        const QUrl url = m_opened.front();
        QVERIFY(url.isLocalFile());
        QCOMPARE(url.fragment(), QString("ctx-217a2"));
        // Looks into the page itself, because an address with a fragment proves nothing unless the
        // page has an anchor of that name.
        QVERIFY(ReadWhole(url.toLocalFile()).contains("id=\"ctx-217a2\""));

        // A context the page does not know opens the page's top; an unknown file opens nothing.
        QCOMPARE(HelpViewer::PageUrl("mailbox.hlp", 0x12345).fragment(), QString());
        QVERIFY(!HelpViewer::Open("OTHER.HLP", 1));
        // Still two, so the refused file did not reach the opener.
        QCOMPARE(m_opened.size(), 2);
    }

    void alwaysShowNote()
    {
        // Each pair is a button's control id and its label. The same id is what Run() returns when
        // that button is pressed.
        const std::vector<std::pair<int, QString>> buttons{{1, "&Yes"}, {2, "&No"}};
        CAlwaysShowDlg dlg(6003, "Check for Default", "Make it the default?", "Always check", buttons);
        // The real dialog: the box starts as asked; the user clears it and presses No.
        bool startedTicked = false;
        // Run() blocks until the dialog closes, so the answer has to be prepared before the call.
        AnswerNextModal<CAlwaysShowDlg>([&](CAlwaysShowDlg* d) {
            startedTicked = d->GetCheckBox()->isChecked();
            // The box starts ticked, so one click clears it.
            d->GetCheckBox()->click();
            qobject_cast<QPushButton*>(d->GetDlgItem(2))->click();
        });
        QCOMPARE(dlg.Run(true), 2);
        QVERIFY(startedTicked);
        QVERIFY(!dlg.IsChecked());
        // Escape answers like the last button.
        AnswerNextModal<CAlwaysShowDlg>([](CAlwaysShowDlg* d) { QTest::keyClick(d, Qt::Key_Escape); });
        // The previous run left the box cleared. It is ticked again here because Run(true) sets
        // the starting state anew, and Escape does not touch it.
        QCOMPARE(dlg.Run(true), 2);
        QVERIFY(dlg.IsChecked());

        AlwaysShowScript::Clear();
        // Plays button 1 with the box cleared. The scripted state wins over the ticked start that
        // Run(true) asks for.
        AlwaysShowScript::Push(1, false);
        QCOMPARE(dlg.Run(true), 1);
        QVERIFY(!dlg.IsChecked());
        QCOMPARE(AlwaysShowScript::ShownCount(), 1);
        QCOMPARE(AlwaysShowScript::Remaining(), 0);
    }

    void scriptedFileChoosers()
    {
        FileDialogScript::Clear();
        // Answers are used in the order pushed, one for each chooser opened: a single path, a list
        // of two, then an empty one that stands for Cancel.
        FileDialogScript::Push("/tmp/a.txt");
        FileDialogScript::Push(QStringList{"/tmp/b", "/tmp/c"});
        FileDialogScript::Push(QString()); // cancelled
        QCOMPARE(VFileDialog::GetSaveFileName(nullptr, "Save As", "/tmp/proposed.txt", "Text (*.txt)"),
                 QString("/tmp/a.txt"));
        // The parentheses around the list are needed, because the preprocessor would otherwise
        // split the macro's arguments at the comma inside the braces.
        QCOMPARE(VFileDialog::GetOpenFileNames(nullptr, "Attach", "/tmp"), (QStringList{"/tmp/b", "/tmp/c"}));
        QCOMPARE(VFileDialog::GetExistingDirectory(nullptr, "Folder"), QString());
        const auto asked = FileDialogScript::AskedQuestions();
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked[0].kind, FileDialogScript::EKind::Save);
        // For a save question the recorded "dir" holds the whole proposed path, file name
        // included.
        QCOMPARE(asked[0].dir, QString("/tmp/proposed.txt"));
        QCOMPARE(asked[0].filter, QString("Text (*.txt)"));
        QCOMPARE(asked[2].kind, FileDialogScript::EKind::Directory);
    }

    void everyTopicHasATip_data()
    {
        QTest::addColumn<QString>("topic");
        // The topic doubles as the row's name, so a failure tells which topic has no text.
        for (const char* t : {"VantoricMailBox", "Attachment", "JunkMail", "AddressBook", "Filters",
                              "StandardFilter", "AggressiveFilter", "WriteMail", "WriteMailAddressBook"})
            QTest::newRow(t) << QString(t);
    }
    void everyTopicHasATip()
    {
        QFETCH(QString, topic);
        QVERIFY(!VTipsText(topic).isEmpty());
    }

    void tipsOnePerWindowAndDontShowAgain()
    {
        SetVTipsEnabled(true);
        // Suppression outlives a single window, so the topics used here are released first.
        SetVTipsTopicSuppressed("JunkMail", false);
        SetVTipsTopicSuppressed("Attachment", false);
        QWidget window;
        window.resize(600, 400);
        window.show();
        // An unknown topic and a missing window are both refused with false.
        QVERIFY(!ShowVTips(&window, "NoSuchTopic"));
        QVERIFY(!ShowVTips(nullptr, "JunkMail"));
        QVERIFY(ShowVTips(&window, "JunkMail"));
        QCOMPARE(CurrentVTipsTopic(&window), QString("JunkMail"));
        // Another topic replaces the window's tip.
        QVERIFY(ShowVTips(&window, "Attachment"));
        QCOMPARE(CurrentVTipsTopic(&window), QString("Attachment"));
        // Counts the tip dialogs that are children of the window. The JunkMail tip must be gone as
        // soon as the new one is shown, not just hidden.
        QCOMPARE(window.findChildren<QDialog*>("suiteVTip").size(), 1);

        // "Don't show this tip again", then closing: the topic stays away, also for a new window.
        auto* tip = window.findChild<QDialog*>("suiteVTip");
        tip->findChild<QCheckBox*>()->click();
        // The ticked box is checked for its effect after the tip has been closed.
        EndVTips(&window);
        QCOMPARE(CurrentVTipsTopic(&window), QString());
        QVERIFY(IsVTipsTopicSuppressed("Attachment"));
        QWidget other;
        QVERIFY(!ShowVTips(&other, "Attachment"));
        // Suppression works by topic, so JunkMail still shows in a window where Attachment is
        // refused.
        QVERIFY(ShowVTips(&other, "JunkMail"));

        // The switch for tests.
        SetVTipsEnabled(false);
        QWidget third;
        QVERIFY(!ShowVTips(&third, "JunkMail"));
        // The switch is shared by all windows, so it is turned on again for whatever runs next.
        SetVTipsEnabled(true);
        // `other` goes with its tip still open.
    }

    // A tip sits in its window's working area, clear of the toolbar, and never over a modal dialog
    // of another window: it goes when one opens, waits while it is open, and comes back after.
    void tipsKeepClearOfToolbarsAndModalDialogs()
    {
        SetVTipsEnabled(true);
        for (const char* t : {"JunkMail", "Filters", "AddressBook"})
            SetVTipsTopicSuppressed(t, false);
        QMainWindow window;
        // As tall as the mailbox's toolbar with its labels under the buttons.
        QToolBar* bar = window.addToolBar(QStringLiteral("Tools"));
        bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        bar->setIconSize(QSize(34, 26));
        // A filled picture of the full icon size gives the buttons their real height, so the
        // toolbar takes the room that the tip has to avoid.
        QPixmap picture(34, 26);
        picture.fill(Qt::darkCyan);
        for (int i = 0; i < 12; ++i)
            bar->addAction(QIcon(picture), QStringLiteral("Command %1").arg(i));
        // The central widget stands for the working area: the tip's whole frame must lie inside
        // it.
        window.setCentralWidget(new QWidget);
        window.setGeometry(40, 40, 700, 480);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget other;
        // The first window is 700 wide from x 40, so starting at 760 keeps the two side by side
        // without overlap.
        other.setGeometry(760, 40, 420, 300);
        other.show();
        const auto tipOf = [](QWidget* w) { return w->findChild<QDialog*>("suiteVTip"); };
        // Turns a widget's area into screen coordinates, the ones a top-level tip's
        // frameGeometry() uses. Without this the rectangles could not be compared.
        const auto global = [](QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };

        QVERIFY(ShowVTips(&window, "JunkMail"));
        QDialog* tip = tipOf(&window);
        QVERIFY(tip && tip->isVisible());
        QVERIFY2(
            !tip->frameGeometry().intersects(global(bar)),
            qPrintable(
                QStringLiteral("tip at %1, toolbar down to %2").arg(tip->y()).arg(global(bar).bottom())));
        QVERIFY(global(window.centralWidget()).contains(tip->frameGeometry()));

        QDialog modal(&window);
        auto* field = new QLineEdit(&modal);
        modal.resize(300, 200);
        // The results are stored and checked after exec() returns. A failing QVERIFY inside the
        // callback would leave just the callback, before accept(), and the modal dialog would stay
        // open.
        bool hiddenWhileOpen = false, laterWaits = false, ownShows = false, sameTopicKept = false;
        // Set up before exec(), which does not return until the callback accepts the dialog.
        ModalTest::WhenModalOpens([&](QWidget* open) {
            hiddenWhileOpen = !tip->isVisible();
            // Asked for while the dialog is open: waits, as a tip for another window does.
            sameTopicKept = ShowVTips(&window, "JunkMail") && tipOf(&window) == tip && !tip->isVisible();
            // True from ShowVTips() does not mean visible: the tip exists and its topic is
            // reported, but it stays hidden until the modal dialog closes.
            laterWaits = ShowVTips(&other, "Filters") && !tipOf(&other)->isVisible() &&
                         CurrentVTipsTopic(&other) == QLatin1String("Filters");
            // A tip for a control of the dialog itself belongs over it.
            ownShows = ShowVTips(field, "AddressBook") && tipOf(field)->isVisible();
            // Closes the dialog's own tip before the dialog itself.
            EndVTips(field);
            static_cast<QDialog*>(open)->accept();
        });
        QCOMPARE(modal.exec(), int(QDialog::Accepted));
        QVERIFY(hiddenWhileOpen);
        QVERIFY(sameTopicKept);
        QVERIFY(laterWaits);
        QVERIFY(ownShows);
        // The tips may come back a little after exec() returns, so the check is repeated until it
        // holds or times out.
        QTRY_VERIFY(tip->isVisible());
        QTRY_VERIFY(tipOf(&other)->isVisible());
        // The tip must be clear of the toolbar after its return as well, not just when first
        // shown.
        QVERIFY(!tip->frameGeometry().intersects(global(bar)));
        QCOMPARE(CurrentVTipsTopic(&window), QString("JunkMail"));
        EndVTips(&window);
        EndVTips(&other);
    }
};

QTEST_MAIN(TstSuiteDialogs)
#include "tst_suitedialogs.moc"
