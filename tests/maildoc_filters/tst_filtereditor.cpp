// The filter editor over the profile's real rules: rows and their state images, switching rules
// on and off, moving, deleting, the list's keys, and that every way out keeps the changes in the
// engine's database while nothing reaches it before.

#include "FilterTestFixture.h"
#include "maildoc/filters/CFilterEditorDlg.h"
#include "maildoc/filters/CFilterRuleWizard.h"
#include "maildoc/filters/CFilterRuleWizardConditionPage.h"
#include "maildoc/filters/EditFilterRules.h"
#include "maildoc/filters/FilterMessages.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <sqlite3.h>

using namespace FilterTest;

class TestFilterEditor : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    std::string m_profile;
    int m_profiles = 0;
    std::unique_ptr<CFilterRules> m_rules;

    // A detached collection of user rules only, so row numbers are the test's own.
    static std::unique_ptr<CFilterRules> UserRules(const QStringList& names)
    {
        auto rules = std::make_unique<CFilterRules>();
        for (const QString& name : names)
            rules->AddRule(MakeRule(name.toStdString()));
        return rules;
    }

    static QImage ImageOf(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

    static QPoint RowPoint(CFilterRuleListCtrl* list, int row, int x)
    {
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        return {r.left() + x, r.center().y()};
    }

    static void PushWizard(int result, const QString& name = {})
    {
        QVariantMap values;
        if (!name.isEmpty())
            values.insert(QStringLiteral("name"), name);
        DialogScript::Push(QLatin1String(CFilterRuleWizard::kScriptName), result, values);
    }

    static int WizardRuns()
    {
        return DialogScript::TimesAsked(QLatin1String(CFilterRuleWizard::kScriptName));
    }

private slots:
    void init()
    {
        m_host = std::make_unique<TestHost>();
        m_profile = "filters" + std::to_string(++m_profiles);
        QVERIFY(StartComponent(m_profile));
    }
    void cleanup()
    {
        m_rules.reset();
        SetVTipsEnabled(false);
        StopComponent();
        m_host.reset();
    }

    // The rows are the rules in processing order with their state images; the last row is the
    // selected one, as each row is selected when added.
    void fillShowsRulesInOrder()
    {
        m_rules = WorkingCopy();
        const QStringList builtIn = [this] {
            QStringList names;
            for (const auto& r : m_rules->GetRules())
                names << QString::fromStdString(r->GetRuleName());
            return names;
        }();
        QCOMPARE(builtIn.size(), 2);
        m_rules->AddRule(MakeRule("On"));
        m_rules->AddRule(MakeRule("Off", FRS_DISABLED));
        m_rules->AddRule(MakeRule("Waiting", FRS_NEEDS_FOLDER, {FA_MOVE, 4242, {}}));
        CFilterEditorDlg dlg(m_rules.get());
        CFilterRuleListCtrl* list = dlg.GetListCtrl();
        QCOMPARE(Names(list), builtIn + QStringList({"On", "Off", "Waiting"}));
        QCOMPARE(list->GetSelectedRow(), 4);
        QCOMPARE(list->currentItem(), list->topLevelItem(4));
        QCOMPARE(ImageOf(list->topLevelItem(0)->icon(0)),
                 ImageOf(CFilterRuleListCtrl::StateImage(FRS_DISABLED)));
        QCOMPARE(ImageOf(list->topLevelItem(2)->icon(0)),
                 ImageOf(CFilterRuleListCtrl::StateImage(FRS_ENABLED)));
        QCOMPARE(ImageOf(list->topLevelItem(4)->icon(0)),
                 ImageOf(CFilterRuleListCtrl::StateImage(FRS_NEEDS_FOLDER)));
        QVERIFY(ImageOf(CFilterRuleListCtrl::StateImage(FRS_ENABLED)) !=
                ImageOf(CFilterRuleListCtrl::StateImage(FRS_DISABLED)));
        QVERIFY(list->isHeaderHidden());
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(list->toolTip(), CStringTable::Load(1001));
        QCOMPARE(dlg.GetHelpContext(), 0x20066u);
        // The built-in junk rules may only be switched on and off and moved.
        list->SelectRow(0);
        QVERIFY(!dlg.GetButton(CFilterEditorDlg::IDC_EDIT)->isEnabled());
        QVERIFY(!dlg.GetButton(CFilterEditorDlg::IDC_DELETE)->isEnabled());
        QVERIFY(dlg.GetButton(CFilterEditorDlg::IDC_MOVE_DOWN)->isEnabled());
        list->SelectRow(2);
        QVERIFY(dlg.GetButton(CFilterEditorDlg::IDC_EDIT)->isEnabled());
        QVERIFY(dlg.GetButton(CFilterEditorDlg::IDC_DELETE)->isEnabled());
    }

    void clickStateImage_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("x");
        QTest::addColumn<uint>("stateAfter");
        QTest::addColumn<QString>("tip");
        // Rows: 0 standard junk (off), 1 aggressive junk (off), 2 on, 3 off, 4 waiting for its folder.
        QTest::newRow("check mark switches off") << 2 << 4 << uint(FRS_DISABLED) << "";
        QTest::newRow("empty box switches on") << 3 << 4 << uint(FRS_ENABLED) << "";
        QTest::newRow("standard junk on, with its tip") << 0 << 4 << uint(FRS_ENABLED) << "StandardFilter";
        QTest::newRow("aggressive junk on, with its tip")
            << 1 << 4 << uint(FRS_ENABLED) << "AggressiveFilter";
        QTest::newRow("prohibition sign does not react") << 4 << 4 << uint(FRS_NEEDS_FOLDER) << "";
        QTest::newRow("label only selects") << 2 << 60 << uint(FRS_ENABLED) << "";
    }
    void clickStateImage()
    {
        QFETCH(int, row);
        QFETCH(int, x);
        QFETCH(uint, stateAfter);
        QFETCH(QString, tip);
        SetVTipsEnabled(true);
        m_rules = WorkingCopy();
        m_rules->AddRule(MakeRule("On"));
        m_rules->AddRule(MakeRule("Off", FRS_DISABLED));
        m_rules->AddRule(MakeRule("Waiting", FRS_NEEDS_FOLDER, {FA_MOVE, 4242, {}}));
        CFilterEditorDlg dlg(m_rules.get());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        CFilterRuleListCtrl* list = dlg.GetListCtrl();
        const std::vector<CFilterRule> before = [list] {
            std::vector<CFilterRule> v;
            v.reserve(static_cast<std::size_t>(list->topLevelItemCount()));
            for (int r = 0; r < list->topLevelItemCount(); ++r)
                v.push_back(*list->GetRule(r));
            return v;
        }();

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowPoint(list, row, x));
        QCOMPARE(list->GetSelectedRow(), row);
        QCOMPARE(list->GetRule(row)->GetState(), stateAfter);
        QCOMPARE(ImageOf(list->topLevelItem(row)->icon(0)),
                 ImageOf(CFilterRuleListCtrl::StateImage(stateAfter)));
        QCOMPARE(CurrentVTipsTopic(list), tip);
        QCOMPARE(WizardRuns(), 0);
        // Nothing else changed, and the collection waits for the editor to close.
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            if (r != row)
                QVERIFY(*list->GetRule(r) == before[std::size_t(r)]);
        QCOMPARE(m_rules->GetRules()[std::size_t(row)]->GetState(), before[std::size_t(row)].GetState());
    }

    // Moving keeps the row's rule and selection with it; the buttons stop at the ends.
    void moveUpAndDown()
    {
        m_rules = UserRules({"A", "B", "C"});
        m_rules->GetRules()[1]->SetState(FRS_DISABLED);
        CFilterEditorDlg dlg(m_rules.get());
        CFilterRuleListCtrl* list = dlg.GetListCtrl();
        QPushButton* up = dlg.GetButton(CFilterEditorDlg::IDC_MOVE_UP);
        QPushButton* down = dlg.GetButton(CFilterEditorDlg::IDC_MOVE_DOWN);
        QVERIFY(up->isEnabled());
        QVERIFY(!down->isEnabled()); // the last row is selected

        list->SelectRow(0);
        QVERIFY(!up->isEnabled());
        QVERIFY(down->isEnabled());
        dlg.OnMoveUp(); // refused at the top
        QCOMPARE(Names(list), QStringList({"A", "B", "C"}));

        list->SelectRow(1);
        down->click();
        QCOMPARE(Names(list), QStringList({"A", "C", "B"}));
        QCOMPARE(list->GetSelectedRow(), 2);
        QCOMPARE(list->GetSelectedRule()->GetState(), uint(FRS_DISABLED));
        QCOMPARE(ImageOf(list->topLevelItem(2)->icon(0)),
                 ImageOf(CFilterRuleListCtrl::StateImage(FRS_DISABLED)));
        QVERIFY(!down->isEnabled());
        dlg.OnMoveDown(); // refused at the bottom
        QCOMPARE(Names(list), QStringList({"A", "C", "B"}));
        up->click();
        up->click();
        QCOMPARE(Names(list), QStringList({"B", "A", "C"}));
        QCOMPARE(list->GetSelectedRow(), 0);
        QVERIFY(!up->isEnabled());

        dlg.OnClose();
        QStringList written;
        for (const auto& r : m_rules->GetRules())
            written << QString::fromStdString(r->GetRuleName());
        QCOMPARE(written, QStringList({"B", "A", "C"}));
        QCOMPARE(m_rules->GetRules()[0]->GetState(), uint(FRS_DISABLED));
    }

    void deleteSelectsNeighbour_data()
    {
        QTest::addColumn<QStringList>("rules");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("selected");
        QTest::newRow("middle row: the next one moves up into its place")
            << QStringList{"A", "B", "C"} << 1 << QStringList{"A", "C"} << 1;
        QTest::newRow("last row: the new last one")
            << QStringList{"A", "B", "C"} << 2 << QStringList{"A", "B"} << 1;
        QTest::newRow("only row: nothing left, nothing selected")
            << QStringList{"A"} << 0 << QStringList{} << -1;
    }
    // Deleting asks nothing: the editor's changes are all kept together when it closes.
    void deleteSelectsNeighbour()
    {
        QFETCH(QStringList, rules);
        QFETCH(int, row);
        QFETCH(QStringList, left);
        QFETCH(int, selected);
        m_rules = UserRules(rules);
        CFilterEditorDlg dlg(m_rules.get());
        CFilterRuleListCtrl* list = dlg.GetListCtrl();
        list->SelectRow(row);
        dlg.GetButton(CFilterEditorDlg::IDC_DELETE)->click();
        QCOMPARE(Names(list), left);
        QCOMPARE(list->GetSelectedRow(), selected);
        if (selected >= 0)
            QCOMPARE(list->currentItem(), list->topLevelItem(selected));
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
        QCOMPARE(dlg.GetButton(CFilterEditorDlg::IDC_DELETE)->isEnabled(), selected >= 0);
        QCOMPARE(dlg.GetButton(CFilterEditorDlg::IDC_EDIT)->isEnabled(), selected >= 0);
    }

    // Insert, Space and Delete are the list's requests, answered as the buttons are; on a built-in
    // rule Space and Delete do nothing.
    void listKeys()
    {
        m_rules = WorkingCopy(); // the two built-in rules
        m_rules->AddRule(MakeRule("Mine"));
        CFilterEditorDlg dlg(m_rules.get());
        dlg.show();
        CFilterRuleListCtrl* list = dlg.GetListCtrl();

        PushWizard(CFilterRuleWizard::ID_WIZFINISH, QStringLiteral("Added"));
        MessageBoxScript::Push(IDYES); // the new rule has no conditions: go on without any
        QTest::keyClick(list, Qt::Key_Insert);
        QCOMPARE(Names(list).last(), QStringLiteral("Added"));
        QCOMPARE(list->GetSelectedRow(), 3);
        // A new rule from the wizard is on, stops, and does nothing until the user says otherwise.
        QCOMPARE(list->GetSelectedRule()->GetState(), uint(FRS_ENABLED));
        QVERIFY(list->GetSelectedRule()->StopIfActionTaken());
        QCOMPARE(list->GetSelectedRule()->GetAction().GetAction(), uint(FA_NOTHING));

        list->SelectRow(2);
        PushWizard(CFilterRuleWizard::ID_WIZFINISH, QStringLiteral("Renamed"));
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(Names(list).at(2), QStringLiteral("Renamed"));
        QCOMPARE(list->GetRule(2)->GetConditions(), MakeRule("Mine").GetConditions());

        PushWizard(IDCANCEL);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(Names(list).at(2), QStringLiteral("Renamed"));

        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(Names(list).size(), 3);
        QVERIFY(!Names(list).contains("Renamed"));

        list->SelectRow(0);
        const int runs = WizardRuns();
        QTest::keyClick(list, Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(WizardRuns(), runs);
        QCOMPARE(Names(list).size(), 3);

        // A double-click on the label edits; on a built-in rule it does not.
        list->SelectRow(2);
        PushWizard(CFilterRuleWizard::ID_WIZFINISH, QStringLiteral("Clicked"));
        MessageBoxScript::Push(IDYES); // "Added", which has no conditions
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, RowPoint(list, 2, 60));
        QCOMPARE(Names(list).at(2), QStringLiteral("Clicked"));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, RowPoint(list, 0, 60));
        QCOMPARE(WizardRuns(), runs + 1);
    }

    // The wizard on its own copy: a real Cancel after changing its pages leaves the row's rule.
    void wizardCancelLeavesRule()
    {
        m_rules = UserRules({"Keep me"});
        CFilterEditorDlg dlg(m_rules.get());
        const CFilterRule before = *dlg.GetListCtrl()->GetSelectedRule();
        WhenModalOpens([](QWidget* w) {
            auto* wizard = qobject_cast<CFilterRuleWizard*>(w);
            QVERIFY(wizard);
            wizard->GetConditionPage()->GetCheck(1016)->setChecked(true);
            wizard->GetConditionPage()->GetEdit(1016)->setText(QStringLiteral("invoice"));
            wizard->next();
            wizard->reject();
        });
        dlg.OnEdit();
        QVERIFY(*dlg.GetListCtrl()->GetSelectedRule() == before);
    }

    void everyWayOutKeepsTheChanges_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Close") << "close";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close box") << "closebox";
    }
    // As the mailbox and read windows open it: the engine's rules stay as they were while the
    // editor is open, and what it shows when it closes is what the profile has after a restart.
    void everyWayOutKeepsTheChanges()
    {
        QFETCH(QString, way);
        {
            auto rules = WorkingCopy();
            rules->AddRule(MakeRule("First"));
            rules->AddRule(MakeRule("Second"));
            rules->AddRule(MakeRule("Third"));
            QVERIFY(GetMailEngine().SaveFilterRules(rules.get()));
        }
        const QStringList before = SavedNames();
        QCOMPARE(before.mid(2), QStringList({"First", "Second", "Third"}));

        QStringList shown;
        WhenModalOpens([&](QWidget* w) {
            auto* dlg = qobject_cast<CFilterEditorDlg*>(w);
            QVERIFY(dlg);
            CFilterRuleListCtrl* list = dlg->GetListCtrl();
            list->SelectRow(3);
            dlg->OnDelete();          // Second
            list->ToggleRuleState(2); // First off
            list->ToggleRuleState(0); // standard junk on
            dlg->OnMoveUp();          // Third above First
            shown = Names(list);
            QCOMPARE(SavedNames(), before);
            if (way == "close")
                dlg->GetButton(CFilterEditorDlg::IDC_CLOSE)->click();
            else if (way == "escape")
                QTest::keyClick(dlg, Qt::Key_Escape);
            else
                dlg->close();
        });
        CFilterRules* rules = nullptr;
        QVERIFY(GetMailEngine().OpenFilterRules(rules));
        std::unique_ptr<CFilterRules> owned(rules);
        QVERIFY(EditFilterRulesModal(nullptr, owned.get()));
        QVERIFY(GetMailEngine().SaveFilterRules(owned.get()));
        QCOMPARE(shown.mid(2), QStringList({"Third", "First"}));

        StopComponent();
        QVERIFY(StartComponent(m_profile));
        QCOMPARE(SavedNames(), shown);
        const auto& saved = GetMailEngine().GetFilterRules()->GetRules();
        QCOMPARE(saved[0]->GetState(), uint(FRS_ENABLED));
        QCOMPARE(saved[1]->GetState(), uint(FRS_DISABLED));
        QCOMPARE(saved[2]->GetState(), uint(FRS_ENABLED));
        QCOMPARE(saved[3]->GetState(), uint(FRS_DISABLED));
    }

    // A save that fails (the rules' database held by another process on the profile) is reported
    // and the edits stay in hand: Retry stores them once the database can be written again,
    // Cancel gives them up and the rules in effect stay as they were.
    void failedSaveIsReportedAndKeepsTheEdits_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Retry once the other process let go") << IDRETRY;
        QTest::newRow("Cancel") << IDCANCEL;
    }
    void failedSaveIsReportedAndKeepsTheEdits()
    {
        QFETCH(int, answer);
        {
            auto rules = WorkingCopy();
            rules->AddRule(MakeRule("First"));
            rules->AddRule(MakeRule("Second"));
            QVERIFY(GetMailEngine().SaveFilterRules(rules.get()));
        }
        const QStringList before = SavedNames();
        const QString db = QFileInfo(QString::fromStdString(GetMailEngine().GetUserDictionaryPath()))
                               .dir()
                               .filePath("filters.db");
        QVERIFY(QFileInfo::exists(db));

        // Another connection, as another process on the profile would, holds the database's write
        // lock until the question comes (Retry) or until the test is over (Cancel).
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open_v2(db.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        const auto letGo = [&] {
            if (!other)
                return;
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            other = nullptr;
        };
        if (answer == IDRETRY)
            MessageBoxScript::Push(answer, letGo);
        else
            MessageBoxScript::Push(answer);
        QStringList shown;
        WhenModalOpens([&](QWidget* w) {
            auto* dlg = qobject_cast<CFilterEditorDlg*>(w);
            QVERIFY(dlg);
            dlg->GetListCtrl()->SelectRow(2);
            dlg->OnDelete(); // First
            shown = Names(dlg->GetListCtrl());
            dlg->GetButton(CFilterEditorDlg::IDC_CLOSE)->click();
        });
        const bool stored = EditAndSaveFilterRules(nullptr);
        letGo();

        QCOMPARE(AskedTexts(), QStringList{CStringTable::Load(7995)});
        QCOMPARE(MessageBoxScript::AskedQuestions().front().type, MB_RETRYCANCEL | MB_ICONWARNING);
        QCOMPARE(MessageBoxScript::Remaining(), 0);
        QCOMPARE(stored, answer == IDRETRY);
        QCOMPARE(shown.mid(2), QStringList{"Second"});
        const QStringList expected = answer == IDRETRY ? shown : before;
        QCOMPARE(SavedNames(), expected);
        StopComponent();
        QVERIFY(StartComponent(m_profile));
        QCOMPARE(SavedNames(), expected);
    }
};

QTEST_MAIN(TestFilterEditor)
#include "tst_filtereditor.moc"
