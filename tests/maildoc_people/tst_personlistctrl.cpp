// The person list control on a real list: rows in name order, the selection when rows go, live
// updates from the engine's notifications, and a read-only control that refuses every edit.

#include "NotificationsDelivered.h"
#include "PeopleTestFixture.h"
#include "maildoc/people/PersonMessages.h"
#include "maileng/CPerson.h"

#include <QAbstractItemModelTester>
#include <QContextMenuEvent>
#include <QMenu>
#include <memory>

using namespace PeopleTest;

namespace {
// An owner that answers the control's requests as a test tells it and keeps what it was asked.
class COwner : public QWidget, public IMessageReceiver
{
public:
    std::vector<std::uint32_t> asked;
    std::intptr_t deleteAnswer = 1;
    std::unique_ptr<CPerson> next;

    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t) override
    {
        asked.push_back(msg);
        if (msg == WM_MBX_PERSON_ADD_REQUEST || msg == WM_MBX_PERSON_EDIT_REQUEST)
            return reinterpret_cast<std::intptr_t>(next.release());
        return msg == WM_MBX_PERSON_DELETE_QUERY ? deleteAnswer : 0;
    }

protected:
    bool event(QEvent* e) override { return DispatchWindowMessage(this, e) || QWidget::event(e); }
};
} // namespace

class TestPersonListCtrl : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    int m_profiles = 0;

    CPersonList* book() const { return GetAddressBook(); }

    // A control on the address book, filled with these names (address = lower-case name @example.org).
    std::unique_ptr<CPersonListCtrl> MakeList(const QStringList& names, bool readOnly = false,
                                              QWidget* owner = nullptr)
    {
        for (const QString& n : names)
            Add(book(), n.toStdString(), n.toLower().toStdString() + "@example.org");
        auto ctrl = std::make_unique<CPersonListCtrl>(book(), owner);
        ctrl->resize(400, 300);
        ctrl->InitializeList(40, 60, readOnly);
        ctrl->SetMultipleSelection(true);
        return ctrl;
    }

private slots:
    void init()
    {
        m_host = std::make_unique<TestHost>();
        QVERIFY(StartComponent("ctrl" + std::to_string(++m_profiles)));
    }
    void cleanup()
    {
        StopComponent();
        m_host.reset();
    }

    // Filling skips the gaps deletes leave; rows sort by name without regard to case; each row
    // knows its person.
    void fillsInNameOrderAcrossGaps()
    {
        Add(book(), "gone", "gone@example.org");
        auto ctrl = MakeList({"delta", "Bravo", "alpha"});
        QVERIFY(book()->DeletePerson(0));
        ctrl = std::make_unique<CPersonListCtrl>(book());
        ctrl->InitializeList(40, 60, false);
        QAbstractItemModelTester tester(ctrl->model());
        QCOMPARE(Rows(ctrl.get()), (QStringList{"alpha <alpha@example.org>", "Bravo <bravo@example.org>",
                                                "delta <delta@example.org>"}));
        QCOMPARE(ctrl->headerItem()->text(0), QStringLiteral("Name"));
        QCOMPARE(ctrl->headerItem()->text(1), QStringLiteral("Address"));
        QCOMPARE(ctrl->GetEntry(ctrl->FindRow(3)), CPerson(3, "alpha", "alpha@example.org"));
        QCOMPARE(ctrl->FindRow(0), -1);
    }

    void deleteMovesSelection_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("select");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("selectedAfter");
        QTest::newRow("middle row: the next")
            << QStringList{"a", "b", "c"} << QStringList{"b"} << QStringList{"a", "c"} << QStringList{"c"};
        QTest::newRow("last row: the one above")
            << QStringList{"a", "b", "c"} << QStringList{"c"} << QStringList{"a", "b"} << QStringList{"b"};
        QTest::newRow("only row: none")
            << QStringList{"a"} << QStringList{"a"} << QStringList{} << QStringList{};
        QTest::newRow("several: the neighbour of the last")
            << QStringList{"a", "b", "c", "d", "e"} << QStringList{"a", "c"} << QStringList{"b", "d", "e"}
            << QStringList{"d"};
        QTest::newRow("several up to the end") << QStringList{"a", "b", "c", "d"} << QStringList{"b", "d"}
                                               << QStringList{"a", "c"} << QStringList{"c"};
    }
    void deleteMovesSelection()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, select);
        QFETCH(QStringList, left);
        QFETCH(QStringList, selectedAfter);
        COwner owner;
        auto ctrl = MakeList(names, false, &owner);
        QAbstractItemModelTester tester(ctrl->model());
        ctrl->clearSelection();
        for (const QString& n : select)
            for (int row = 0; row < ctrl->topLevelItemCount(); ++row)
                if (ctrl->topLevelItem(row)->text(0) == n)
                    ctrl->SelectRow(row, false);
        QTest::keyClick(ctrl.get(), Qt::Key_Delete);
        QCOMPARE(owner.asked, std::vector<std::uint32_t>{WM_MBX_PERSON_DELETE_QUERY});
        QStringList shown;
        for (int row = 0; row < ctrl->topLevelItemCount(); ++row)
            shown << ctrl->topLevelItem(row)->text(0);
        QCOMPARE(shown, left);
        QCOMPARE(SelectedNames(ctrl.get()), selectedAfter);
        QCOMPARE(book()->GetPersonCount(), std::size_t(left.size()));
    }

    // A "no" to the delete query keeps everything; the owner's answers to add and edit are stored,
    // and an answer the engine refuses leaves the rows as they were.
    void ownerAnswersDecide()
    {
        COwner owner;
        auto ctrl = MakeList({"Ann", "Bo"}, false, &owner);
        ctrl->SelectRow(0);
        owner.deleteAnswer = 0;
        ctrl->OnDelete();
        QCOMPARE(ctrl->topLevelItemCount(), 2);

        owner.next = std::make_unique<CPerson>(INVALID_PERSON_ID, "Cy", "cy@example.org");
        QTest::keyClick(ctrl.get(), Qt::Key_Insert);
        QCOMPARE(Rows(ctrl.get()).last(), QStringLiteral("Cy <cy@example.org>"));
        owner.next = std::make_unique<CPerson>(INVALID_PERSON_ID, "Bad", "no address");
        ctrl->OnAdd();
        QCOMPARE(ctrl->topLevelItemCount(), 3);

        ctrl->SelectRow(0);
        owner.next = std::make_unique<CPerson>(INVALID_PERSON_ID, "Ann", "a,b");
        QTest::keyClick(ctrl.get(), Qt::Key_Space);
        QCOMPARE(Rows(ctrl.get()).first(), QStringLiteral("Ann <ann@example.org>"));
        QCOMPARE(owner.asked.back(), WM_MBX_PERSON_EDIT_REQUEST);
    }

    // Another window's changes, and the engine's own, reach every control showing the list; a
    // control's own change is not applied twice.
    void followsEngineNotifications()
    {
        auto editor = MakeList({"Ann", "Bo"});
        auto watcher = std::make_unique<CPersonListCtrl>(book());
        watcher->InitializeList(100, 0, true);
        auto tester = std::make_unique<QAbstractItemModelTester>(watcher->model());

        QVERIFY(editor->AddEntry(QStringLiteral("Cy"), QStringLiteral("cy@example.org")));
        QTRY_COMPARE(watcher->topLevelItemCount(), 3);

        PersonID ann = INVALID_PERSON_ID;
        QVERIFY(book()->FindPersonByAddress("ann@example.org", ann));
        watcher->SelectRow(watcher->FindRow(ann));
        QVERIFY(book()->EditPerson(ann, "Zara", "zara@example.org"));
        QTRY_COMPARE(Rows(watcher.get()).last(), QStringLiteral("Zara <zara@example.org>"));
        QCOMPARE(SelectedNames(watcher.get()), QStringList{"Zara"});
        QTRY_COMPARE(Rows(editor.get()), Rows(watcher.get()));

        watcher->SelectRow(0);
        QVERIFY(editor->DeleteEntry(0, true));
        QTRY_COMPARE(watcher->topLevelItemCount(), 2);
        QCOMPARE(SelectedNames(watcher.get()), QStringList{"Cy"});

        // After every notification is in, the editor still shows each person once.
        QVERIFY(NotificationsDelivered());
        QCOMPARE(Rows(editor.get()), (QStringList{"Cy <cy@example.org>", "Zara <zara@example.org>"}));

        // A destroyed control is no longer subscribed: changes after it went are harmless.
        tester.reset();
        watcher.reset();
        QVERIFY(book()->DeletePerson(ann));
        QTRY_COMPARE(editor->topLevelItemCount(), 1);
    }

    // Read-only: no key edits, no context menu, and the entry points refuse.
    void readOnlyRefusesEdits()
    {
        COwner owner;
        auto ctrl = MakeList({"Ann", "Bo"}, true, &owner);
        ctrl->SelectRow(0);
        QVERIFY(!ctrl->CanEditOne() && !ctrl->CanDeleteSome() && !ctrl->CanAdd());
        for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Space, Qt::Key_Insert})
            QTest::keyClick(ctrl.get(), key);
        QVERIFY(owner.asked.empty());
        QVERIFY(!ctrl->AddEntry(QStringLiteral("Cy"), QStringLiteral("cy@example.org")));
        QVERIFY(!ctrl->DeleteEntry(0, true));
        ctrl->DeleteSelectedEntries();
        QCOMPARE(ctrl->topLevelItemCount(), 2);
        QCOMPARE(book()->GetPersonCount(), std::size_t(2));

        owner.show();
        // The look runs at the first turn of whichever event loop comes next: inside a menu's own
        // loop when one was opened, else right after the event was handled.
        bool looked = false, menuShown = false;
        QTimer::singleShot(0, [&] {
            looked = true;
            if (auto* menu = QApplication::activePopupWidget()) {
                menuShown = true;
                menu->close();
            }
        });
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), ctrl->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(ctrl->viewport(), &e);
        QTRY_VERIFY(looked);
        QVERIFY(!menuShown);
    }

    // The editable control's menu: Edit and Delete follow the selection, Add is always there, and an
    // entry runs its command.
    void contextMenu()
    {
        COwner owner;
        auto ctrl = MakeList({"Ann", "Bo"}, false, &owner);
        auto entries = [&] {
            QMenu menu;
            ctrl->FillContextMenu(menu);
            QStringList out;
            for (QAction* a : menu.actions())
                out << (a->isSeparator() ? QStringLiteral("-")
                                         : a->text() + (a->isEnabled() ? "" : " (off)"));
            return out;
        };
        ctrl->clearSelection();
        QCOMPARE(entries(), (QStringList{"Edit... (off)", "Delete (off)", "-", "Add..."}));
        ctrl->SelectAllRows();
        QCOMPARE(entries(), (QStringList{"Edit... (off)", "Delete", "-", "Add..."}));
        ctrl->SelectRow(1);
        QCOMPARE(entries(), (QStringList{"Edit...", "Delete", "-", "Add..."}));

        QMenu menu;
        ctrl->FillContextMenu(menu);
        menu.actions().at(1)->trigger();
        QCOMPARE(Rows(ctrl.get()), QStringList{"Ann <ann@example.org>"});
    }

    // A double-click on a row tells the owner.
    void doubleClickTellsOwner()
    {
        COwner owner;
        owner.resize(400, 300);
        auto ctrl = MakeList({"Ann"}, false, &owner);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        const QRect r = ctrl->visualItemRect(ctrl->topLevelItem(0));
        QTest::mouseDClick(ctrl->viewport(), Qt::LeftButton, {}, r.center());
        QVERIFY(std::find(owner.asked.begin(), owner.asked.end(), WM_MBX_PERSON_DBLCLK) != owner.asked.end());
    }
};

QTEST_MAIN(TestPersonListCtrl)
#include "tst_personlistctrl.moc"
