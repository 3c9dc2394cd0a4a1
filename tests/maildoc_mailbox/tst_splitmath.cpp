// The split windows' arithmetic: first sizes, drag bounds, least sizes, and a shrink that keeps
// the opposite edge.

#include "maildoc/mailbox/SplitMath.h"

#include <QtTest>

using SplitMath::TPaneInfo;
using Panes = std::vector<TPaneInfo>;
// Lets QtTest keep a Panes value in a data column and fetch it back.
Q_DECLARE_METATYPE(Panes)

namespace QTest {
// Gives QtTest a readable form for failure messages: two columns print as "200/50 796/50 ",
// current size before minimum. QtTest frees the text with delete[], which is why it comes from
// qstrdup.
template <> char* toString(const Panes& panes)
{
    QByteArray s;
    for (const TPaneInfo& p : panes)
        s += QByteArray::number(p.current) + '/' + QByteArray::number(p.minimum) + ' ';
    return qstrdup(s.constData());
}
} // namespace QTest

class TestSplitMath : public QObject
{
    Q_OBJECT
private slots:
    void initialSizes_data()
    {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("extent");
        QTest::addColumn<int>("expected");
        QTest::newRow("left, nothing stored") << "left" << -1 << 1000 << 200;
        QTest::newRow("left, zero stored") << "left" << 0 << 1000 << 200;
        QTest::newRow("left, stored fits") << "left" << 320 << 1000 << 320;
        QTest::newRow("left, stored wider than client") << "left" << 1200 << 1000 << 200;
        // A stored size must be strictly less than the extent: 1000 of 1000 falls back to 1000 / 5
        // = 200, while 999 in the next row is kept.
        QTest::newRow("left, stored as wide as client") << "left" << 1000 << 1000 << 200;
        QTest::newRow("left, stored one less than client") << "left" << 999 << 1000 << 999;
        // Any negative value counts as nothing stored, not just -1.
        QTest::newRow("left, damaged negative") << "left" << -7 << 1000 << 200;
        // 1004 / 5 is 200.8 and is cut to 200. The odd height further down works the same way, 601
        // / 2 giving 300.
        QTest::newRow("left, integer division") << "left" << -1 << 1004 << 200;
        QTest::newRow("upper, nothing stored") << "upper" << -1 << 600 << 300;
        QTest::newRow("upper, stored fits") << "upper" << 180 << 600 << 180;
        QTest::newRow("upper, stored taller than client") << "upper" << 700 << 600 << 300;
        QTest::newRow("upper, odd height") << "upper" << 0 << 601 << 300;
    }
    void initialSizes()
    {
        QFETCH(QString, pane);
        QFETCH(int, stored);
        QFETCH(int, extent);
        QFETCH(int, expected);
        const int got = pane == "left" ? SplitMath::InitialLeftWidth(stored, extent)
                                       : SplitMath::InitialUpperHeight(stored, extent);
        QCOMPARE(got, expected);
    }

    void trackBounds_data()
    {
        QTest::addColumn<Panes>("panes");
        QTest::addColumn<int>("bar");
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("border");
        QTest::addColumn<int>("extent");
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("upper");
        // Two columns as in the mailbox: the left one may go down to 50, the right keeps 50 and
        // the pointer stays half a bar away from it.
        QTest::newRow("two columns") << Panes{{200, 50}, {796, 50}} << 0 << 4 << 0 << 1000 << 50 << 948;
        // The bounds match the row above, because the left pane's current size plays no part for
        // the first bar: below it is the minimum 50, above it is 1000 - 50 - 4 / 2 = 948.
        QTest::newRow("two columns, left at minimum")
            << Panes{{50, 50}, {946, 50}} << 0 << 4 << 0 << 1000 << 50 << 948;
        // The border counts at both ends: 2 + 50 = 52 below and 1000 - 2 - 50 - 2 = 946 above.
        QTest::newRow("bordered") << Panes{{200, 50}, {792, 50}} << 0 << 4 << 2 << 1000 << 52 << 946;
        // Half of a gap of 5 is cut to 2, so the upper bound is the same 948 as with a gap of 4.
        QTest::newRow("odd gap") << Panes{{200, 50}, {795, 50}} << 0 << 5 << 0 << 1000 << 50 << 948;
        // Three columns, middle bar: the first column can be pushed while the second is above its
        // minimum, and not once the second sits at its minimum.
        QTest::newRow("middle bar, may push")
            << Panes{{100, 50}, {200, 60}, {692, 70}} << 1 << 4 << 0 << 1000 << 114 << 928;
        // With the second column at its minimum the first counts with its current size: 100 + 4 +
        // 60 = 164. In the row before it counted with its minimum, 50 + 4 + 60 = 114.
        QTest::newRow("middle bar, own pane at minimum")
            << Panes{{100, 50}, {60, 60}, {832, 70}} << 1 << 4 << 0 << 1000 << 164 << 928;
        // First bar of three: the panes after it keep their minimums with their gaps.
        QTest::newRow("first bar of three")
            << Panes{{100, 50}, {200, 60}, {692, 70}} << 0 << 4 << 0 << 1000 << 50 << 864;
    }
    // Checks the two bounds and then that the clamp agrees with them. For the first bar of three
    // the upper bound is 1000 - 70 - 4 - 60 - 2 = 864, both later panes at their minimums.
    void trackBounds()
    {
        QFETCH(Panes, panes);
        QFETCH(int, bar);
        QFETCH(int, gap);
        QFETCH(int, border);
        QFETCH(int, extent);
        QFETCH(int, lower);
        QFETCH(int, upper);
        QCOMPARE(SplitMath::TrackLowerBound(panes, bar, gap, border), lower);
        QCOMPARE(SplitMath::TrackUpperBound(panes, bar, gap, border, extent), upper);
        QCOMPARE(SplitMath::ClampTrackPoint(-100, panes, bar, gap, border, extent), lower);
        QCOMPARE(SplitMath::ClampTrackPoint(extent + 100, panes, bar, gap, border, extent), upper);
        // A point between the bounds must come back unchanged, for two columns (50 + 948) / 2 =
        // 499.
        QCOMPARE(SplitMath::ClampTrackPoint((lower + upper) / 2, panes, bar, gap, border, extent),
                 (lower + upper) / 2);
    }

    void clampInTooSmallWindowKeepsPanesBeforeBar()
    {
        // 120 pixels cannot hold 50 + 4 + 50 with the half bar: the lower bound wins.
        const Panes panes{{80, 50}, {36, 50}};
        // With an extent of 100 the upper bound is 100 - 50 - 2 = 48, below the lower bound of 50.
        // Points on either side of them, 10 and 90, both end at 50.
        QCOMPARE(SplitMath::ClampTrackPoint(10, panes, 0, 4, 0, 100), 50);
        QCOMPARE(SplitMath::ClampTrackPoint(90, panes, 0, 4, 0, 100), 50);
    }

    void minimumExtent_data()
    {
        QTest::addColumn<Panes>("panes");
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("border");
        QTest::addColumn<int>("nonClient");
        QTest::addColumn<int>("expected");
        // Every pane but the last counts with its current size and the last with its minimum: 200
        // + 4 + 50 = 254.
        QTest::newRow("left column kept, right at minimum")
            << Panes{{200, 50}, {796, 50}} << 4 << 0 << 0 << 254;
        // The border is added on both sides: 1 + 300 + 4 + 50 + 1 = 356. The next row adds 22
        // outside the client area and gets 378.
        QTest::newRow("rows of the inner splitter, bordered")
            << Panes{{300, 50}, {294, 50}} << 4 << 1 << 0 << 356;
        QTest::newRow("with a caption above") << Panes{{300, 50}, {294, 50}} << 4 << 1 << 22 << 378;
        // A single pane is also the last one, so its minimum of 100 counts and not its current
        // 600.
        QTest::newRow("single row") << Panes{{600, 100}} << 4 << 0 << 0 << 100;
        // Without panes there is no gap either, and only the two borders of 3 remain.
        QTest::newRow("no panes") << Panes{} << 4 << 3 << 0 << 6;
    }
    void minimumExtent()
    {
        QFETCH(Panes, panes);
        QFETCH(int, gap);
        QFETCH(int, border);
        QFETCH(int, nonClient);
        QFETCH(int, expected);
        QCOMPARE(SplitMath::MinimumExtent(panes, gap, border, nonClient), expected);
    }

    void keepMinimumSize_data()
    {
        QTest::addColumn<QRect>("requested");
        QTest::addColumn<QRect>("expected");
        // The window is at (100, 100) 600 x 500; it may not get below 400 x 300.
        QTest::newRow("large enough") << QRect(150, 100, 550, 500) << QRect(150, 100, 550, 500);
        // The right edge stays at 500 + 200 = 700, so a width of 400 puts the left edge at 300.
        QTest::newRow("shrunk from the left") << QRect(500, 100, 200, 500) << QRect(300, 100, 400, 500);
        QTest::newRow("shrunk from the right") << QRect(100, 100, 200, 500) << QRect(100, 100, 400, 500);
        // The bottom stays at 600, so a height of 300 moves the top back from 500 to 300.
        QTest::newRow("shrunk from the top") << QRect(100, 500, 600, 100) << QRect(100, 300, 600, 300);
        QTest::newRow("shrunk from the bottom") << QRect(100, 100, 600, 100) << QRect(100, 100, 600, 300);
        // Both directions are corrected independently, each keeping its own far edge.
        QTest::newRow("shrunk from the top-left corner")
            << QRect(500, 500, 200, 100) << QRect(300, 300, 400, 300);
        // Here no edge is where it was, so the requested corner (40, 60) is kept and the window
        // grows to the right and downwards.
        QTest::newRow("moved and shrunk") << QRect(40, 60, 100, 100) << QRect(40, 60, 400, 300);
    }
    void keepMinimumSize()
    {
        QFETCH(QRect, requested);
        QFETCH(QRect, expected);
        QCOMPARE(SplitMath::KeepMinimumSize(QRect(100, 100, 600, 500), requested, QSize(400, 300)), expected);
    }
};

// The functions under test are plain arithmetic, so no application object is created.
QTEST_APPLESS_MAIN(TestSplitMath)
#include "tst_splitmath.moc"
