// The mailbox window's toolbar options: kept for the next window, the four button sizes, and the
// context menu that switches them; and the window's entries reaching the frame.

#include "MailboxCmdsFixture.h"

#include "suite/CStringTable.h"
#include "suite/CVToolBar.h"
#include "suite/VTips.h"

#include <QAction>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include <memory>

class TestMailboxToolBar : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    StandInPanes m_panes;
    // Data rows count as well: the four rows of contextMenuByState get four profiles, so the
    // options set by one do not show up in the next.
    int m_run = 0;

    // The frame is shown at once, as the cases look at button sizes, focus and hidden state. The
    // caller owns it, and the window closes for good when the pointer goes out of scope.
    std::unique_ptr<CommandFrame> NewFrame()
    {
        auto frame = std::make_unique<CommandFrame>(&m_panes);
        frame->show();
        return frame;
    }

    // Keeps the order of Buttons() and holds a null where a command has no tool button, so a
    // caller has to check before using an element.
    static QList<QToolButton*> ButtonsOf(CMailboxToolBar* bar)
    {
        QList<QToolButton*> buttons;
        for (const auto& b : CMailboxToolBar::Buttons())
            buttons << qobject_cast<QToolButton*>(
                bar->GetToolBar()->widgetForAction(bar->GetToolBar()->FindButton(b.command)));
        return buttons;
    }

    // "6584* | 6585 6586* | 6587*": entries, checked ones starred, separators as bars.
    static QString Describe(QMenu* menu)
    {
        // The id is the action's data, so an entry without data would read as 0.
        QStringList parts;
        for (QAction* a : menu->actions())
            parts << (a->isSeparator() ? QStringLiteral("|")
                                       : QString::number(a->data().toUInt()) + (a->isChecked() ? "*" : ""));
        return parts.join(QLatin1Char(' '));
    }

    // Null when no entry has the id. Separators carry no data and read as 0, so 0 is no use as an
    // id here.
    static QAction* Entry(QMenu* menu, std::uint32_t id)
    {
        for (QAction* a : menu->actions())
            if (a->data().toUInt() == id)
                return a;
        return nullptr;
    }

private slots:
    void initTestCase() { SetVTipsEnabled(false); }

    void init()
    {
        m_host = std::make_unique<TestHost>();
        const QString profile = QStringLiteral("bar%1").arg(++m_run);
        CMail mail;
        mail.Load(profile.toStdString());
        mail.SetCheckDefaultMailClient(false);
        mail.SetOfferAccountSetup(false);
        QVERIFY(mail.Save(profile.toStdString()));
        CProfileReg::SetDefaultProfileName(profile);
        QCOMPARE(MailDocComponent::InitializeDocComponent(), 1);
        // Assigned in place, because frames are given this member's address. It drops the
        // selection and the log of the case before.
        m_panes = StandInPanes();
    }

    void cleanup()
    {
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
    }

    void optionsKeptForTheNextWindow()
    {
        {
            // The inner scope destroys this first window before the second one is made.
            auto frame = NewFrame();
            CMailboxToolBar* bar = frame->ToolBar();
            QVERIFY(bar->LabelsShown() && !bar->SmallImages() && bar->ToolBarShown());
            // Through the context menu, as the user does: each entry comes back through the frame.
            for (std::uint32_t id : {6584u, 6585u, 6587u}) {
                // Built anew for each id, since the entries depend on the state. 6587 has to come
                // last: once the toolbar is hidden, the menu offers nothing else.
                std::unique_ptr<QMenu> menu = bar->CreateContextMenu();
                QAction* entry = Entry(menu.get(), id);
                QVERIFY(entry);
                entry->trigger();
            }
            // Each trigger arrived once and in order, so the menu does not change the options
            // behind the frame's back.
            QCOMPARE(frame->commands, (QList<std::uint32_t>{6584, 6585, 6587}));
            QVERIFY(bar->GetToolBar()->isHidden());
        }
        auto frame = NewFrame();
        CMailboxToolBar* bar = frame->ToolBar();
        QVERIFY(!bar->LabelsShown());
        QVERIFY(bar->SmallImages());
        QVERIFY(!bar->ToolBarShown());
        QVERIFY(bar->GetToolBar()->isHidden());
        // The size follows the kept options even though the toolbar is hidden.
        QCOMPARE(bar->GetButtonSize(), CMailboxToolBar::kSmallButton);
    }

    void buttonSizesFollowTheOptions()
    {
        auto frame = NewFrame();
        CMailboxToolBar* bar = frame->ToolBar();
        // 6584 toggles the labels and is sent only when they differ from what is wanted; 6585 and
        // 6586 each set one size and can be sent in any state. An invalid QSize stands for a
        // mismatch and fails the checks below.
        auto sizeAfter = [&](bool labels, bool small) {
            if (bar->LabelsShown() != labels)
                bar->OnCommand(6584);
            bar->OnCommand(small ? 6585 : 6586);
            for (QToolButton* b : ButtonsOf(bar)) {
                if (!b || b->size() != bar->GetButtonSize())
                    return QSize();
            }
            // A toolbar lower than its buttons would cut them off.
            if (bar->GetToolBar()->minimumHeight() < bar->GetButtonSize().height())
                return QSize();
            return bar->GetButtonSize();
        };
        const QSize largeLabelled = sizeAfter(true, false);
        QCOMPARE(sizeAfter(false, false), QSize(34, 26));
        QCOMPARE(sizeAfter(false, true), QSize(34, 16));
        // Small images take 10 off the height with labels as without them, where 26 becomes 16;
        // the width stays.
        QCOMPARE(sizeAfter(true, true), largeLabelled - QSize(0, 10));
        // Labels need room under the image.
        QVERIFY(largeLabelled.height() > 26);
        QVERIFY(largeLabelled.width() >= 34);
        // Back to the first state after the other three: the size must not drift with repeated
        // switching.
        QCOMPARE(sizeAfter(true, false), largeLabelled);
        QCOMPARE(bar->GetToolBar()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(ButtonsOf(bar).front()->text(), CStringTable::Load(7546));
    }

    void contextMenuByState_data()
    {
        QTest::addColumn<QList<uint>>("before");
        QTest::addColumn<QString>("menu");
        QTest::newRow("as it starts") << QList<uint>{} << "6584* | 6585 6586* | 6587*";
        // 6584 takes the star off the labels entry, and 6585 moves the size star over from 6586.
        QTest::newRow("small, no labels") << QList<uint>{6584, 6585} << "6584 | 6585* 6586 | 6587*";
        // With the toolbar hidden only the entry that brings it back is left, without a star.
        QTest::newRow("toolbar hidden") << QList<uint>{6587} << "6587";
        // The two size commands exclude each other, so the last one sent wins.
        QTest::newRow("large again") << QList<uint>{6585, 6586} << "6584* | 6585 6586* | 6587*";
    }

    void contextMenuByState()
    {
        QFETCH(QList<uint>, before);
        QFETCH(QString, menu);
        auto frame = NewFrame();
        // Sent straight to the frame, not through a menu, so any order of commands can be set up.
        for (uint id : before)
            QVERIFY(frame->OnCommand(id));
        std::unique_ptr<QMenu> popup = frame->ToolBar()->CreateContextMenu();
        QCOMPARE(Describe(popup.get()), menu);
        QCOMPARE(Entry(popup.get(), 6587)->text(), CStringTable::Load(53022));
    }

    void everyButtonHasAKeyOrAnEntryShowingOne()
    {
        auto frame = NewFrame();
        for (const auto& b : CMailboxToolBar::Buttons()) {
            // Find is the host's Edit > Find (Ctrl+F), routed to the active window.
            if (b.command == 57636)
                continue;
            // Several actions may carry the same command. One is enough, with either a real
            // shortcut or a key written after a tab in its text.
            bool keyed = false;
            for (const QAction* a : frame->findChildren<QAction*>())
                if (a->data().toUInt() == b.command && (!a->shortcut().isEmpty() || a->text().contains('\t')))
                    keyed = true;
            QVERIFY2(keyed, qPrintable(QString::number(b.command)));
        }
    }

    void shortcutsReachThisWindowOnly()
    {
        auto frame = NewFrame();
        auto other = NewFrame();
        // A text field holds the focus, so the keys must get past a widget that handles typing
        // itself.
        auto* field = new QLineEdit(frame.get());
        field->show();
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // A disabled action does not answer its shortcut. Both windows are updated with a
        // selection, so the other one stays silent because of its focus and not because its
        // actions are off.
        m_panes.selected = 1;
        frame->ToolBar()->UpdateActions();
        other->ToolBar()->UpdateActions();
        // Two windows hold the same keys; the one with the focus takes them, without ambiguity.
        QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        // Ctrl+R arrives as 6571 and Ctrl+Shift+R as 6573.
        QCOMPARE(frame->commands, (QList<std::uint32_t>{6571, 6573}));
        QVERIFY(other->commands.isEmpty());
    }

    void entriesTakeTheFramesStatesAndReachIt()
    {
        auto frame = NewFrame();
        CMailboxToolBar* bar = frame->ToolBar();
        QAction* read = Entry(bar->GetMenu(), 6570);
        QVERIFY(read);
        // Nothing selected: Read and the routed Save As are off; one message: both on.
        bar->UpdateActions();
        // Found by object name, which is "routed" followed by the command id.
        QAction* saveAs = frame->findChild<QAction*>(QStringLiteral("routed57604"));
        QVERIFY(saveAs);
        QVERIFY(!read->isEnabled());
        QVERIFY(!saveAs->isEnabled());
        m_panes.selected = 1;
        // Emitted by hand, as opening the menu would do, so its entries take their states without
        // a popup on screen.
        emit bar->GetMenu()->aboutToShow();
        bar->UpdateActions();
        QVERIFY(read->isEnabled());
        QVERIFY(saveAs->isEnabled());
        read->trigger();
        QCOMPARE(frame->commands, QList<std::uint32_t>{6570});
        // The trigger went through the frame to the list pane, and nothing else was written to the
        // log.
        QCOMPARE(m_panes.log, QStringList{"list.Open"});
        QCOMPARE(read->statusTip(), CVToolBar::CommandStringPart(6570, 0));
    }
};

QTEST_MAIN(TestMailboxToolBar)
#include "tst_mailboxtoolbar.moc"
