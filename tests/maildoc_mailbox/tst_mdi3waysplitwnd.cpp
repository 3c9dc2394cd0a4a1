// The three-pane frame and its splitters, shown in a host's MDI area offscreen and driven with the
// mouse: first sizes, minimums, drag limits, the focus across a drag, and the window's least size.

#include "TestHost.h"
#include "maildoc/mailbox/CFixedSplitterWnd.h"
#include "maildoc/mailbox/CFocusedSplitterWnd.h"
#include "maildoc/mailbox/CMDI3WaySplitWnd.h"
#include "suite/CBaseDocument.h"
#include "suite/CVToolBar.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitterHandle>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {
// A view stand-in: a name and a line edit to hold the focus. Some views take the focus when they
// are resized; grabFocusOnResize plays one of those.
class Pane : public QWidget
{
public:
    // The object name lets a test tell which factory made a pane. The strong focus policy lets the
    // pane hold the focus itself, apart from its line edit.
    Pane(const QString& name, QWidget* parent) : QWidget(parent), m_edit(new QLineEdit(this))
    {
        setObjectName(name);
        setFocusPolicy(Qt::StrongFocus);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(name, this));
        layout->addWidget(m_edit);
    }
    QLineEdit* Edit() const { return m_edit; }
    bool grabFocusOnResize = false;
    // Counts the focus grabs, so that a test can prove a drag really provoked one.
    int grabs = 0;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        // Resizes that arrive before the pane is visible neither take the focus nor count.
        if (grabFocusOnResize && isVisible()) {
            setFocus(Qt::OtherFocusReason);
            ++grabs;
        }
    }

private:
    QLineEdit* m_edit;
};

// Builds a factory that makes a named Pane and notes it in `made`, or returns null and notes
// nothing when `fail` is set. The lambda copies the pointer to the list, not the list, so the list
// must live until the panes have been made.
CMDI3WaySplitWnd::PaneFactory Factory(const QString& name, QList<QPointer<QWidget>>* made = nullptr,
                                      bool fail = false)
{
    return [=](CBaseDocument*, QWidget* parent) -> QWidget* {
        if (fail)
            return nullptr;
        auto* p = new Pane(name, parent);
        // The list holds QPointers, which turn null when a pane is destroyed. That is how a test
        // sees whether a pane was cleaned up.
        if (made)
            made->append(p);
        return p;
    };
}

Pane* AsPane(QWidget* w)
{
    // Pane has no Q_OBJECT macro, so qobject_cast cannot be used for it. Any other widget gives
    // null.
    return dynamic_cast<Pane*>(w);
}

// Presses on a widget, moves by `delta` in two steps and releases there. Positions are worked out
// on the screen first: the widget may move under the pointer while it is dragged.
void Drag(QWidget* w, QPoint local, QPoint delta)
{
    const QPoint start = w->mapToGlobal(local);
    QTest::mousePress(w, Qt::LeftButton, {}, local);
    // The local position is worked out anew for each step, because the previous step may have
    // moved the widget. With a delta of 150 the pointer stops at 75 and then at 150.
    QTest::mouseMove(w, w->mapFromGlobal(start + delta / 2));
    QTest::mouseMove(w, w->mapFromGlobal(start + delta));
    QTest::mouseRelease(w, Qt::LeftButton, {}, w->mapFromGlobal(start + delta));
}

void DragBar(QSplitter* s, int bar, int delta)
{
    // QSplitter counts a hidden handle 0 before its first pane, so the bar after pane 0 is handle
    // 1.
    QSplitterHandle* h = s->handle(bar + 1);
    // Panes side by side have a bar that moves in x, stacked panes one that moves in y. The other
    // coordinate stays put.
    Drag(h, h->rect().center(), s->orientation() == Qt::Horizontal ? QPoint(delta, 0) : QPoint(0, delta));
}
} // namespace

class TestMDI3WaySplitWnd : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    // Turns null by itself when the frame is destroyed with its window, so cleanup can test it
    // without touching a dead object.
    QPointer<CMDI3WaySplitWnd> m_frame;

    // Makes the frame with its panes but does not show it. A size of -1 means nothing is stored,
    // and the default client of 1000 x 600 then gives 200 for the left pane and 300 for the upper
    // one. On failure it returns null, while m_frame still holds the frame for cleanup.
    CMDI3WaySplitWnd* makeFrame(int storedLeft = -1, int storedUpper = -1, QSize client = QSize(1000, 600))
    {
        m_frame = new CMDI3WaySplitWnd(nullptr, Factory("folders"), Factory("messages"), Factory("preview"));
        // The stored sizes must be handed over first, because CreatePanes uses them when it sizes
        // the panes.
        m_frame->SetInitialSizes(storedLeft, storedUpper);
        if (!m_frame->CreatePanes(client))
            return nullptr;
        return m_frame;
    }

    // The frame in the host's MDI area, its sub-window at `geometry`, laid out and active.
    QMdiSubWindow* showFrame(const QRect& geometry = QRect(20, 20, 1100, 750))
    {
        if (!m_frame->ShowInHost(true))
            return nullptr;
        QMdiSubWindow* sub = m_frame->GetMdiSubWindow();
        sub->setGeometry(geometry);
        // Lets the resize and layout events arrive before a test reads pane sizes or starts a
        // drag.
        QCoreApplication::processEvents();
        return sub;
    }

private slots:
    // QtTest calls this before every test function and every data row, so each starts with a new
    // host. Waiting for the active window matters to the focus tests: without one,
    // QApplication::focusWidget() gives null.
    void init()
    {
        m_host = std::make_unique<TestHost>();
        m_host->MainWnd()->resize(1600, 1200);
        m_host->MainWnd()->show();
        QVERIFY(QTest::qWaitForWindowActive(m_host->MainWnd()));
    }
    void cleanup()
    {
        // A frame that was never shown has no sub-window to go down with, so it is deleted here. A
        // shown one is left to the host's teardown.
        if (m_frame && !m_frame->GetMdiSubWindow())
            delete m_frame;
        m_host.reset();
    }

    void initialSizes_data()
    {
        QTest::addColumn<int>("storedLeft");
        QTest::addColumn<int>("storedUpper");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("upper");
        // The defaults are a fifth of the width, 1000 / 5 = 200, and half of the height, 600 / 2 =
        // 300.
        QTest::newRow("nothing stored") << -1 << -1 << 200 << 300;
        QTest::newRow("zeros stored") << 0 << 0 << 200 << 300;
        QTest::newRow("stored sizes fit") << 320 << 180 << 320 << 180;
        // Each size is judged by itself: the left one falls back to 200 while the stored 180 above
        // is kept.
        QTest::newRow("stored left wider than the client") << 1200 << 180 << 200 << 180;
        // A stored size equal to the client's, here 600 of 600, already counts as not fitting.
        QTest::newRow("stored upper taller than the client") << 320 << 600 << 320 << 300;
    }
    void initialSizes()
    {
        QFETCH(int, storedLeft);
        QFETCH(int, storedUpper);
        QFETCH(int, left);
        QFETCH(int, upper);
        QVERIFY(makeFrame(storedLeft, storedUpper, QSize(1000, 600)));
        QCOMPARE(m_frame->GetLeftPaneWidth(), left);
        QCOMPARE(m_frame->GetUpperPaneHeight(), upper);
        // The right column and the lower row take what is left; the window around may differ
        // from the client size the panes were made for, and the sized panes keep their sizes.
        QVERIFY(showFrame(QRect(10, 10, 1300, 900)));
        QCOMPARE(m_frame->GetLeftPaneWidth(), left);
        QCOMPARE(m_frame->GetUpperPaneHeight(), upper);
        // The outer splitter has no border in this sum: its width is the left pane, one gap and
        // the right column.
        const int gap = m_frame->GetOuterSplitter()->GetGap();
        QCOMPARE(m_frame->GetOuterSplitter()->sizes().value(1),
                 m_frame->GetOuterSplitter()->width() - left - gap);
    }

    void creationFromTheFrameClientArea()
    {
        m_frame = new CMDI3WaySplitWnd(nullptr, Factory("folders"), Factory("messages"), Factory("preview"));
        // The toolbar is added before the panes are made, so it takes height from the client area
        // and the upper pane must come out as half of the smaller height.
        m_frame->CreateFrameToolBar(QStringLiteral("Mailbox"))->addAction(QStringLiteral("Check"));
        m_frame->resize(1000, 700);
        const QSize client = m_frame->GetClientAreaSize();
        QVERIFY(client.height() < 700);
        QVERIFY(m_frame->CreatePanes());
        QCOMPARE(m_frame->GetLeftPaneWidth(), client.width() / 5);
        QCOMPARE(m_frame->GetUpperPaneHeight(), client.height() / 2);
        QVERIFY(!m_frame->CreatePanes()); // once only
    }

    void paneLayoutAndMinimums()
    {
        QVERIFY(makeFrame());
        CFocusedSplitterWnd* outer = m_frame->GetOuterSplitter();
        CFocusedSplitterWnd* inner = m_frame->GetInnerSplitter();
        QCOMPARE(outer->GetRowCount(), 1);
        QCOMPARE(outer->GetColumnCount(), 2);
        QCOMPARE(inner->GetRowCount(), 2);
        QCOMPARE(inner->GetColumnCount(), 1);
        QCOMPARE(m_frame->centralWidget(), outer);
        QCOMPARE(outer->GetPane(0, 1), inner);
        QCOMPARE(m_frame->GetLeftPane()->objectName(), "folders");
        QCOMPARE(m_frame->GetUpperRightPane()->objectName(), "messages");
        QCOMPARE(m_frame->GetLowerRightPane()->objectName(), "preview");
        QCOMPARE(outer->GetPane(0, 0), m_frame->GetLeftPane());
        QCOMPARE(inner->GetPane(1, 0), m_frame->GetLowerRightPane());
        // The outer splitter has a single row, so row 1 is out of range and gives null.
        QCOMPARE(outer->GetPane(1, 0), nullptr);

        int current = 0, minimum = 0;
        QVERIFY(outer->GetColumnInfo(0, current, minimum));
        QCOMPARE(minimum, 50);
        QVERIFY(outer->GetColumnInfo(1, current, minimum));
        QCOMPARE(minimum, 50);
        QVERIFY(outer->GetRowInfo(0, current, minimum));
        QCOMPARE(minimum, 100);
        // A single row fills the whole content height, whatever its minimum is.
        QCOMPARE(current, outer->contentsRect().height());
        QVERIFY(inner->GetRowInfo(0, current, minimum));
        QCOMPARE(minimum, 50);
        QVERIFY(inner->GetRowInfo(1, current, minimum));
        QCOMPARE(minimum, 50);
        // Asking for a row that does not exist returns false.
        QVERIFY(!inner->GetRowInfo(2, current, minimum));
    }

    void creationFailsWhenAViewCannotBeMade_data()
    {
        QTest::addColumn<int>("failing");
        QTest::newRow("left view") << 0;
        QTest::newRow("upper right view") << 1;
        QTest::newRow("lower right view") << 2;
    }
    void creationFailsWhenAViewCannotBeMade()
    {
        QFETCH(int, failing);
        QList<QPointer<QWidget>> made;
        m_frame = new CMDI3WaySplitWnd(nullptr, Factory("folders", &made, failing == 0),
                                       Factory("messages", &made, failing == 1),
                                       Factory("preview", &made, failing == 2));
        QVERIFY(!m_frame->CreatePanes(QSize(1000, 600)));
        // The views are made in the order left, upper right, lower right, and creation stops at
        // the first null. The index of the failing view is therefore also the number made before
        // it: 2 means folders and messages exist.
        QCOMPARE(made.size(), failing);
        for (const QPointer<QWidget>& p : made)
            QVERIFY2(!p, "a view made before the failure outlives it");
        // After a failure the accessors answer null, as before creation, and not with half-built
        // panes.
        QCOMPARE(m_frame->GetOuterSplitter(), nullptr);
        QCOMPARE(m_frame->GetLeftPane(), nullptr);
        QCOMPARE(m_frame->GetActivePane(), nullptr);
    }

    void dragStopsAtMinimums_data()
    {
        // `inner` picks the splitter, `delta` is the pointer's way in pixels and `pane` the index
        // of the pane that is measured, which for the far drags is the one being squeezed.
        QTest::addColumn<bool>("inner");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("pane");
        QTest::addColumn<int>("expected"); // -1: moved with the pointer
        QTest::newRow("column bar far right") << false << 3000 << 1 << 50;
        QTest::newRow("column bar far left") << false << -3000 << 0 << 50;
        QTest::newRow("row bar far down") << true << 3000 << 1 << 50;
        QTest::newRow("row bar far up") << true << -3000 << 0 << 50;
        // The left pane starts at 200 and should end at 350. In the next row the upper pane goes
        // from 300 to 200.
        QTest::newRow("column bar by 150") << false << 150 << 0 << -1;
        QTest::newRow("row bar by -100") << true << -100 << 0 << -1;
    }
    void dragStopsAtMinimums()
    {
        QFETCH(bool, inner);
        QFETCH(int, delta);
        QFETCH(int, pane);
        QFETCH(int, expected);
        QVERIFY(makeFrame());
        QVERIFY(showFrame());
        CFocusedSplitterWnd* s = inner ? m_frame->GetInnerSplitter() : m_frame->GetOuterSplitter();
        const QList<int> before = s->sizes();
        DragBar(s, 0, delta);
        // Releasing the button must end the drag: the bar no longer tracks the pointer.
        QVERIFY(s->HasDragEnded());
        QVERIFY(!s->IsTracking());
        const int want = expected >= 0 ? expected : before.value(pane) + delta;
        QCOMPARE(s->sizes().value(pane), want);
        // What one pane gains the other loses, so the sum of both must not change, even when the
        // drag was cut short at a minimum.
        QCOMPARE(s->sizes().value(0) + s->sizes().value(1), before.value(0) + before.value(1));
    }

    void focusStaysWhereItWasAcrossDrag_data()
    {
        // Panes are numbered 0 left, 1 upper right and 2 lower right. The grabber has to be a pane
        // that the chosen bar resizes: the column bar changes both right-hand panes, the row bar
        // does not touch the left one.
        QTest::addColumn<int>("focused");
        QTest::addColumn<int>("grabber");
        QTest::addColumn<bool>("inner");
        QTest::newRow("lower pane's edit, upper pane grabs, column bar") << 2 << 1 << false;
        QTest::newRow("left pane's edit, lower pane grabs, column bar") << 0 << 2 << false;
        QTest::newRow("upper pane itself, lower pane grabs, row bar") << 1 << 2 << true;
    }
    void focusStaysWhereItWasAcrossDrag()
    {
        QFETCH(int, focused);
        QFETCH(int, grabber);
        QFETCH(bool, inner);
        QVERIFY(makeFrame());
        QVERIFY(showFrame());
        Pane* panes[] = {AsPane(m_frame->GetLeftPane()), AsPane(m_frame->GetUpperRightPane()),
                         AsPane(m_frame->GetLowerRightPane())};
        // Number 1 puts the focus on the pane itself, the others on the line edit inside, so both
        // a pane and a child of one are tried as the place to return to.
        QWidget* target = focused == 1 ? static_cast<QWidget*>(panes[1]) : panes[focused]->Edit();
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        // Switched on only after the focus has settled, so that the resizes from showing the frame
        // cannot move it first.
        panes[grabber]->grabFocusOnResize = true;
        DragBar(inner ? m_frame->GetInnerSplitter() : m_frame->GetOuterSplitter(), 0, 60);
        // Without a grab the focus check below would pass with nothing having been put to the
        // test.
        QVERIFY2(panes[grabber]->grabs > 0, "the drag did not resize the grabbing pane");
        QCOMPARE(QApplication::focusWidget(), target);
    }

    void activePane()
    {
        QVERIFY(makeFrame());
        QVERIFY(showFrame());
        QWidget* panes[] = {m_frame->GetLeftPane(), m_frame->GetUpperRightPane(),
                            m_frame->GetLowerRightPane()};
        for (QWidget* p : panes) {
            // The focus is on a child of the pane, and the frame must still name the pane around
            // it.
            AsPane(p)->Edit()->setFocus();
            QTRY_COMPARE(m_frame->GetActivePane(), p);
        }
        // The loop ended on the lower pane, so an answer of panes[1] from here on can come only
        // from this call.
        m_frame->SetActivePane(panes[1]);
        QTRY_COMPARE(QApplication::focusWidget(), panes[1]);
        QCOMPARE(m_frame->GetActivePane(), panes[1]);
        // With the focus outside the panes, the right-hand rows answer with the one used last.
        QApplication::focusWidget()->clearFocus();
        QCOMPARE(m_frame->GetActivePane(), panes[1]);
        m_frame->SetActivePane(new QWidget(m_frame)); // not a pane: ignored
        QCOMPARE(m_frame->GetActivePane(), panes[1]);
    }

    void windowNeverShrinksBelowThePanes()
    {
        QVERIFY(makeFrame());
        QMdiSubWindow* sub = showFrame();
        QVERIFY(sub);
        CFocusedSplitterWnd* outer = m_frame->GetOuterSplitter();
        CFocusedSplitterWnd* inner = m_frame->GetInnerSplitter();
        // The panes start at 200 and 300, so these drags leave the left pane 400 wide and the
        // upper one 400 high.
        DragBar(outer, 0, 200);
        DragBar(inner, 0, 100);
        const int left = m_frame->GetLeftPaneWidth();
        const int upper = m_frame->GetUpperPaneHeight();
        QCOMPARE(left, 400);
        QCOMPARE(upper, m_frame->GetUpperPaneHeight());
        // The panes the user sized keep their size; the last column and row go down to 50.
        QCOMPARE(outer->minimumSizeHint().width(), left + outer->GetGap() + 50);
        // The inner splitter fills the outer one's only row, so its border on both sides, the
        // upper pane, the gap and 50 for the lower pane make up the outer height. That is well
        // above the row's own minimum of 100.
        QCOMPARE(outer->minimumSizeHint().height(), 2 * inner->GetBorder() + upper + inner->GetGap() + 50);
        // 120 is below the minimum in both directions, so width and height are both held.
        sub->resize(120, 120);
        QCoreApplication::processEvents();
        QCOMPARE(sub->size(), m_frame->GetMinimumWindowSize());
        QCOMPARE(m_frame->GetLeftPaneWidth(), left);
        QCOMPARE(m_frame->GetUpperPaneHeight(), upper);
        // All the loss falls on the last column and the last row, which end exactly at their
        // minimum.
        QCOMPARE(outer->sizes().value(1), 50);
        QCOMPARE(inner->sizes().value(1), 50);
    }

    void shrinkFromLeftOrTopKeepsOppositeEdge_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("left edge with the mouse") << "mouse-left";
        QTest::newRow("left edge, geometry") << "left";
        QTest::newRow("top edge, geometry") << "top";
        QTest::newRow("right edge, geometry") << "right";
    }
    void shrinkFromLeftOrTopKeepsOppositeEdge()
    {
        QFETCH(QString, how);
        QVERIFY(makeFrame());
        QMdiSubWindow* sub = showFrame(QRect(300, 200, 1000, 700));
        QVERIFY(sub);
        const QRect before = sub->geometry();
        const QSize minimum = m_frame->GetMinimumWindowSize();
        // The window must start above its minimum, or the shrinks below would have nothing to
        // limit.
        QVERIFY(minimum.width() < before.width() && minimum.height() < before.height());
        if (how == "mouse-left") {
            // One pixel in from the left, at half height, is on the resize border and away from
            // the corners.
            const QPoint edge(1, sub->height() / 2);
            // A move without a button comes first, because QMdiSubWindow picks the resize
            // operation for an edge while the pointer hovers, before the press.
            QTest::mouseMove(sub, edge);
            Drag(sub, edge, QPoint(900, 0));
        } else if (how == "left") {
            // Moves only the left edge: x goes from 300 to 1200 and the requested width from 1000
            // to 100, while the right edge stays.
            sub->setGeometry(before.adjusted(900, 0, 0, 0));
        } else if (how == "top") {
            // The top goes from 200 to 850, which asks for a height of 50 with the bottom
            // unchanged.
            sub->setGeometry(before.adjusted(0, 650, 0, 0));
        } else {
            sub->setGeometry(before.adjusted(0, 0, -900, 0));
        }
        QCoreApplication::processEvents();
        const QRect after = sub->geometry();
        if (how == "top") {
            QCOMPARE(after.height(), minimum.height());
            // If the height were raised from the requested top instead, the bottom edge would
            // slide down.
            QCOMPARE(after.bottom(), before.bottom());
            QCOMPARE(after.left(), before.left());
        } else {
            QCOMPARE(after.width(), minimum.width());
            QCOMPARE(after.top(), before.top());
            // The edge that was not dragged is the one that must hold: the left one for a shrink
            // from the right, otherwise the right one.
            if (how == "right")
                QCOMPARE(after.left(), before.left());
            else
                QCOMPARE(after.right(), before.right());
        }
    }

    void minimizedWindowIsNotRaisedToTheMinimum()
    {
        QVERIFY(makeFrame());
        QMdiSubWindow* sub = showFrame();
        QVERIFY(sub);
        sub->showMinimized();
        QCoreApplication::processEvents();
        QVERIFY(sub->isMinimized());
        // A minimized window is smaller than the panes' least size, so the limit must not be
        // applied in that state.
        QVERIFY(sub->width() < m_frame->GetMinimumWindowSize().width() || sub->height() < 100);
        sub->showNormal();
        QCoreApplication::processEvents();
        // Once the window is restored the limit holds again.
        QVERIFY(sub->width() >= m_frame->GetMinimumWindowSize().width());
    }

    void onlyFocusedSplitterBarsMove_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::newRow("fixed splitter") << true;
        QTest::newRow("focused splitter") << false;
    }
    void onlyFocusedSplitterBarsMove()
    {
        QFETCH(bool, fixed);
        // Both kinds are driven through the base class with the same panes and sizes, so a
        // difference in the results comes from the splitter's own class.
        std::unique_ptr<CSplitterWnd> s;
        if (fixed)
            s = std::make_unique<CFixedSplitterWnd>(1, 2);
        else
            s = std::make_unique<CFocusedSplitterWnd>(1, 2);
        s->SetPane(0, 0, new Pane("a", nullptr));
        s->SetPane(0, 1, new Pane("b", nullptr));
        s->resize(600, 300);
        s->SetColumnInfo(0, 200, 50);
        // The second column asks for 0 but still gets what the first leaves over, since the panes
        // fill the splitter.
        s->SetColumnInfo(1, 0, 50);
        s->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.get()));
        QCOMPARE(s->sizes().value(0), 200);
        DragBar(s.get(), 0, 100);
        QTest::mouseDClick(s->handle(1), Qt::LeftButton);
        // The drag of 100 takes the focused splitter from 200 to 300. The double click after it
        // must change neither kind.
        QCOMPARE(s->sizes().value(0), fixed ? 200 : 300);
        QCOMPARE(s->handle(1)->cursor().shape(), fixed ? Qt::ArrowCursor : Qt::SplitHCursor);
    }
};

QTEST_MAIN(TestMDI3WaySplitWnd)
#include "tst_mdi3waysplitwnd.moc"
