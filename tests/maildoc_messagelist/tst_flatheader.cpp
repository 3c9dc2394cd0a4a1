// The flat column header: the sort triangle's place and direction, and titles that end in an
// ellipsis before it. Checked on the header as drawn, in colours chosen so each part is told apart.

#include "maildoc/messagelist/CVFlatHeaderCtrl.h"

#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {
// Judges the header by its pixels: init paints it in four colours, grab turns it into an image,
// and inspect counts the colours inside the rectangle that the header's own LayoutTitle gives for
// the triangle. Any two of these colours differ by 255 in at least one channel, so the tolerance
// in near cannot take one for another.
const QColor kFace = Qt::white, kText = Qt::black, kShadow = Qt::red, kLight = Qt::blue;

struct Strip
{
    int marked = 0;      // triangle pixels (shadow or highlight colour)
    int text = 0;        // title pixels
    int topRowWidth = 0; // triangle pixels on its first and last row
    int bottomRowWidth = 0;
};

// Each channel may be off by up to 59, which lets blended edge pixels count: (200, 40, 40) still
// passes for red.
bool near(QRgb p, const QColor& c)
{
    return std::abs(qRed(p) - c.red()) < 60 && std::abs(qGreen(p) - c.green()) < 60 &&
           std::abs(qBlue(p) - c.blue()) < 60;
}

// What is drawn inside r (shrunk by a pixel so the frame and the column separators stay out).
Strip inspect(const QImage& img, QRect r)
{
    r = r.adjusted(1, 1, -1, -1);
    Strip s;
    // -1 means no triangle pixel was found; both row widths then stay 0.
    int top = -1, bottom = -1;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            // Must come before the grey test: pure red has a qGray of 87 and pure blue 39, so both
            // would otherwise count as title text.
            if (near(p, kShadow) || near(p, kLight)) {
                ++s.marked;
                top = top < 0 ? y : top;
                bottom = y;
            } else if (qGray(p) < 100) {
                ++s.text;
            }
        }
    // A second pass, since the last marked row is known only after the first. A narrower top row
    // means the triangle points up, a wider one that it points down.
    for (int x = r.left(); x <= r.right() && top >= 0; ++x) {
        s.topRowWidth += near(img.pixel(x, top), kShadow) || near(img.pixel(x, top), kLight);
        s.bottomRowWidth += near(img.pixel(x, bottom), kShadow) || near(img.pixel(x, bottom), kLight);
    }
    return s;
}
} // namespace

class TestFlatHeader : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTableView> m_table;
    QStandardItemModel m_model{0, 3};
    // Owned by the table as its parent. init replaces both, so a pointer kept from an earlier test
    // dangles.
    CVFlatHeaderCtrl* m_header = nullptr;

    QImage grab() { return m_header->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Asks for the layout of a sorted, unpressed section whatever the current sort is, so a test
    // can also look where no triangle should be.
    QRect triangleOf(int section)
    {
        const QRect r(m_header->sectionViewportPosition(section), 0, m_header->sectionSize(section),
                      m_header->height());
        return CVFlatHeaderCtrl::LayoutTitle(r, m_header->Margin(), true, false).triangle;
    }

private slots:
    void init()
    {
        // The model outlives each test, so the titles are set again to undo a changed one.
        m_model.setHorizontalHeaderLabels(
            {QStringLiteral("From"), QStringLiteral("Subject"), QStringLiteral("Received")});
        m_table = std::make_unique<QTableView>();
        m_header = new CVFlatHeaderCtrl(m_table.get());
        m_table->setHorizontalHeader(m_header);
        m_table->setModel(&m_model);
        QPalette pal = m_header->palette();
        pal.setColor(QPalette::Button, kFace);
        pal.setColor(QPalette::ButtonText, kText);
        pal.setColor(QPalette::Dark, kShadow);
        pal.setColor(QPalette::Light, kLight);
        m_header->setPalette(pal);
        m_header->SetUpFlatHeader(false);
        for (int c = 0; c < 3; ++c)
            m_header->resizeSection(c, 120);
        // Wider than the sections' 3 x 120 = 360 pixels, as grab draws only what lies within the
        // header.
        m_table->resize(400, 200);
        m_table->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_table.get()));
    }

    void noTriangleBeforeASortColumn()
    {
        QCOMPARE(m_header->GetSortColumn(), -1);
        const QImage img = grab();
        for (int c = 0; c < 3; ++c)
            QCOMPARE(inspect(img, triangleOf(c)).marked, 0);
    }

    void triangleMovesAndFlips()
    {
        // SetSortColumn returns the column sorted before the call: -1 here, then 1 for both later
        // calls.
        QCOMPARE(m_header->SetSortColumn(1, true), -1);
        QImage img = grab();
        Strip s = inspect(img, triangleOf(1));
        QVERIFY(s.marked > 0);
        QVERIFY2(s.topRowWidth < s.bottomRowWidth, "ascending points up");
        QCOMPARE(inspect(img, triangleOf(0)).marked, 0);

        QCOMPARE(m_header->SetSortColumn(1, false), 1);
        img = grab();
        s = inspect(img, triangleOf(1));
        QVERIFY2(s.topRowWidth > s.bottomRowWidth, "descending points down");

        QCOMPARE(m_header->SetSortColumn(2, true), 1);
        img = grab();
        QCOMPARE(inspect(img, triangleOf(1)).marked, 0);
        QVERIFY(inspect(img, triangleOf(2)).marked > 0);
        QVERIFY(m_header->IsSortAscending());
    }

    void longTitleEndsBeforeTheTriangle()
    {
        m_model.setHorizontalHeaderItem(
            0, new QStandardItem(QStringLiteral("A title far longer than its column")));
        // Narrower than the usual 120 to force the ellipsis; the section rectangle below repeats
        // this width.
        m_header->resizeSection(0, 90);
        m_header->SetSortColumn(0, true);
        const QString shown = m_header->DisplayedTitle(0);
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        const QRect section(m_header->sectionViewportPosition(0), 0, 90, m_header->height());
        const auto layout = CVFlatHeaderCtrl::LayoutTitle(section, m_header->Margin(), true, false);
        QVERIFY(layout.text.right() < layout.triangle.left());
        QVERIFY(QFontMetrics(m_header->font()).horizontalAdvance(shown) <= layout.text.width());
        const Strip s = inspect(grab(), layout.triangle);
        QCOMPARE(s.text, 0); // nothing of the title under the triangle
        QVERIFY(s.marked > 0);
        // Pressing shifts the title, still clear of the triangle.
        const auto pressed = CVFlatHeaderCtrl::LayoutTitle(section, m_header->Margin(), true, true);
        // A pressed title moves 1 pixel right and 2 down, so the gap before the triangle has to be
        // checked again.
        QCOMPARE(pressed.text.topLeft(), layout.text.topLeft() + QPoint(1, 2));
        QVERIFY(pressed.text.right() < pressed.triangle.left());
    }
};

QTEST_MAIN(TestFlatHeader)
#include "tst_flatheader.moc"
