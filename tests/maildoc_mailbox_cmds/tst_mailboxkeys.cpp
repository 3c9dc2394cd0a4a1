// The mailbox window from the keyboard, on a real store: Home and End in the message list, and the
// context menus of the folder tree, the list and the preview opened by the Menu key and Shift+F10.

#include "TestHost.h"
#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/display/CRichEditBodyDisplay.h"
#include "maildoc/folders/CMailFolderTreeCtrl.h"
#include "maildoc/mailbox/CMailboxFrame.h"
#include "maildoc/messagelist/CMessageListCtrl.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageMgr.h"
#include "suite/CBaseMultiDocTemplate.h"
#include "suite/CCustomStatusBar.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"
#include "suite/CVToolBar.h"
#include "suite/VTips.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <vector>

// Drives the real mailbox window with synthetic key presses and reads the outcome from the list's
// selection, the popup menu that opened or the accessibility interfaces. Before each case init()
// builds the host, a new profile, the document component, the stored messages and the window, in
// that order. The cases then reach the panes through Find(), which searches below the frame kept
// in m_frame. The keyboard cases are table driven, with keys and modifiers passed as ints, and the
// metatype declared here lets a vector of row numbers be a column too.
Q_DECLARE_METATYPE(std::vector<int>)

class TestMailboxKeys : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    // Turns null by itself when the window is destroyed, so Find() then gives null instead of
    // searching a dead window.
    QPointer<CMailboxFrame> m_frame;
    // The Shift rows of the Home and End table are written out for five messages (2, 3, 4 is the
    // middle to the end), so a new count here means new rows there.
    static constexpr int kMessages = 5;
    // QtTest runs init() on the same object before each case and each data row, so the profiles
    // become keys1, keys2 and so on, and no two runs share a store.
    int m_run = 0;

    // Null also when the frame has no such child yet, so a pane that appears late has to be waited
    // for.
    template <class T> T* Find() const { return m_frame ? m_frame->findChild<T*>() : nullptr; }

    // Presses the keys on the widget and returns the entries of the menu that opened (closing it),
    // empty when none did. The menu runs its own loop inside the key press, hence the timer.
    static QStringList MenuFromKeys(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods)
    {
        QStringList entries;
        bool seen = false;
        QTimer poll;
        poll.setInterval(5);
        // This runs while keyClick() is still on the stack, inside the menu's own loop. The
        // captured locals are alive then, because the timer is a local of the same function.
        connect(&poll, &QTimer::timeout, &poll, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                // Stopped before the entries are read, so a further tick cannot add them a second
                // time.
                poll.stop();
                seen = true;
                for (const QAction* a : menu->actions())
                    if (!a->isSeparator())
                        entries << a->text();
                // Closing ends the menu's loop, which is what lets the key press return.
                menu->close();
            }
        });
        // Has to start before the key press: with the menu's loop running, the line after the
        // press is not reached until something closes the menu.
        poll.start();
        QTest::keyClick(target, key, mods);
        (void)QTest::qWaitFor([&] { return seen; }, 1000);
        // When no menu shows up, the wait above gives up after a second and the list is still
        // empty.
        return entries;
    }

private slots:
    void init()
    {
        SetVTipsEnabled(false);
        m_host = std::make_unique<TestHost>();
        m_host->MainWnd()->resize(1100, 760);
        m_host->MainWnd()->show();
        // A profile of its own for each case, so each starts on the same five messages.
        const QString profile = QStringLiteral("keys%1").arg(++m_run);
        CMail mail;
        mail.Load(profile.toStdString());
        mail.SetCheckDefaultMailClient(false);
        mail.SetOfferAccountSetup(false);
        mail.SetMarkAsRead(false);
        QVERIFY(mail.Save(profile.toStdString()));
        // Saved and made the default before the component starts, so the component comes up on
        // this profile.
        CProfileReg::SetDefaultProfileName(profile);
        QCOMPARE(MailDocComponent::InitializeDocComponent(), 1);
        MailDocComponent::LoadDocTemplate();

        // The messages go in before the window opens, and rows are counted only at the end of
        // init().
        const FolderID inbox = GetMailFolderTree()->GetInboxFolderID();
        for (int i = 0; i < kMessages; ++i) {
            MessageID id = INVALID_MESSAGE_ID;
            const std::string raw = "From: Ada <ada@example.org>\r\nTo: me@example.org\r\nSubject: message " +
                                    std::to_string(i) + "\r\n\r\nBody " + std::to_string(i) + "\r\n";
            QVERIFY(GetMessageMgr()->AddRawMessageToFolder(raw, inbox, id));
        }
        // A refused command ends init() here, before front() is called on a document list that
        // could be empty.
        QCOMPARE(MailDocComponent::ProcessCommandID(602), 1);
        m_frame = qobject_cast<CMailboxFrame*>(
            CBaseMultiDocTemplate::GetDocTemplate(600)->GetDocuments().front()->GetFirstFrame());
        QVERIFY(m_frame);
        // hasFocus() is true only inside the active window, so the focus waits in the cases depend
        // on this.
        QApplication::setActiveWindow(m_host->MainWnd());
        QVERIFY(QTest::qWaitForWindowActive(m_host->MainWnd()));
        // The list may fill after the window has opened; the cases use row numbers at once and
        // need all the rows there.
        QTRY_COMPARE(Find<CMessageListCtrl>()->GetItemCount(), kMessages);
    }

    void cleanup()
    {
        // The host goes before the component is shut down, the reverse of the order in init().
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
    }

    void homeAndEndSelectTheFirstAndLastMessage_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<std::vector<int>>("selected");
        QTest::addColumn<int>("current");
        const int last = kMessages - 1;
        QTest::newRow("Home") << int(Qt::Key_Home) << int(Qt::NoModifier) << std::vector<int>{0} << 0;
        QTest::newRow("End") << int(Qt::Key_End) << int(Qt::NoModifier) << std::vector<int>{last} << last;
        // With Ctrl the selection has to move too, not just the current row.
        QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << std::vector<int>{0}
                                   << 0;
        QTest::newRow("Ctrl+End") << int(Qt::Key_End) << int(Qt::ControlModifier) << std::vector<int>{last}
                                  << last;
        // The case starts on row 2, which stays the anchor: Shift+End selects 2 to 4 with row 4
        // current, Shift+Home selects 0 to 2 with row 0 current.
        QTest::newRow("Shift+End extends")
            << int(Qt::Key_End) << int(Qt::ShiftModifier) << std::vector<int>{2, 3, 4} << last;
        QTest::newRow("Shift+Home extends")
            << int(Qt::Key_Home) << int(Qt::ShiftModifier) << std::vector<int>{0, 1, 2} << 0;
    }

    void homeAndEndSelectTheFirstAndLastMessage()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(std::vector<int>, selected);
        QFETCH(int, current);
        CMessageListCtrl* list = Find<CMessageListCtrl>();
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        // The middle message, reached by the keyboard, so the anchor is where a user would leave it.
        list->SelectOnly(0);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        // Row 0 and two Downs give row 2. The expected values in the table hold only from this
        // start.
        QCOMPARE(list->SelectedRows(), std::vector<int>{2});

        QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(list->SelectedRows(), selected);
        // Checked apart from the selection, since an extended selection of three rows does not
        // tell which end is current.
        QCOMPARE(list->currentIndex().row(), current);
        // The preview follows a plain move, as it follows a click.
        if (selected.size() == 1)
            QTRY_COMPARE(m_frame->GetPreviewedMessageID(), list->GetMessageInfo(current)->GetMessageID());
    }

    void contextMenuFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("entryText"); // an entry only that pane's menu has
        for (const char* pane : {"tree", "list", "preview"}) {
            // The string id of the expected entry, so a menu opened for the wrong pane fails.
            // QByteArray makes == compare the text and not the pointers.
            const int entry = QByteArray(pane) == "tree" ? 7540 : QByteArray(pane) == "list" ? 7526 : 7728;
            QTest::addRow("%s Menu", pane)
                << QString::fromLatin1(pane) << int(Qt::Key_Menu) << int(Qt::NoModifier) << entry;
            QTest::addRow("%s Shift+F10", pane)
                << QString::fromLatin1(pane) << int(Qt::Key_F10) << int(Qt::ShiftModifier) << entry;
        }
    }

    void contextMenuFromTheKeyboard()
    {
        QFETCH(QString, pane);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(int, entryText);
        CMessageListCtrl* list = Find<CMessageListCtrl>();
        // Gives the list a selected message for its menu, and the preview a body to show.
        list->SelectOnly(1);
        QWidget* target = list;
        if (pane == QLatin1String("tree")) {
            target = Find<CMailFolderTreeCtrl>();
        } else if (pane == QLatin1String("preview")) {
            // The display is looked up again on each try, because it may be made or shown only
            // after the selection has reached the preview.
            QTRY_VERIFY(Find<CRichEditBodyDisplay>() && Find<CRichEditBodyDisplay>()->isVisible());
            target = Find<CRichEditBodyDisplay>();
        }
        QVERIFY(target);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());

        const QStringList entries = MenuFromKeys(target, Qt::Key(key), Qt::KeyboardModifiers(mods));
        // The whole entry text must match the loaded string, including any mnemonic or key shown
        // in it.
        QVERIFY2(entries.contains(CStringTable::Load(std::uint32_t(entryText))),
                 qPrintable(entries.join('|')));
        // The menu closed, the window is usable: the same keys open it again.
        QTRY_VERIFY(!QApplication::activePopupWidget());
        // A closed popup leaves the offscreen platform without an active window (a desktop gives
        // it back to the window under it).
        QApplication::setActiveWindow(target->window());
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        // The second time it is enough that some menu opens; its entries were checked above.
        QVERIFY(!MenuFromKeys(target, Qt::Key(key), Qt::KeyboardModifiers(mods)).isEmpty());
    }
    void statusPanesAndToolbarButtonsAreNamed()
    {
        auto* bar = Find<CCustomStatusBar>();
        QVERIFY(bar);
        Find<CMessageListCtrl>()->SelectOnly(0);
        // The count pane's name carries what it shows, and follows it.
        QTRY_VERIFY(!bar->GetPaneText(0).isEmpty());
        bar->Redraw();
        QAccessibleInterface* counts = QAccessible::queryAccessibleInterface(bar->GetPaneWidget(0));
        QVERIFY(counts);
        // If pane 0 shows X, its accessible name has to be "Messages: X". The name is read after
        // the redraw.
        QCOMPARE(counts->text(QAccessible::Name), QStringLiteral("Messages: ") + bar->GetPaneText(0));
        for (int i = 0; i < bar->GetCount(); ++i) {
            QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(bar->GetPaneWidget(i));
            QVERIFY(!pane->text(QAccessible::Name).isEmpty());
            QVERIFY(!pane->text(QAccessible::Description).isEmpty());
        }
        auto* toolbar = Find<CVToolBar>();
        QVERIFY(toolbar);
        for (QAction* a : toolbar->actions()) {
            // Separators and actions without a widget have no button to ask for a name.
            if (a->isSeparator() || !toolbar->widgetForAction(a))
                continue;
            QAccessibleInterface* button = QAccessible::queryAccessibleInterface(toolbar->widgetForAction(a));
            QVERIFY(button);
            QVERIFY2(!button->text(QAccessible::Name).isEmpty(), qPrintable(a->text()));
            // An action without a status tip passes with an empty description; only the name must
            // be filled.
            QCOMPARE(button->text(QAccessible::Description), a->statusTip());
        }
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output has to be included after
// it, or its meta object would be missing at link time.
QTEST_MAIN(TestMailboxKeys)
#include "tst_mailboxkeys.moc"
