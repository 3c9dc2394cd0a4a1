// The person dialog's checks with their messages, the editor over both real lists, the picker, and
// the properties dialog, as the mailbox and write windows reach them.

#include "NotificationsDelivered.h"
#include "PeopleTestFixture.h"
#include "maildoc/people/CEditPersonDlg.h"
#include "maildoc/people/CPersonListEditorDlg.h"
#include "maildoc/people/CPersonPropertiesDlg.h"
#include "maildoc/people/CPersonSelectDlg.h"
#include "maildoc/people/PersonDialogHooks.h"
#include "suite/CStringTable.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace PeopleTest;

// Dialogs are answered in two ways here. DialogScript and MessageBoxScript queue answers that a
// dialog takes without being shown, while WhenModalOpens registers a callback that works on the
// real window from inside its modal loop. Both must be set up before the call that opens the
// dialog, because that call returns only when the dialog is done. Each case, and each data row,
// runs on a component and profile of its own.
class TestPersonDialogs : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    // Numbers the profiles people1, people2 and so on, so that each row starts with empty lists.
    int m_profiles = 0;

    CPersonList* book() const { return GetAddressBook(); }

    // Queues one OK answer for the next person dialog. Answers are taken in the order they were
    // pushed.
    static void PushPerson(const QString& name, const QString& address)
    {
        DialogScript::Push(QLatin1String(CEditPersonDlg::kScriptName), IDOK,
                           {{QStringLiteral("name"), name}, {QStringLiteral("address"), address}});
    }

private slots:
    void init()
    {
        // The host has to exist before the component starts, and cleanup takes them down in the
        // reverse order.
        m_host = std::make_unique<TestHost>();
        QVERIFY(StartComponent("people" + std::to_string(++m_profiles)));
    }
    void cleanup()
    {
        // Also clears the scripts, so an answer that was not used cannot reach the next case.
        StopComponent();
        m_host.reset();
    }

    void checkPerson_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        // The string id of the expected message, or 0 when the person is accepted. The kept
        // columns are read only in that case.
        QTest::addColumn<uint>("refusal");
        QTest::addColumn<QString>("keptName");
        QTest::addColumn<QString>("keptAddress");
        QTest::newRow("trimmed at both ends") << "  Jane Miller \t"
                                              << " jane@example.org  " << 0u << "Jane Miller"
                                              << "jane@example.org";
        QTest::newRow("empty name") << ""
                                    << "jane@example.org" << 7638u << ""
                                    << "";
        QTest::newRow("blanks-only name") << "   "
                                          << "jane@example.org" << 7638u << ""
                                          << "";
        QTest::newRow("name with semicolon") << "Miller; Jane"
                                             << "jane@example.org" << 7644u << ""
                                             << "";
        QTest::newRow("name with at sign") << "jane@home"
                                           << "jane@example.org" << 7644u << ""
                                           << "";
        // Both fields are bad here. Getting 7644 and not 7639 shows that the name is checked in
        // full before the address is looked at.
        QTest::newRow("name checked before empty address") << "a<b"
                                                           << "" << 7644u << ""
                                                           << "";
        // The address is trimmed before the check, so two blanks count as empty.
        QTest::newRow("empty address") << "Jane"
                                       << "  " << 7639u << ""
                                       << "";
        // This address also lacks a domain, which alone would give 7645. The check for forbidden
        // characters has to come first to give 7696.
        QTest::newRow("comma before internet check") << "Jane"
                                                     << "jane,bob" << 7696u << ""
                                                     << "";
        QTest::newRow("angle bracket") << "Jane"
                                       << "<jane@example.org>" << 7696u << ""
                                       << "";
        QTest::newRow("no domain") << "Jane"
                                   << "jane" << 7645u << ""
                                   << "";
        // A domain of a single label is refused with the same message as no domain at all.
        QTest::newRow("one-label domain") << "Jane"
                                          << "jane@localhost" << 7645u << ""
                                          << "";
    }
    // Each refusal comes from the dialog with its own text and keeps it open; a scripted user who then
    // types a good person gets through, and what is kept is trimmed.
    void checkPerson()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(uint, refusal);
        QFETCH(QString, keptName);
        QFETCH(QString, keptAddress);

        PushPerson(name, address);
        if (refusal) {
            // Answers the warning that stands between the two attempts.
            MessageBoxScript::Push(IDOK);
            PushPerson(QStringLiteral("Bob"), QStringLiteral("bob@example.org"));
        }
        CEditPersonDlg dlg(QStringLiteral("Add"), QString(), QString());
        // One call uses up both scripted persons when the first is refused: the dialog warns,
        // stays open and then accepts Bob.
        QCOMPARE(dlg.DoModal(), IDOK);
        if (refusal) {
            // The whole list is compared, so a second warning would fail as well.
            QCOMPARE(AskedTexts(), QStringList{CStringTable::Load(refusal)});
            // Without this, a missing string would compare equal to an empty message and pass.
            QVERIFY(!CStringTable::Load(refusal).isEmpty());
            QCOMPARE(MessageBoxScript::AskedQuestions().first().type, MB_OK | MB_ICONWARNING);
            QCOMPARE(dlg.GetDisplayName(), QStringLiteral("Bob"));
        } else {
            QVERIFY(AskedTexts().isEmpty());
            QCOMPARE(dlg.GetDisplayName(), keptName);
            QCOMPARE(dlg.GetAddress(), keptAddress);
        }
    }

    // Shown for real: OK with a refused address says why and the dialog stays; Cancel ends it.
    void shownDialogStaysOpenOnRefusal()
    {
        CEditPersonDlg dlg(QStringLiteral("Edit Address Book Entry"), QStringLiteral("Jane"),
                           QStringLiteral("jane"));
        // Only the warning is scripted. The dialog has no answer queued, so it is really shown and
        // runs its own loop.
        MessageBoxScript::Push(IDOK);
        bool stayedOpen = false;
        WhenModalOpens([&](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Edit Address Book Entry"));
            auto* address =
                qobject_cast<QLineEdit*>(static_cast<CVDialog*>(w)->GetDlgItem(CEditPersonDlg::IDC_ADDRESS));
            QVERIFY(address);
            QCOMPARE(address->toolTip(), CStringTable::Load(1003));
            // Return in the edit field presses the default button, which is OK here.
            QTest::keyClick(address, Qt::Key_Return);
            // Noted before reject() hides the window, and checked after DoModal because a failed
            // check inside the callback leaves only the callback.
            stayedOpen = w->isVisible();
            static_cast<QDialog*>(w)->reject();
        });
        QCOMPARE(dlg.DoModal(), IDCANCEL);
        QVERIFY(stayedOpen);
        QCOMPARE(AskedTexts(), QStringList{CStringTable::Load(7645)});
    }

    void editorUses_data()
    {
        // 0 stands for the address book and 1 for the blocked senders.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("addCaption");
        QTest::addColumn<uint>("helpContext");
        QTest::newRow("address book") << 0 << "Address Book Editor"
                                      << "Addresses:"
                                      << "Add Address Book Entry" << 0x20000u + 6058;
        QTest::newRow("blocked senders") << 1 << "Blocked Senders Editor"
                                         << "Blocked senders:"
                                         << "Add New Blocked Sender" << 0x20000u + 6059;
    }
    // The mailbox's two commands open one editor over the right list, captioned for it; its Add
    // stores in that list only.
    void editorUses()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QString, label);
        QFETCH(QString, addCaption);
        QFETCH(uint, helpContext);
        CPersonList* list = kind == 0 ? GetAddressBook() : GetBlockedSenderList();
        CPersonList* other = kind == 0 ? GetBlockedSenderList() : GetAddressBook();
        // Goes into one list only, so finding exactly this row in the editor proves that it opened
        // over the right list.
        Add(list, "Zed", "zed@example.org");

        QString seenAddCaption;
        // Two modal loops are nested here. This callback runs in the editor's loop and registers a
        // second one for the person dialog before it presses Add.
        WhenModalOpens([&](QWidget* w) {
            auto* dlg = qobject_cast<CPersonListEditorDlg*>(w);
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), caption);
            QCOMPARE(qobject_cast<QLabel*>(dlg->GetDlgItem(CPersonListEditorDlg::IDC_LABEL))->text(), label);
            QCOMPARE(dlg->GetHelpContext(), helpContext);
            QCOMPARE(Rows(dlg->GetListCtrl()), QStringList{"Zed <zed@example.org>"});
            QCOMPARE(SelectedNames(dlg->GetListCtrl()), QStringList{"Zed"});
            // The person dialog opens for real, so its caption can be seen.
            WhenModalOpens([&](QWidget* person) {
                // Kept in an outer variable, because the person dialog is gone by the time the
                // caption is compared.
                seenAddCaption = person->windowTitle();
                qobject_cast<QLineEdit*>(
                    static_cast<CVDialog*>(person)->GetDlgItem(CEditPersonDlg::IDC_DISPLAY_NAME))
                    ->setText(QStringLiteral("Amy"));
                qobject_cast<QLineEdit*>(
                    static_cast<CVDialog*>(person)->GetDlgItem(CEditPersonDlg::IDC_ADDRESS))
                    ->setText(QStringLiteral("amy@example.org"));
                static_cast<QDialog*>(person)->accept();
                // Close, once the person dialog's own loop has ended.
                QTimer::singleShot(0, dlg,
                                   [dlg] { qobject_cast<QPushButton*>(dlg->GetDlgItem(IDOK))->click(); });
            });
            // Does not return until the person dialog has closed, so the inner callback must
            // already be in place.
            dlg->GetButton(CPersonListEditorDlg::IDC_ADD)->click();
        });
        // Blocks until the inner callback's timer has pressed the editor's OK button.
        QVERIFY(EditPersonListModal(nullptr, kind == 0 ? PLK_ADDRESS_BOOK : PLK_BLOCKED_SENDERS));
        QCOMPARE(seenAddCaption, addCaption);
        PersonID id = INVALID_PERSON_ID;
        // Looked up in the engine's list, as the editor and its rows no longer exist.
        QVERIFY(list->FindPersonByAddress("amy@example.org", id));
        QVERIFY(!other->ContainsAddress("amy@example.org"));
    }

    // Add, edit and delete with the buttons: the engine stores each at once, the rows follow in name
    // order, and the selection ends where the user can go on.
    void editorButtons()
    {
        // Added out of order and in mixed case. A plain byte comparison would put every capital
        // before carol, so the expected rows show that sorting ignores case.
        Add(book(), "carol", "carol@example.org");
        Add(book(), "Alice", "alice@example.org");
        // The dialog is never run modally; its buttons are clicked directly, and each click
        // returns once the scripted person dialog has been answered.
        CPersonListEditorDlg dlg(CPersonListEditorDlg::AddressBookUse(), book());
        CPersonListCtrl* list = dlg.GetListCtrl();
        // Watches the model through all the changes below and reports row signals that do not
        // match its contents.
        QAbstractItemModelTester tester(list->model());
        QCOMPARE(Rows(list), (QStringList{"Alice <alice@example.org>", "carol <carol@example.org>"}));

        PushPerson(QStringLiteral(" Bob "), QStringLiteral("bob@example.org"));
        dlg.GetButton(CPersonListEditorDlg::IDC_ADD)->click();
        // The extra parentheses keep the macro from splitting the list at its commas. Bob is
        // stored without the blanks that were typed around the name.
        QCOMPARE(Rows(list), (QStringList{"Alice <alice@example.org>", "Bob <bob@example.org>",
                                          "carol <carol@example.org>"}));
        PersonID bob = INVALID_PERSON_ID;
        // The id, not the row number, identifies Bob from here on, because the edit moves the row.
        QVERIFY(book()->FindPersonByAddress("bob@example.org", bob));

        // Editing re-sorts the row by its new name and keeps it selected.
        list->SelectRow(list->FindRow(bob));
        QVERIFY(dlg.GetButton(CPersonListEditorDlg::IDC_EDIT)->isEnabled());
        PushPerson(QStringLiteral("Zoe"), QStringLiteral("zoe@example.org"));
        dlg.GetButton(CPersonListEditorDlg::IDC_EDIT)->click();
        QCOMPARE(Rows(list), (QStringList{"Alice <alice@example.org>", "carol <carol@example.org>",
                                          "Zoe <zoe@example.org>"}));
        // Bob was in row 1 and Zoe is in row 2, so the selection has followed the person and not
        // the position.
        QCOMPARE(SelectedNames(list), QStringList{"Zoe"});
        CPerson stored;
        // The old id still finds the person, so an edit changes the entry in place and does not
        // delete and add it again.
        QVERIFY(book()->GetPerson(bob, stored));
        QCOMPARE(stored.GetDisplayName(), std::string("Zoe"));

        // A cancelled edit changes nothing.
        DialogScript::Push(QLatin1String(CEditPersonDlg::kScriptName), IDCANCEL);
        dlg.GetButton(CPersonListEditorDlg::IDC_EDIT)->click();
        QCOMPARE(list->topLevelItemCount(), 3);

        // Edit is for exactly one row; Delete takes all selected without asking.
        list->SelectRow(0);
        // Passing false adds the row to the selection; without it the row would replace the one
        // selected before.
        list->SelectRow(1, false);
        QVERIFY(!dlg.GetButton(CPersonListEditorDlg::IDC_EDIT)->isEnabled());
        QVERIFY(dlg.GetButton(CPersonListEditorDlg::IDC_DELETE)->isEnabled());
        dlg.GetButton(CPersonListEditorDlg::IDC_DELETE)->click();
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
        QCOMPARE(Rows(list), QStringList{"Zoe <zoe@example.org>"});
        // Alice and carol are gone, and the selection moves to the remaining row so that Delete
        // can be pressed again straight away.
        QCOMPARE(SelectedNames(list), QStringList{"Zoe"});
        QCOMPARE(book()->GetPersonCount(), std::size_t(1));

        // Works on the row that was selected automatically, with no SelectRow in between.
        dlg.GetButton(CPersonListEditorDlg::IDC_DELETE)->click();
        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY(!dlg.GetButton(CPersonListEditorDlg::IDC_DELETE)->isEnabled());
        QVERIFY(!dlg.GetButton(CPersonListEditorDlg::IDC_EDIT)->isEnabled());
        QVERIFY(dlg.GetButton(CPersonListEditorDlg::IDC_ADD)->isEnabled());

        // The editor's own changes are applied once: none comes back as a second row.
        QVERIFY(NotificationsDelivered());
        QCOMPARE(list->topLevelItemCount(), 0);
    }

    // The control's own requests (keys, double-click) reach the editor, which answers with the person
    // dialog; the delete query is always yes.
    void editorAnswersTheControlsRequests()
    {
        Add(book(), "Alice", "alice@example.org");
        CPersonListEditorDlg dlg(CPersonListEditorDlg::AddressBookUse(), book());
        CPersonListCtrl* list = dlg.GetListCtrl();
        // Queued before the key press, because the editor opens the person dialog while it handles
        // the key.
        PushPerson(QStringLiteral("Dan"), QStringLiteral("dan@example.org"));
        QTest::keyClick(list, Qt::Key_Insert);
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(DialogScript::TimesAsked(QLatin1String(CEditPersonDlg::kScriptName)), 1);

        list->SelectRow(list->FindRow(0));
        // The address stays the same, which shows that a person may keep the address they already
        // have in the list.
        PushPerson(QStringLiteral("Alicia"), QStringLiteral("alice@example.org"));
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(list->GetEntry(0).GetDisplayName(), std::string("Alicia"));

        // Nothing is selected anew, so this edits the same person again. Alicia and Ann both sort
        // before Dan, which keeps the entry in row 0.
        PushPerson(QStringLiteral("Ann"), QStringLiteral("alice@example.org"));
        SendWindowMessage(&dlg, 0x34EB); // a double-click, as the control reports it
        QCOMPARE(list->GetEntry(0).GetDisplayName(), std::string("Ann"));

        // No message box answer is queued, because deleting does not ask.
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(Rows(list), QStringList{"Dan <dan@example.org>"});
    }

    // The picker hands out the selected persons in row order; Cancel hands out none.
    void picker()
    {
        // Added as Zed, Mia, Amy and later selected as Zed, then Amy. The expected result of Amy,
        // then Zed matches neither order, only that of the rows.
        const PersonID zed = Add(book(), "Zed", "zed@example.org");
        Add(book(), "Mia", "mia@example.org");
        const PersonID amy = Add(book(), "Amy", "amy@example.org");
        {
            CPersonSelectDlg dlg(QStringLiteral("Select Person"), QStringLiteral("Senders:"), book());
            QVERIFY(dlg.GetListCtrl()->header()->isHidden());
            QCOMPARE(Rows(dlg.GetListCtrl()).size(), 3);
            WhenModalOpens([&](QWidget* w) {
                dlg.GetListCtrl()->SelectRow(dlg.GetListCtrl()->FindRow(zed));
                // Adds to the selection. Mia sits between the two and stays unselected, so the
                // picker has to skip a row.
                dlg.GetListCtrl()->SelectRow(dlg.GetListCtrl()->FindRow(amy), false);
                static_cast<QDialog*>(w)->accept();
            });
            QCOMPARE(dlg.DoModal(), IDOK);
            CPerson p;
            QStringList got;
            // GetFirstSelectedPerson starts the walk and GetNextSelectedPerson carries it on;
            // either returns false when no person is left.
            for (bool ok = dlg.GetFirstSelectedPerson(p); ok; ok = dlg.GetNextSelectedPerson(p))
                got << QString::fromStdString(p.GetDisplayName() + " " + p.GetAddress());
            QCOMPARE(got, (QStringList{"Amy amy@example.org", "Zed zed@example.org"}));
            // Asking again after the end still gives false and does not start over.
            QVERIFY(!dlg.GetNextSelectedPerson(p));
        }
        {
            CPersonSelectDlg dlg(QString(), QString(), book());
            WhenModalOpens([&](QWidget* w) {
                // Everything is selected before the cancel, so an empty result comes from the
                // cancel and not from an empty selection.
                dlg.GetListCtrl()->SelectAllRows();
                static_cast<QDialog*>(w)->reject();
            });
            QCOMPARE(dlg.DoModal(), IDCANCEL);
            CPerson p;
            QVERIFY(!dlg.GetFirstSelectedPerson(p));
        }
        {
            CPersonSelectDlg dlg(QString(), QString(), book());
            // The scripted answer names persons by id under "ids", since the dialog is not shown
            // and no rows can be selected by hand.
            DialogScript::Push(QLatin1String(CPersonSelectDlg::kScriptName), IDOK,
                               {{QStringLiteral("ids"), QVariantList{zed}}});
            QCOMPARE(dlg.DoModal(), IDOK);
            // Compares whole persons, so the name and address must have been looked up from the
            // id.
            QCOMPARE(dlg.GetSelectedPersons(),
                     (std::vector<CPerson>{CPerson(zed, "Zed", "zed@example.org")}));
        }
    }

    // The write window's properties command gets the real dialog: caption as given, values shown
    // as plain text.
    void propertiesDialog()
    {
        // Copied out inside the callback, because the dialog no longer exists when
        // ShowAddressProperties returns.
        QString title, name, address;
        WhenModalOpens([&](QWidget* w) {
            auto* dlg = static_cast<CVDialog*>(w);
            title = w->windowTitle();
            name = qobject_cast<QLabel*>(dlg->GetDlgItem(CEditPersonDlg::IDC_DISPLAY_NAME))->text();
            address = qobject_cast<QLabel*>(dlg->GetDlgItem(CEditPersonDlg::IDC_ADDRESS))->text();
            // A QLabel left on its default format renders text that looks like markup, so plain
            // text has to be set explicitly.
            QCOMPARE(qobject_cast<QLabel*>(dlg->GetDlgItem(CEditPersonDlg::IDC_ADDRESS))->textFormat(),
                     Qt::PlainText);
            // Ends the modal loop; without it ShowAddressProperties would not return.
            dlg->accept();
        });
        // The name contains markup on purpose, and the title shows that the caption is used as
        // given.
        ShowAddressProperties(nullptr, QStringLiteral("<b>Jo</b> Properties"), QStringLiteral("<b>Jo</b>"),
                              QStringLiteral("jo@example.org"));
        QCOMPARE(title, QStringLiteral("<b>Jo</b> Properties"));
        QCOMPARE(name, QStringLiteral("<b>Jo</b>"));
        QCOMPARE(address, QStringLiteral("jo@example.org"));
        // Nothing was scripted for this dialog, so the count also includes dialogs that are shown
        // for real.
        QCOMPARE(DialogScript::TimesAsked(QLatin1String(CPersonPropertiesDlg::kScriptName)), 1);
    }
};

QTEST_MAIN(TestPersonDialogs)
#include "tst_persondialogs.moc"
