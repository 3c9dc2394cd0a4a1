// The filter rule wizard page by page: the condition and action each control stands for, the
// checks with their messages, the rule in words, the name, editing a rule without changing it,
// and a rule made here filing a received message.

#include "FilterTestFixture.h"
#include "maildoc/filters/CFilterEditorDlg.h"
#include "maildoc/filters/CFilterRuleWizard.h"
#include "maildoc/filters/CFilterRuleWizardActionPage.h"
#include "maildoc/filters/CFilterRuleWizardAddPage.h"
#include "maildoc/filters/CFilterRuleWizardConditionPage.h"
#include "maildoc/filters/FilterRuleDescription.h"
#include "maildoc/folders/CSelectFolderDlg.h"
#include "maildoc/people/CPersonSelectDlg.h"
#include "maileng/CMessageMgr.h"
#include "maileng/CPersonList.h"
#include "suite/HelpViewer.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

using namespace FilterTest;

using Choice = CFilterRuleWizardActionPage::EChoice;

// Drives the three-page rule wizard through its widgets and compares the rule it builds with the
// expected conditions, action, stop flag, state and name. Answers for message boxes and for the
// folder, person and file dialogs are queued first, and the step that asks for them then takes
// them from the queue. Next carries a page's entries into the working rule, so the tests read
// GetRule after moving on. Conditions and actions are declared as metatypes because the data
// tables carry them as columns. The last test takes a finished rule through the editor and the
// engine to received messages.
Q_DECLARE_METATYPE(CFilterCondition)
Q_DECLARE_METATYPE(CFilterAction)

namespace QTest {
// QCOMPARE calls this when two conditions differ and releases the result with delete[], so the
// text has to be a qstrdup copy. The specialization must stand before the first comparison that
// would use the general template.
template <> inline char* toString(const CFilterCondition& c)
{
    // The text goes in last: arg replaces the lowest place marker found in the whole string, so a
    // "%1" inside a condition's text would otherwise swallow a later value. The UTF-8 temporary
    // lives until the end of the full expression, long enough for the copy.
    return qstrdup(QStringLiteral("(type %1, field %2, comparison %3, \"%4\")")
                       .arg(c.GetType())
                       .arg(c.GetField())
                       .arg(c.GetComparison())
                       .arg(QString::fromStdString(c.GetText()))
                       .toUtf8()
                       .constData());
}
// The folder is printed as its numeric id, which is also what the move and copy rows are compared
// by. The same rules on copying and on the order of arguments hold as for conditions.
template <> inline char* toString(const CFilterAction& a)
{
    return qstrdup(QStringLiteral("(action %1, folder %2, \"%3\")")
                       .arg(a.GetAction())
                       .arg(a.GetTargetFolderID())
                       .arg(QString::fromStdString(a.GetText()))
                       .toUtf8()
                       .constData());
}
} // namespace QTest

// Qt Test runs the private slots as tests and pairs a test with the slot of the same name plus
// _data, so the two must be renamed together. init and cleanup run around every data row, not just
// around every test function, so a row must create the folders and persons it needs itself.
class TestFilterWizard : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    // Lives as long as the test object, which Qt Test keeps for the whole run, so the names go on
    // as wizard1, wizard2 and so on, and no two rows of a run share a profile.
    int m_profiles = 0;

    // Queues an OK answer for the folder dialog and must run before the browse call that opens it.
    // Two pushes give the dialog a second answer for when the first is refused, as
    // targetFolderChoice needs.
    static void PushFolder(std::uint32_t folder)
    {
        DialogScript::Push(QLatin1String(CSelectFolderDlg::kScriptName), IDOK,
                           {{QStringLiteral("folder"), folder}});
    }
    // Failure is told by the returned id, because QVERIFY expands to a plain return and cannot be
    // used in a function that returns a value.
    static PersonID AddPerson(const std::string& name, const std::string& address)
    {
        PersonID id = INVALID_PERSON_ID;
        return GetAddressBook()->AddPerson(name, address, id) ? id : INVALID_PERSON_ID;
    }
    // A file of the same name from an earlier row or run is overwritten, as opening with WriteOnly
    // truncates it. The file is closed when the function returns, so its bytes are written out
    // before the caller hands the path on.
    static QString TempFile(const QString& name, const QByteArray& bytes)
    {
        QString path = QDir::temp().filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }

    // Shown, on its first page, as the editor's Add or Edit shows it.
    static std::unique_ptr<CFilterRuleWizard> Open(const CFilterRule* rule = nullptr)
    {
        auto wizard = std::make_unique<CFilterRuleWizard>(rule);
        // QWizard enters its start page when it is first shown. Before that it has no current
        // page, and next and currentId would have nothing to work from.
        wizard->show();
        return wizard;
    }
    // Past the first page of a new rule with one Subject condition (no question asked).
    static std::unique_ptr<CFilterRuleWizard> OpenAtAction(const CFilterRule* rule = nullptr)
    {
        auto wizard = Open(rule);
        // An existing rule must bring at least one condition of its own. Without any, next would
        // raise the "no condition" question, for which nothing is queued here.
        if (!rule) {
            wizard->GetConditionPage()->GetCheck(1015)->setChecked(true);
            wizard->GetConditionPage()->GetEdit(1015)->setText(QStringLiteral("report"));
        }
        // Leaving the first page checks its entries and stores them in the working rule, so
        // callers start with the conditions already in GetRule.
        wizard->next();
        return wizard;
    }

private slots:
    void init()
    {
        // The host comes first because the component is started on top of it; cleanup takes them
        // down in the opposite order.
        m_host = std::make_unique<TestHost>();
        QVERIFY(StartComponent("wizard" + std::to_string(++m_profiles)));
    }
    // Runs after a failed row as well. The wizard of a test is a local of that test and is gone by
    // now, so no page outlives the component it asks for folders and persons.
    void cleanup()
    {
        StopComponent();
        m_host.reset();
    }

    // Sized once for its largest page, as the editor's Add and Edit show it: every page fits whole
    // (nothing clipped at the right), and Next and Back leave the wizard's size alone.
    void sizedOnceForTheLargestPage_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new rule") << false;
        QTest::newRow("existing rule with a long action text") << true;
    }
    // The existing rule has two addresses in its action, so its text on the pages is longer than a
    // new rule's. Both rows walk forward through the three pages and back again, as a size change
    // could come from either direction.
    void sizedOnceForTheLargestPage()
    {
        QFETCH(bool, existing);
        CFilterRule rule;
        rule.SetRuleName("Forward the monthly statements");
        rule.AddCondition({FT_USER, FF_SUBJECT, FC_CONTAINS, "statement"});
        rule.SetAction({FA_FORWARD, INVALID_FOLDER_ID, "books@example.org; accounts@example.org"});
        CFilterRuleWizard wizard(existing ? &rule : nullptr);
        // One Subject condition keeps the first Next from asking whether to go on without
        // conditions; the existing rule has its own.
        if (!existing) {
            wizard.GetConditionPage()->GetCheck(1015)->setChecked(true);
            wizard.GetConditionPage()->GetEdit(1015)->setText(QStringLiteral("report"));
        }
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        // Taken only once the window is exposed, since the layout and the window system may still
        // change the size until then. Every later check compares with this value.
        const QSize size = wizard.size();
        // The page shown gets what it asks for, inside the wizard and above its buttons.
        const auto check = [&](const char* step) {
            // Switching pages posts layout and resize events; they have to be handled before the
            // geometry is read, or the old page's numbers would be measured.
            QCoreApplication::processEvents();
            QWizardPage* p = wizard.currentPage();
            // A page's own geometry is relative to its parent inside the wizard, so it is mapped
            // to wizard coordinates, the same ones used for the button's top edge and the wizard's
            // rectangle.
            const QRect area(p->mapTo(&wizard, QPoint(0, 0)), p->size());
            const int buttonsTop = wizard.button(QWizard::CancelButton)->mapTo(&wizard, QPoint(0, 0)).y();
            // Four things must hold together: the page has at least the size it asks for, lies
            // inside the wizard, ends above the buttons, and the wizard still has its first size.
            const bool ok = p->width() >= p->sizeHint().width() && p->height() >= p->sizeHint().height() &&
                            wizard.rect().contains(area) && area.bottom() < buttonsTop &&
                            wizard.size() == size;
            // QVERIFY would show no more than the failed call, so the numbers are printed here.
            // The lambda returns a bool because a QVERIFY inside it would leave the lambda and not
            // the test.
            if (!ok)
                qWarning() << step << "page" << area << "asks" << p->sizeHint() << "wizard" << wizard.size()
                           << "first" << size << "buttons at" << buttonsTop;
            return ok;
        };
        QVERIFY(check("conditions"));
        wizard.next();
        QCOMPARE(wizard.currentId(), int(CFilterRuleWizard::kActionPage));
        QVERIFY(check("action"));
        wizard.next();
        QCOMPARE(wizard.currentId(), int(CFilterRuleWizard::kAddPage));
        QVERIFY(check("verify"));
        wizard.back();
        QVERIFY(check("action, back"));
        wizard.back();
        QVERIFY(check("conditions, back"));
        // Every page, whichever is shown, asks no more room than the wizard gives the one shown.
        for (int id : wizard.pageIds()) {
            // The hidden pages can be compared with the current one because the wizard lays its
            // pages out in the same area.
            QVERIFY(wizard.page(id)->sizeHint().width() <= wizard.currentPage()->width());
            QVERIFY(wizard.page(id)->sizeHint().height() <= wizard.currentPage()->height());
        }
    }

    void conditionPage_data()
    {
        QTest::addColumn<uint>("check");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("notInBook");
        QTest::addColumn<CFilterCondition>("condition");
        const auto row = [](const char* name, uint check, const char* text, std::uint32_t field,
                            std::uint32_t cmp) {
            QTest::newRow(name) << check << QString::fromUtf8(text) << false
                                << CFilterCondition(FT_USER, field, cmp,
                                                    QString::fromUtf8(text).trimmed().toStdString());
        };
        row("From contains", 1004, "  jane@example.org ", FF_FROM, FC_CONTAINS);
        row("From does not contain", 1058, "bob", FF_FROM, FC_NOT_CONTAINS);
        row("To or Cc contains", 1005, "team@", FF_TO_OR_CC, FC_CONTAINS);
        row("To or Cc does not contain", 1059, "\tme@home ", FF_TO_OR_CC, FC_NOT_CONTAINS);
        row("Subject contains", 1015, "Weekly report", FF_SUBJECT, FC_CONTAINS);
        row("body contains", 1016, "unsubscribe", FF_BODY, FC_CONTAINS);
        row("headers contain", 7044, "X-Mailer: bulk", FF_HEADERS, FC_CONTAINS);
        // The address book rows have no text. They differ in notInBook, which selects the radio
        // button and with it the comparison expected.
        QTest::newRow("From in the address book")
            << 1049u << QString() << false << CFilterCondition(FT_USER, FF_FROM, FC_IN_ADDRESS_BOOK, {});
        QTest::newRow("From not in the address book")
            << 1049u << QString() << true << CFilterCondition(FT_USER, FF_FROM, FC_NOT_IN_ADDRESS_BOOK, {});
    }
    // Each box stands for one condition of type 0, its text trimmed; the text field follows its box.
    void conditionPage()
    {
        QFETCH(uint, check);
        QFETCH(QString, text);
        QFETCH(bool, notInBook);
        QFETCH(CFilterCondition, condition);
        auto wizard = Open();
        CFilterRuleWizardConditionPage* page = wizard->GetConditionPage();
        QCOMPARE(wizard->currentId(), int(CFilterRuleWizard::kConditionPage));
        QCOMPARE(wizard->windowTitle(), QStringLiteral("Filter Rule Wizard - Step 1: Select the Conditions"));
        // A box without a text field gives null here, which leads to the branch with the two
        // address book buttons. Both branches first check that the dependent control is disabled
        // until its box is ticked.
        if (QLineEdit* edit = page->GetEdit(check)) {
            QVERIFY(!edit->isEnabled());
            page->GetCheck(check)->setChecked(true);
            QVERIFY(edit->isEnabled());
            edit->setText(text);
        } else {
            QVERIFY(!page->Item<QRadioButton>(1051)->isEnabled());
            page->GetCheck(check)->setChecked(true);
            QVERIFY(page->Item<QRadioButton>(1051)->isEnabled());
            // 1050 stands for "in the address book" and 1051 for "not in the address book".
            page->Item<QRadioButton>(notInBook ? 1051 : 1050)->setChecked(true);
        }
        // A new rule asks for all conditions, as conditionOrder shows, so choosing "any" proves
        // that the button's state reaches the rule.
        page->Item<QRadioButton>(CFilterRuleWizardConditionPage::IDC_ANY)->setChecked(true);
        wizard->next();
        QCOMPARE(wizard->currentId(), int(CFilterRuleWizard::kActionPage));
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
        // Comparing the whole list also shows that the boxes left unticked added nothing.
        QCOMPARE(wizard->GetRule().GetConditions(), std::vector<CFilterCondition>{condition});
        QVERIFY(!wizard->GetRule().AllConditionsMustBeTrue());
    }

    // Every ticked box gives its condition, in the page's fixed order, whatever the order of ticking.
    void conditionOrder()
    {
        auto wizard = Open();
        CFilterRuleWizardConditionPage* page = wizard->GetConditionPage();
        // Ticked in the reverse of the order expected, and each text is the id of its own box, so
        // a condition in the wrong place can be traced to the box it came from.
        for (uint id : {7044u, 1015u, 1004u}) {
            page->GetCheck(id)->setChecked(true);
            page->GetEdit(id)->setText(QString::number(id));
        }
        // Ticked last but expected first. Neither radio button is touched, so this also fixes the
        // default: the sender is in the address book.
        page->GetCheck(1049)->setChecked(true);
        wizard->next();
        const std::vector<CFilterCondition> expected = {
            {FT_USER, FF_FROM, FC_IN_ADDRESS_BOOK, {}},
            {FT_USER, FF_FROM, FC_CONTAINS, "1004"},
            {FT_USER, FF_SUBJECT, FC_CONTAINS, "1015"},
            {FT_USER, FF_HEADERS, FC_CONTAINS, "7044"},
        };
        QCOMPARE(wizard->GetRule().GetConditions(), expected);
        QVERIFY(wizard->GetRule().AllConditionsMustBeTrue());
        // Back to the first page and on again: the page rewrites its part, it does not add to it.
        wizard->back();
        page->GetCheck(1004)->setChecked(false);
        wizard->next();
        // Four boxes were ticked and one was cleared, which leaves three. A page that appended on
        // the second Next would give seven.
        QCOMPARE(wizard->GetRule().GetConditions().size(), std::size_t(3));
    }

    // A check of 0 means that no box is ticked, and an answer of 0 means that the message has just
    // an OK button. In the last column 0 is the condition page and 1 the action page.
    void conditionChecks_data()
    {
        QTest::addColumn<uint>("check");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("answer");
        QTest::addColumn<uint>("message");
        QTest::addColumn<int>("pageAfter");
        QTest::newRow("no condition, No stays") << 0u << "" << IDNO << 7587u << 0;
        QTest::newRow("no condition, Yes goes on") << 0u << "" << IDYES << 7587u << 1;
        QTest::newRow("empty text") << 1016u << "" << 0 << 7653u << 0;
        QTest::newRow("blanks only") << 1059u << "   " << 0 << 7653u << 0;
    }
    void conditionChecks()
    {
        QFETCH(uint, check);
        QFETCH(QString, text);
        QFETCH(int, answer);
        QFETCH(uint, message);
        QFETCH(int, pageAfter);
        auto wizard = Open();
        if (check) {
            wizard->GetConditionPage()->GetCheck(check)->setChecked(true);
            wizard->GetConditionPage()->GetEdit(check)->setText(text);
        }
        // Queued before next, because the message comes up inside that call while the page is
        // being checked.
        MessageBoxScript::Push(answer ? answer : IDOK);
        wizard->next();
        QCOMPARE(AskedTexts(), QStringList{CStringTable::Load(message)});
        // Guards the comparison above: if the string table had no such text, an empty message
        // would match an empty expectation.
        QVERIFY(!CStringTable::Load(message).isEmpty());
        const std::uint32_t type = MessageBoxScript::AskedQuestions().first().type;
        // Having no conditions is a question the user may answer with Yes; a ticked box without
        // text is a warning that leaves no way on.
        QCOMPARE(type, message == 7587u ? (MB_YESNO | MB_ICONQUESTION) : (MB_OK | MB_ICONWARNING));
        QCOMPARE(wizard->currentId(), pageAfter);
        // Going on with Yes stores an empty list, which makes a rule for all incoming messages, as
        // the description test shows in words.
        if (pageAfter == 1)
            QVERIFY(wizard->GetRule().GetConditions().empty());
    }

    void actionPage_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("stopBefore");
        QTest::addColumn<CFilterAction>("action");
        QTest::addColumn<bool>("stopAfter");
        // Folder ids and file paths are filled in by the test: a placeholder marks them.
        QTest::newRow("move") << int(Choice::kMove) << false << CFilterAction(FA_MOVE, 1, {}) << true;
        QTest::newRow("copy keeps stop off")
            << int(Choice::kCopy) << false << CFilterAction(FA_COPY, 1, {}) << false;
        QTest::newRow("copy keeps stop on")
            << int(Choice::kCopy) << true << CFilterAction(FA_COPY, 1, {}) << true;
        QTest::newRow("delete") << int(Choice::kDelete) << false
                                << CFilterAction(FA_DELETE, INVALID_FOLDER_ID, {}) << true;
        QTest::newRow("forward to two picked persons")
            << int(Choice::kForward) << false
            << CFilterAction(FA_FORWARD, INVALID_FOLDER_ID,
                             "boss@example.org; ann@example.com; tom@example.net")
            << false;
        QTest::newRow("reply with a file")
            << int(Choice::kReply) << false << CFilterAction(FA_REPLY, INVALID_FOLDER_ID, "FILE") << false;
        QTest::newRow("nothing") << int(Choice::kNothing) << false
                                 << CFilterAction(FA_NOTHING, INVALID_FOLDER_ID, {}) << true;
    }
    // Each choice with what its "..." button brings gives its action; move, delete and nothing tick
    // and lock the stop box, the others leave it as it was.
    void actionPage()
    {
        QFETCH(int, choice);
        QFETCH(bool, stopBefore);
        QFETCH(CFilterAction, action);
        QFETCH(bool, stopAfter);
        const std::uint32_t folder = CreateFolder("Reports");
        const QString reply = TempFile(QStringLiteral("away.txt"), "I am away.\n");
        // The id is known only now that the folder exists, so the placeholder 1 is replaced while
        // the kind of action is kept. The word FILE in the reply row is replaced by the real path
        // in the same way.
        if (action.UsesFolder())
            action = CFilterAction(action.GetAction(), folder, {});
        if (action.GetAction() == FA_REPLY)
            action = CFilterAction(FA_REPLY, INVALID_FOLDER_ID, reply.toStdString());

        CFilterRule rule = MakeRule("Existing");
        rule.SetStopIfActionTaken(stopBefore);
        // Starting from Forward makes the other choices a real change of the radio buttons, and
        // gives the forward row an address that has to survive the picking.
        rule.SetAction({FA_FORWARD, INVALID_FOLDER_ID, "boss@example.org"});
        auto wizard = OpenAtAction(&rule);
        CFilterRuleWizardActionPage* page = wizard->GetActionPage();
        QCOMPARE(wizard->currentId(), int(CFilterRuleWizard::kActionPage));
        QCOMPARE(page->GetChoice(), int(Choice::kForward));
        QCOMPARE(page->GetStopCheck()->isChecked(), stopBefore);
        // Checking the button is what ticks and locks the stop box, so the two checks below come
        // before anything is browsed. In the move row the box goes from off to on here.
        page->GetChoiceButton(choice)->setChecked(true);
        QCOMPARE(page->GetStopCheck()->isChecked(), stopAfter);
        QCOMPARE(page->GetStopCheck()->isEnabled(),
                 !(choice == Choice::kMove || choice == Choice::kDelete || choice == Choice::kNothing));
        switch (choice) {
        case Choice::kMove:
        case Choice::kCopy:
            PushFolder(folder);
            // The flag selects the field: true is the copy folder, false the move folder. The two
            // are kept apart on the page.
            page->OnBrowseFolder(choice == Choice::kCopy);
            QCOMPARE(page->GetFolderEdit(choice == Choice::kCopy)->text(), QStringLiteral("Reports"));
            break;
        case Choice::kForward: {
            const PersonID ann = AddPerson("Ann", "ann@example.com");
            const PersonID tom = AddPerson("Tom", "tom@example.net");
            // The ids are given as Ann, then Tom, and the expected text lists their addresses in
            // that order.
            DialogScript::Push(QLatin1String(CPersonSelectDlg::kScriptName), IDOK,
                               {{QStringLiteral("ids"), QVariantList{ann, tom}}});
            page->OnBrowseAddresses();
            break;
        }
        case Choice::kReply:
            FileDialogScript::Push(reply);
            page->OnBrowseReplyFile();
            QCOMPARE(FileDialogScript::AskedQuestions().first().caption, CStringTable::Load(7590));
            break;
        default:
            break;
        }
        wizard->next();
        QCOMPARE(wizard->currentId(), int(CFilterRuleWizard::kAddPage));
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
        QCOMPARE(wizard->GetRule().GetAction(), action);
        QCOMPARE(wizard->GetRule().StopIfActionTaken(), stopAfter);
        // Back to the action page: what was chosen is still there.
        wizard->back();
        // The page object belongs to the wizard and stays the same through next and back, so the
        // pointer taken earlier is still good.
        QCOMPARE(page->GetChoice(), choice);
    }

    // Each action that needs a target has a message of its own. The forward row holds two blanks,
    // which must count as no address.
    void actionChecks_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("message");
        QTest::newRow("move without a folder") << int(Choice::kMove) << "" << 7610u;
        QTest::newRow("copy without a folder") << int(Choice::kCopy) << "" << 7611u;
        QTest::newRow("forward without an address") << int(Choice::kForward) << "  " << 7612u;
        QTest::newRow("reply without a file") << int(Choice::kReply) << "" << 7613u;
    }
    void actionChecks()
    {
        QFETCH(int, choice);
        QFETCH(QString, text);
        QFETCH(uint, message);
        auto wizard = OpenAtAction();
        CFilterRuleWizardActionPage* page = wizard->GetActionPage();
        // A new rule does nothing until told otherwise.
        QCOMPARE(page->GetChoice(), int(Choice::kNothing));
        page->GetChoiceButton(choice)->setChecked(true);
        // Of the four targets this test types just the addresses. The folder and file fields are
        // filled by their browse buttons, which are not used here, so they stay empty.
        if (choice == Choice::kForward)
            page->GetAddressesEdit()->setText(text);
        MessageBoxScript::Push(IDOK);
        wizard->next();
        QCOMPARE(AskedTexts(), QStringList{CStringTable::Load(message)});
        QCOMPARE(MessageBoxScript::AskedQuestions().first().type, MB_OK | MB_ICONWARNING);
        QCOMPARE(wizard->currentId(), int(CFilterRuleWizard::kActionPage));
    }

    // A target folder must exist and take filed mail: not the root, the Inbox or the Outbox. A
    // scripted choice of the Inbox is refused and the next answer taken.
    void targetFolderChoice()
    {
        CMailFolderTree* tree = GetMailFolderTree();
        const std::uint32_t mine = CreateFolder("Mine");
        auto wizard = OpenAtAction();
        CFilterRuleWizardActionPage* page = wizard->GetActionPage();
        QVERIFY(!page->CanSelectFolder(tree->GetRootFolderID()));
        QVERIFY(!page->CanSelectFolder(tree->GetInboxFolderID()));
        QVERIFY(!page->CanSelectFolder(tree->GetOutboxFolderID()));
        QVERIFY(!page->CanSelectFolder(INVALID_FOLDER_ID));
        // An id well above that of the folder just created stands for a folder that does not
        // exist.
        QVERIFY(!page->CanSelectFolder(mine + 1000));
        QVERIFY(page->CanSelectFolder(tree->GetTrashFolderID()));
        QVERIFY(page->CanSelectFolder(mine));

        page->GetChoiceButton(Choice::kMove)->setChecked(true);
        // If the Inbox were accepted, the first answer would end the dialog and the field would
        // not show "Mine".
        PushFolder(tree->GetInboxFolderID());
        PushFolder(mine);
        page->OnBrowseFolder(false);
        QCOMPARE(page->GetFolderID(false), mine);
        QCOMPARE(page->GetFolderEdit(false)->text(), QStringLiteral("Mine"));
        // Cancel keeps the folder chosen before.
        DialogScript::Push(QLatin1String(CSelectFolderDlg::kScriptName), IDCANCEL);
        page->OnBrowseFolder(false);
        QCOMPARE(page->GetFolderID(false), mine);
    }

    // A rule whose folder is gone says so on the action page, shows no folder, and is switched
    // on again only by Next with a folder (or another action) chosen.
    void goneFolderRule()
    {
        const std::uint32_t gone = CreateFolder("Gone");
        const std::uint32_t kept = CreateFolder("Kept");
        // Creating and then deleting the folder gives an id that was once real, as in a rule that
        // has outlived its folder.
        QVERIFY(GetMailFolderTree()->DeleteFolder(gone));
        CFilterRule rule = MakeRule("Old", FRS_NEEDS_FOLDER, {FA_MOVE, gone, {}});
        // Must be queued before the wizard is opened: the message about the missing folder comes
        // up on entering the action page, which happens inside OpenAtAction.
        MessageBoxScript::Push(IDOK);
        auto wizard = OpenAtAction(&rule);
        CFilterRuleWizardActionPage* page = wizard->GetActionPage();
        QCOMPARE(AskedTexts(), QStringList{CStringTable::Load(7646)});
        QCOMPARE(page->GetChoice(), int(Choice::kMove));
        QCOMPARE(page->GetFolderEdit(false)->text(), QString());
        // Drops the first message from the record, so that the next comparison sees just the one
        // raised by next.
        MessageBoxScript::ClearAsked();
        MessageBoxScript::Push(IDOK);
        wizard->next();
        QCOMPARE(AskedTexts(), QStringList{CStringTable::Load(7610)});
        // A refused Next must leave the state alone; switching the rule on here would put a move
        // without a folder into effect.
        QCOMPARE(wizard->GetRule().GetState(), uint(FRS_NEEDS_FOLDER));
        PushFolder(kept);
        page->OnBrowseFolder(false);
        wizard->next();
        QCOMPARE(wizard->currentId(), int(CFilterRuleWizard::kAddPage));
        QCOMPARE(wizard->GetRule().GetState(), uint(FRS_ENABLED));
        QCOMPARE(wizard->GetRule().GetAction(), CFilterAction(FA_MOVE, kept, {}));
    }

    // The first column is a key from which the test builds the rule. The lines are compared
    // exactly, including the three blanks that indent them.
    void description_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("no condition, nothing")
            << "none"
            << QStringList{"Apply the following action to all incoming messages:",
                           "   Do nothing with the message", "   and stop processing more filter rules"};
        QTest::newRow("any of two texts, forward, no stop")
            << "any"
            << QStringList{"If any of the following conditions are true:",
                           "   From contains the text \"jane\"", "   Subject contains the text \"offer\"",
                           "Then:", "   Forward the message to ann@example.com; tom@example.net"};
        // The line for the headers condition starts with four blanks and names no field, unlike
        // the From and the To or Cc lines above it.
        QTest::newRow("all, headers and address book, move")
            << "all"
            << QStringList{"If all of the following conditions are true:",
                           "   From contains an address not from my address book",
                           "   To or Cc does NOT contain the text \"me@home\"",
                           "    contains the text \"X-Spam\"",
                           "Then:",
                           "   Move the message to \"Suspect\"",
                           "   and stop processing more filter rules"};
        // A folder id that finds no folder is shown as "(unknown)", and the description is still
        // complete.
        QTest::newRow("copy to a folder that is gone")
            << "gone"
            << QStringList{
                   "If all of the following conditions are true:", "   the message contains the text \"%s\"",
                   "Then:", "   Copy the message to \"(unknown)\""};
        // The rule has two conditions, but the one with comparison 9 gives no line, so a single
        // condition is listed.
        QTest::newRow("reply, and a comparison with no line")
            << "reply"
            << QStringList{"If all of the following conditions are true:",
                           "   From contains an address from my address book",
                           "Then:", "   Reply with the file \"/home/me/away.txt\""};
    }
    // The last page describes the working rule as the earlier pages left it.
    void description()
    {
        QFETCH(QString, rule);
        QFETCH(QStringList, lines);
        const std::uint32_t suspect = CreateFolder("Suspect");
        // The key "none" leaves this rule at its defaults, which its row spells out: no condition,
        // do nothing, and stop processing more rules.
        CFilterRule r;
        r.SetRuleName("Described");
        if (rule == "any") {
            r.SetAllConditionsMustBeTrue(false);
            r.AddCondition({FT_USER, FF_FROM, FC_CONTAINS, "jane"});
            r.AddCondition({FT_USER, FF_SUBJECT, FC_CONTAINS, "offer"});
            r.SetAction({FA_FORWARD, INVALID_FOLDER_ID, "ann@example.com; tom@example.net"});
            r.SetStopIfActionTaken(false);
        } else if (rule == "all") {
            r.AddCondition({FT_USER, FF_FROM, FC_NOT_IN_ADDRESS_BOOK, {}});
            r.AddCondition({FT_USER, FF_TO_OR_CC, FC_NOT_CONTAINS, "me@home"});
            r.AddCondition({FT_USER, FF_HEADERS, FC_CONTAINS, "X-Spam"});
            r.SetAction({FA_MOVE, suspect, {}});
        } else if (rule == "gone") {
            // A text with a conversion in it is shown as it is.
            r.AddCondition({FT_USER, FF_BODY, FC_CONTAINS, "%s"});
            r.SetAction({FA_COPY, suspect + 1000, {}});
            r.SetStopIfActionTaken(false);
        } else if (rule == "reply") {
            r.AddCondition({FT_USER, FF_FROM, FC_IN_ADDRESS_BOOK, {}});
            r.AddCondition({FT_USER, FF_SUBJECT, 9, "future"});
            r.SetAction({FA_REPLY, INVALID_FOLDER_ID, "/home/me/away.txt"});
            r.SetStopIfActionTaken(false);
        }
        // The function is tested on the rule itself first, so a failure here is in the wording and
        // one further down is in what the pages did to the rule.
        QCOMPARE(DescribeFilterRule(r), lines);
        if (rule == "gone" || rule == "reply")
            return; // the pages cannot hold these rules unchanged
        auto wizard = Open(&r);
        // Of the rules that get this far, this is the one without conditions, so the first Next
        // asks and needs a Yes.
        if (rule == "none")
            MessageBoxScript::Push(IDYES);
        wizard->next();
        wizard->next();
        QCOMPARE(wizard->currentId(), int(CFilterRuleWizard::kAddPage));
        QCOMPARE(wizard->GetAddPage()->GetDescription(), lines);
        QCOMPARE(wizard->GetAddPage()->GetNameEdit()->text(), QStringLiteral("Described"));
    }

    void finishName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("blanks only") << "    " << false << "";
        QTest::newRow("leading blanks kept, trailing ones dropped") << "  Lists  " << true << "  Lists";
    }
    void finishName()
    {
        QFETCH(QString, typed);
        QFETCH(bool, finished);
        QFETCH(QString, name);
        auto wizard = OpenAtAction();
        wizard->next();
        QCOMPARE(wizard->windowTitle(),
                 QStringLiteral("Filter Rule Wizard - Step 3: Verify and Name the Rule"));
        QCOMPARE(wizard->GetAddPage()->GetNameEdit()->maxLength(), 64);
        wizard->GetAddPage()->GetNameEdit()->setText(typed);
        // An answer is queued just for the rows that are refused; an accepted name must finish
        // without asking anything.
        if (!finished)
            MessageBoxScript::Push(IDOK);
        wizard->button(QWizard::FinishButton)->click();
        // A dialog that has not been closed has the result 0, so this shows that a refused name
        // kept the wizard open.
        QCOMPARE(wizard->result(), finished ? int(QDialog::Accepted) : 0);
        QCOMPARE(AskedTexts(), finished ? QStringList{} : QStringList{CStringTable::Load(7588)});
        // A refused name is not stored: after typing four blanks the rule's name is still empty.
        QCOMPARE(QString::fromStdString(wizard->GetRule().GetRuleName()), name);
    }

    // A loaded rule comes back from Next, Next, Finish exactly as it went in, for every action.
    void editRoundTrip_data()
    {
        QTest::addColumn<uint>("action");
        // Runs over the action numbers from FA_MOVE to FA_NOTHING, so an action added between them
        // gets a row by itself and then needs a fitting folder or text in the test below.
        for (uint a = FA_MOVE; a <= FA_NOTHING; ++a)
            QTest::newRow(qPrintable(QStringLiteral("action %1").arg(a))) << a;
    }
    void editRoundTrip()
    {
        QFETCH(uint, action);
        const std::uint32_t folder = CreateFolder("Target");
        CFilterRule rule;
        rule.SetRuleName("Everything at once");
        // The wizard has no control for switching a rule off, so this state has to come through
        // the pages untouched.
        rule.SetState(FRS_DISABLED);
        rule.SetAllConditionsMustBeTrue(false);
        // One condition for each box, added in the page's own order. The page writes its
        // conditions in that fixed order, so any other order here would come back changed.
        rule.AddCondition({FT_USER, FF_FROM, FC_NOT_IN_ADDRESS_BOOK, {}});
        rule.AddCondition({FT_USER, FF_FROM, FC_CONTAINS, "a"});
        rule.AddCondition({FT_USER, FF_FROM, FC_NOT_CONTAINS, "b"});
        rule.AddCondition({FT_USER, FF_TO_OR_CC, FC_CONTAINS, "c"});
        rule.AddCondition({FT_USER, FF_TO_OR_CC, FC_NOT_CONTAINS, "d"});
        rule.AddCondition({FT_USER, FF_SUBJECT, FC_CONTAINS, "e"});
        rule.AddCondition({FT_USER, FF_BODY, FC_CONTAINS, "f"});
        rule.AddCondition({FT_USER, FF_HEADERS, FC_CONTAINS, "g"});
        const bool folderAction = action == FA_MOVE || action == FA_COPY;
        const std::string text = action == FA_FORWARD ? "x@example.org; y@example.org"
                                 : action == FA_REPLY ? "/tmp/reply.txt"
                                                      : "";
        rule.SetAction({action, folderAction ? folder : INVALID_FOLDER_ID, text});
        // Move, delete and nothing force the stop flag on, so a rule with one of them has to start
        // with it on to come back equal. The other actions start with it off, to show that it is
        // kept.
        rule.SetStopIfActionTaken(action == FA_MOVE || action == FA_DELETE || action == FA_NOTHING);

        auto wizard = Open(&rule);
        wizard->next();
        wizard->next();
        wizard->button(QWizard::FinishButton)->click();
        QCOMPARE(wizard->result(), int(QDialog::Accepted));
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
        // Conditions and action are compared on their own before the whole rule, so a failure
        // tells which part changed; the last check gives just true or false.
        QCOMPARE(wizard->GetRule().GetConditions(), rule.GetConditions());
        QCOMPARE(wizard->GetRule().GetAction(), rule.GetAction());
        QVERIFY(wizard->GetRule() == rule);
    }

    // A condition the page has no box for clears what was loaded before it; loading goes on.
    void unknownConditionClearsEarlierOnes()
    {
        CFilterRule rule;
        rule.AddCondition({FT_USER, FF_FROM, FC_CONTAINS, "a"});
        // The page has a box for "Subject contains" but none for its negation. This condition
        // therefore clears the From text "a" loaded before it, while the body text "c" after it is
        // loaded as usual.
        rule.AddCondition({FT_USER, FF_SUBJECT, FC_NOT_CONTAINS, "b"});
        rule.AddCondition({FT_USER, FF_BODY, FC_CONTAINS, "c"});
        auto wizard = Open(&rule);
        CFilterRuleWizardConditionPage* page = wizard->GetConditionPage();
        QVERIFY(!page->GetCheck(1004)->isChecked());
        QCOMPARE(page->GetEdit(1004)->text(), QString());
        QVERIFY(page->GetCheck(1016)->isChecked());
        QCOMPARE(page->GetEdit(1016)->text(), QStringLiteral("c"));
    }

    // The tip of a control is the text with its id, wrapped when long; a caption is no tip.
    void tips()
    {
        auto wizard = Open();
        CFilterRuleWizardConditionPage* page = wizard->GetConditionPage();
        QVERIFY(
            page->GetCheck(1049)->toolTip().contains(QStringLiteral("Checks the address in the From field")));
        QVERIFY(page->GetCheck(7044)->toolTip().contains(QStringLiteral("width=\"300\"")));
        QCOMPARE(page->GetCheck(1004)->toolTip(), QString());
        QVERIFY(wizard->GetActionPage()->GetStopCheck()->toolTip().contains(
            QStringLiteral("stop applying filters")));
        QCOMPARE(wizard->GetActionPage()->GetChoiceButton(Choice::kNothing)->toolTip(), QString());
    }

    // Help on each page opens the page's own topic, as a dialog with that id would.
    void helpPerPage()
    {
        QList<QUrl> opened;
        // The opener is shared by the whole program and refers to a local list, so it is taken out
        // again below, before the list goes out of scope.
        HelpViewer::SetOpener([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        auto wizard = OpenAtAction();
        // The first page is asked through OnHelp and the next through the Help button, so both
        // ways must lead to the topic of the current page.
        QVERIFY(wizard->OnHelp());
        wizard->next();
        wizard->button(QWizard::HelpButton)->click();
        HelpViewer::SetOpener(nullptr);
        QCOMPARE(opened.size(), 2);
        // The number is hexadecimal: 0x20000 plus the dialog's id, where 0x85 is 133 and 0x86 is
        // 134.
        QCOMPARE(opened[0].fragment(), QStringLiteral("ctx-20085")); // dialog 133
        QCOMPARE(opened[1].fragment(), QStringLiteral("ctx-20086")); // dialog 134
    }

    // Made in the wizard, kept by the editor, saved as the windows save it: the next message that
    // arrives with the subject goes to the folder, another one stays in the Inbox.
    void wizardRuleFilesReceivedMail()
    {
        const std::uint32_t lists = CreateFolder("Lists");
        auto wizard = Open();
        wizard->GetConditionPage()->GetCheck(1015)->setChecked(true);
        wizard->GetConditionPage()->GetEdit(1015)->setText(QStringLiteral("Newsletter"));
        wizard->next();
        wizard->GetActionPage()->GetChoiceButton(Choice::kMove)->setChecked(true);
        PushFolder(lists);
        wizard->GetActionPage()->OnBrowseFolder(false);
        wizard->next();
        wizard->GetAddPage()->GetNameEdit()->setText(QStringLiteral("Newsletters"));
        wizard->button(QWizard::FinishButton)->click();
        QCOMPARE(wizard->result(), int(QDialog::Accepted));

        auto rules = WorkingCopy();
        {
            // The editor works on its own rows and writes them back to the collection on closing,
            // so OnClose must come before the save. The block also ends the editor while the
            // collection it points to still exists.
            CFilterEditorDlg editor(rules.get());
            editor.GetListCtrl()->AddRule(wizard->GetRule());
            editor.OnClose();
        }
        // Until this call the rule exists just in the working copy, and a message received earlier
        // would not be filed by it.
        QVERIFY(GetMailEngine().SaveFilterRules(rules.get()));

        // The subject has "newsletter" in small letters while the condition says "Newsletter", so
        // the match must ignore case. The empty line ends the headers.
        const QString match =
            TempFile(QStringLiteral("match.eml"), "From: News <news@example.org>\r\nTo: me@example.org\r\n"
                                                  "Subject: The weekly newsletter\r\n\r\nHello.\r\n");
        const QString other =
            TempFile(QStringLiteral("other.eml"), "From: Ann <ann@example.com>\r\nTo: me@example.org\r\n"
                                                  "Subject: Lunch\r\n\r\nToday?\r\n");
        CMessageMgr* mgr = GetMessageMgr();
        QVERIFY(mgr->MessageReceived(match.toStdString()));
        QVERIFY(mgr->MessageReceived(other.toStdString()));
        // One message in each folder shows both halves: the match was moved and not copied, or the
        // Inbox would hold two, and the other message was left alone.
        QCOMPARE(mgr->GetMessageIDs(lists).size(), std::size_t(1));
        QCOMPARE(mgr->GetMessageIDs(GetMailFolderTree()->GetInboxFolderID()).size(), std::size_t(1));
    }
};

// Creates the QApplication that the widgets need. The moc file is included below because the class
// with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestFilterWizard)
#include "tst_filterwizard.moc"
