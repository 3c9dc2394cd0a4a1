// The folder dialogs as the user meets them (shown, typed into, clicked) on a real store, and the
// scripted answers other windows' tests rely on.

#include "FolderTestFixture.h"
#include "maildoc/folders/CMailFolderTreeView.h"
#include "maildoc/folders/CNewFolderDlg.h"
#include "maildoc/folders/CRenameFolderDlg.h"
#include "maildoc/folders/CSelectFolderClient.h"
#include "maildoc/folders/CSelectFolderDlg.h"
#include "maildoc/folders/FolderTreeMessages.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace FolderTest;

namespace {
// Lets a test state its rule as a lambda. The rule must be set before a dialog asks, since calling
// an empty std::function throws.
class CRuleClient : public CSelectFolderClient
{
public:
    std::function<bool(FolderID)> rule;
    bool CanSelectFolder(FolderID id) override { return rule(id); }
};

// Waits (inside a dialog's event loop) until its picker has been filled.
bool WaitForPicker(CMailFolderTreeCtrl* picker)
{
    // A selected folder is taken as the sign that the tree is filled. qWaitFor keeps handling
    // events meanwhile, so the filling can go on; after five seconds without a selection the
    // result is false.
    return QTest::qWaitFor([picker] { return picker->GetSelectedFolderID() != INVALID_FOLDER_ID; }, 5000);
}
} // namespace

// Qt Test calls init and cleanup around every test function and every data row, so each starts
// with a fresh host, a new profile and the same small tree: apple and Banana under the root, pip
// inside apple. Tests may therefore add or move folders freely.
class TestFolderDialogs : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    // Counts up over the whole run, as one object runs all tests: the profiles are "dlg1", "dlg2"
    // and so on, and no name comes twice.
    int m_profiles = 0;
    FolderID m_apple = INVALID_FOLDER_ID, m_banana = INVALID_FOLDER_ID, m_pip = INVALID_FOLDER_ID;

    CMailFolderTree* folders() const { return GetMailFolderTree(); }

private slots:
    void init()
    {
        // The host is made before the component starts, and cleanup lets it go only after the
        // component has stopped.
        m_host = std::make_unique<TestHost>();
        QVERIFY(StartComponent("dlg" + std::to_string(++m_profiles)));
        m_apple = MakeFolder(folders()->GetRootFolderID(), "apple");
        m_banana = MakeFolder(folders()->GetRootFolderID(), "Banana");
        m_pip = MakeFolder(m_apple, "pip");
        QVERIFY(m_pip != INVALID_FOLDER_ID);
    }
    void cleanup()
    {
        StopComponent();
        m_host.reset();
    }

    // A row with a message expects the dialog to refuse the name and stay open, hence its result
    // 0. A name that is empty after trimming is not refused: OK then closes the dialog with
    // IDCANCEL.
    void nameDialogOk_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("result"); // 0: the dialog stays open
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("blanks trimmed") << "  Work\t " << IDOK << "Work"
                                        << "";
        QTest::newRow("inner blanks kept") << "My  Work" << IDOK << "My  Work"
                                           << "";
        QTest::newRow("blanks only") << "    " << IDCANCEL << ""
                                     << "";
        QTest::newRow("empty") << "" << IDCANCEL << ""
                               << "";
        QTest::newRow("backslash, checked before trimming")
            << "  a\\b" << 0 << ""
            << "Folder names may not contain '\\' characters.";
        QTest::newRow("backslash only, not blank") << "\\" << 0 << ""
                                                   << "Folder names may not contain '\\' characters.";
    }
    void nameDialogOk()
    {
        QFETCH(QString, typed);
        QFETCH(int, result);
        QFETCH(QString, name);
        QFETCH(QString, message);
        CRenameFolderDlg dlg(QString(), false);
        // Shown without DoModal, so the call returns and the test can type and click from here.
        dlg.show();
        QTest::keyClicks(dlg.GetNameEdit(), typed);
        // The answer must be waiting before the click, because the question is asked while the
        // click is being handled.
        if (!message.isEmpty())
            MessageBoxScript::Push(IDOK);
        QTest::mouseClick(dlg.GetOkButton(), Qt::LeftButton);
        // Compares the whole list of questions, so an unexpected one fails the rows without a
        // message too.
        QCOMPARE(AskedTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(dlg.isVisible(), result == 0);
        // With 0 the dialog is still open and has no result or name to compare.
        if (result) {
            QCOMPARE(dlg.result(), result);
            QCOMPARE(dlg.GetName(), name);
        }
    }

    void nameFieldAndCaptions()
    {
        CRenameFolderDlg rename(QStringLiteral("apple"), true);
        QCOMPARE(rename.windowTitle(), QStringLiteral("Rename Folder"));
        QCOMPARE(rename.GetNameEdit()->text(), QStringLiteral("apple"));
        // The flag decides what becomes of the name passed in: with true it fills the field, with
        // false it is ignored and the field starts empty.
        CRenameFolderDlg create(QStringLiteral("apple"), false);
        QCOMPARE(create.windowTitle(), QStringLiteral("Create New Folder"));
        QVERIFY(create.GetNameEdit()->text().isEmpty());
        create.show();
        // One character more than the field takes: of 32 typed, 31 remain.
        QTest::keyClicks(create.GetNameEdit(), QString(32, QLatin1Char('x')));
        QCOMPARE(create.GetNameEdit()->text().size(), qsizetype(31));
        QCOMPARE(create.GetHelpContext(), 0x20000u + 6031u);
    }

    // The mailbox's Move Folder, through the real dialog: OK follows CanMoveFolderTo for each
    // folder picked, and again when the engine changes while the same folder stays picked.
    void moveDialogOkFollowsCanMoveFolderTo()
    {
        CRecorder frame;
        auto* view = new CMailFolderTreeView(nullptr, &frame);
        view->SetNotifyWnd(&frame);
        frame.show();
        view->InitializeTree(false, INVALID_FOLDER_ID, nullptr);
        // The items looked up next exist only once the tree is loaded, so the test waits for the
        // message that says so.
        QTRY_COMPARE(frame.Count(WM_MBX_FOLDERS_LOADED), 1);
        view->GetTreeCtrl()->setCurrentItem(view->GetTreeCtrl()->FindFolderItem(m_apple));

        // The targets include the folder itself and its own child, besides the root, two standard
        // folders and a sibling.
        const std::vector<FolderID> targets = {folders()->GetRootFolderID(),
                                               folders()->GetInboxFolderID(),
                                               folders()->GetOutboxFolderID(),
                                               m_apple,
                                               m_pip,
                                               m_banana};
        std::vector<bool> expected, enabled;
        // Asked before the dialog opens, while Banana has no child named "apple"; the folder made
        // later must not influence these answers.
        for (FolderID t : targets)
            expected.push_back(folders()->CanMoveFolderTo(m_apple, t));
        // The lambda only notes what it sees, and the checks follow once the dialog has closed. A
        // failing QVERIFY inside it would return from the lambda alone and leave the dialog open,
        // with MoveSelectedFolder still waiting.
        bool filled = false, initiallySelected = false, grayedWhenEngineChanged = false;
        QString caption, prompt;
        WhenModalOpens([&](QWidget* w) {
            auto* dlg = qobject_cast<CSelectFolderDlg*>(w);
            if (!dlg) {
                w->close();
                return;
            }
            caption = dlg->windowTitle();
            prompt = dlg->GetPromptLabel()->text();
            CMailFolderTreeCtrl* picker = dlg->GetTreeCtrl();
            filled = WaitForPicker(picker);
            initiallySelected = dlg->GetSelectedFolderID() == m_apple;
            for (FolderID t : targets) {
                picker->setCurrentItem(picker->FindFolderItem(t));
                // Read straight after the pick with no events handled in between, so the button
                // must follow the selection at once.
                enabled.push_back(dlg->GetOkButton()->isEnabled());
            }
            // Banana stays picked; a child named like the moved folder appears in it. The
            // dialog's own event loop must go idle to notice, so the test steps out of it.
            picker->setCurrentItem(picker->FindFolderItem(m_banana));
            MakeFolder(m_banana, "apple");
            // dlg and picker are copied because they are locals of the outer lambda, which has
            // returned when the timer fires. The rest may go by reference: those variables belong
            // to the test function, which is still inside MoveSelectedFolder. Naming dlg as
            // context drops the call if the dialog is gone by then.
            QTimer::singleShot(100, dlg, [&, dlg, picker] {
                grayedWhenEngineChanged = !dlg->GetOkButton()->isEnabled();
                picker->setCurrentItem(picker->FindFolderItem(folders()->GetInboxFolderID()));
                QTest::mouseClick(dlg->GetOkButton(), Qt::LeftButton);
                // If OK did not close the dialog, this does, so that the test fails in its checks
                // instead of hanging.
                if (dlg->isVisible())
                    dlg->reject();
            });
        });
        // Returns only after the lambdas above have closed the dialog.
        view->MoveSelectedFolder();
        QVERIFY(filled);
        QCOMPARE(caption, QStringLiteral("Move Folder"));
        QCOMPARE(prompt, QStringLiteral("Where do you want to move the folder?"));
        QVERIFY(initiallySelected);
        QCOMPARE(enabled, expected);
        QVERIFY(grayedWhenEngineChanged);
        // Tried repeatedly, since the tree may show the move only after more events have run.
        QTRY_COMPARE(view->GetTreeCtrl()->FindFolderItem(m_apple)->parent(),
                     view->GetTreeCtrl()->FindFolderItem(folders()->GetInboxFolderID()));
    }

    // The picker: select-only, filled once and deaf to later changes, no menu, and Cancel
    // returning no folder.
    void selectDialogPickerAndCancel()
    {
        CRecorder witness; // a registered tree, to know when the engine has told the trees
        auto* live = new CMailFolderTreeView(nullptr, &witness);
        live->InitializeTree(false, INVALID_FOLDER_ID, nullptr);
        CSelectFolderDlg dlg(QStringLiteral("Pick"), QStringLiteral("Pick one:"), m_banana, nullptr);
        FolderID whileOpen = 0;
        bool noMenu = false, deaf = false;
        WhenModalOpens([&](QWidget*) {
            CMailFolderTreeCtrl* picker = dlg.GetTreeCtrl();
            // Checks the picker's model for consistency during the steps below and reports
            // violations as test failures.
            QAbstractItemModelTester tester(picker->model(),
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
            if (WaitForPicker(picker)) {
                whileOpen = dlg.GetSelectedFolderID();
                // Presses on a real item, apple, so that a missing menu can't be put down to a
                // click on empty space.
                QTest::mousePress(picker->viewport(), Qt::RightButton, {},
                                  picker->visualItemRect(picker->FindFolderItem(m_apple)).center());
                noMenu = !QApplication::activePopupWidget() && !picker->IsMenuShowing() &&
                         picker->dragDropMode() == QAbstractItemView::NoDragDrop;
                const FolderID added = MakeFolder(m_apple, "late");
                // Both halves are needed: that the live tree shows the new folder proves the
                // change was announced, and only then does its absence from the picker mean
                // anything.
                deaf = QTest::qWaitFor([&] { return live->GetTreeCtrl()->FindFolderItem(added); }, 2000) &&
                       !picker->FindFolderItem(added);
            }
            // Stands outside the condition so that the dialog also closes, and DoModal returns,
            // when the picker was never filled.
            QTest::mouseClick(dlg.GetCancelButton(), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModal(), IDCANCEL);
        QCOMPARE(whileOpen, m_banana);
        QVERIFY(noMenu);
        QVERIFY(deaf);
        // Banana was selected while the dialog was open, so this shows that Cancel discards the
        // selection.
        QCOMPARE(dlg.GetSelectedFolderID(), INVALID_FOLDER_ID);
    }

    void newFolderDialogOkFollowsCanCreateNewChildFolder()
    {
        CNewFolderDlg dlg;
        dlg.show();
        CMailFolderTreeCtrl* picker = dlg.GetTreeCtrl();
        // With nothing picked by the test, the inbox is the parent the dialog proposes.
        QTRY_COMPARE(picker->GetSelectedFolderID(), folders()->GetInboxFolderID());
        QTRY_VERIFY(dlg.GetOkButton()->isEnabled());
        // The outbox can't take a new child folder, so picking it must gray OK; Banana below turns
        // it on again.
        picker->setCurrentItem(picker->FindFolderItem(folders()->GetOutboxFolderID()));
        QVERIFY(!dlg.GetOkButton()->isEnabled());
        // Enter while grayed does nothing either.
        QTest::keyClick(dlg.GetNameEdit(), Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        picker->setCurrentItem(picker->FindFolderItem(m_banana));
        QVERIFY(dlg.GetOkButton()->isEnabled());
        // The name is trimmed here as in the rename dialog: " Later " comes back as "Later".
        QTest::keyClicks(dlg.GetNameEdit(), QStringLiteral(" Later "));
        QTest::mouseClick(dlg.GetOkButton(), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), IDOK);
        QCOMPARE(dlg.GetName(), QStringLiteral("Later"));
        QCOMPARE(dlg.GetParentFolderID(), m_banana);
    }

    // What other windows' tests script: a refused answer is followed by the next one, or by
    // Cancel when there is none; values left out take the dialog's own defaults.
    void scriptedAnswers()
    {
        // The first answer is refused for its backslash, which asks one question and uses up the
        // pushed IDOK; the second is then taken and trimmed to "ok". The single asked text
        // confirms that there was exactly one refusal.
        DialogScript::Push(QStringLiteral("RenameFolderDlg"), IDOK, {{"name", "a\\b"}});
        DialogScript::Push(QStringLiteral("RenameFolderDlg"), IDOK, {{"name", " ok "}});
        MessageBoxScript::Push(IDOK);
        CRenameFolderDlg rename(QStringLiteral("x"), true);
        QCOMPARE(rename.DoModal(), IDOK);
        QCOMPARE(rename.GetName(), QStringLiteral("ok"));
        QCOMPARE(AskedTexts().size(), qsizetype(1));

        CRuleClient notPip;
        notPip.rule = [this](FolderID id) { return id != m_pip; };
        // No folder is given, so the answer stands for pip, the initial folder. The rule refuses
        // pip and no further answer is queued, so the dialog ends with IDCANCEL and no folder.
        DialogScript::Push(QStringLiteral("SelectFolderDlg"), IDOK); // the initial folder
        CSelectFolderDlg refused(QStringLiteral("c"), QStringLiteral("p"), m_pip, &notPip);
        QCOMPARE(refused.DoModal(), IDCANCEL);
        QCOMPARE(refused.GetSelectedFolderID(), INVALID_FOLDER_ID);
        // Same initial folder and rule, but the scripted apple takes the place of pip and passes.
        DialogScript::Push(QStringLiteral("SelectFolderDlg"), IDOK, {{"folder", uint(m_apple)}});
        CSelectFolderDlg accepted(QStringLiteral("c"), QStringLiteral("p"), m_pip, &notPip);
        QCOMPARE(accepted.DoModal(), IDOK);
        QCOMPARE(accepted.GetSelectedFolderID(), m_apple);

        DialogScript::Push(QStringLiteral("NewFolderDlg"), IDOK, {{"name", "n"}});
        CNewFolderDlg created;
        QCOMPARE(created.DoModal(), IDOK);
        QCOMPARE(created.GetParentFolderID(), folders()->GetInboxFolderID());
        // The scripted outbox is refused just as it is when picked by hand, and with the queue
        // empty the result is IDCANCEL.
        DialogScript::Push(QStringLiteral("NewFolderDlg"), IDOK,
                           {{"name", "n"}, {"parent", uint(folders()->GetOutboxFolderID())}});
        CNewFolderDlg intoOutbox;
        QCOMPARE(intoOutbox.DoModal(), IDCANCEL);
    }
};

// Supplies main with a QApplication. The moc file is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_MAIN(TestFolderDialogs)
#include "tst_folderdialogs.moc"
