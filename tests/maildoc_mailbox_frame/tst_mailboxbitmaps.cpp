// Every bitmap of the component's table, normal and low-colour: it loads at the table's size, each
// of its cells holds a picture, the twin is limited to 256 colours, and the hot and disabled strips
// differ from the normal one.

#include "maildoc/base/BitmapTable.h"

#include <QGuiApplication>
#include <QImage>
#include <QSet>
#include <QtTest>

static void initResources()
{
    Q_INIT_RESOURCE(maildoc);
}

namespace {
// Opaque pixels in columns [x0, x1).
int paintedPixels(const QImage& img, int x0, int x1)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = x0; x < x1; ++x)
            if (qAlpha(img.pixel(x, y)) > 64)
                ++n;
    return n;
}
} // namespace

class TestMailboxBitmaps : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initResources(); }

    void everyBitmapLoadsAtItsSize_data()
    {
        QTest::addColumn<uint>("normalId");
        QTest::addColumn<uint>("lowId");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("cells");
        struct Row
        {
            uint normal, low;
            int w, h, cells;
            const char* what;
        };
        const Row rows[] = {
            {6014, 6073, 408, 26, 12, "mailbox large"},     {6012, 6071, 408, 26, 12, "mailbox large hot"},
            {6013, 6072, 408, 26, 12, "mailbox large off"}, {6039, 6086, 408, 16, 12, "mailbox small"},
            {6037, 6084, 408, 16, 12, "mailbox small hot"}, {6038, 6085, 408, 16, 12, "mailbox small off"},
            {6020, 6079, 306, 26, 9, "read large"},         {6016, 6075, 306, 26, 9, "read large hot"},
            {6017, 6076, 306, 26, 9, "read large off"},     {6042, 6089, 306, 16, 9, "read small"},
            {6041, 6088, 306, 16, 9, "read small hot"},     {6040, 6087, 306, 16, 9, "read small off"},
            {6018, 6077, 170, 26, 5, "write large"},        {6019, 6078, 170, 26, 5, "write large hot"},
            {6015, 6074, 170, 26, 5, "write large off"},    {6045, 6092, 170, 16, 5, "write small"},
            {6044, 6091, 170, 16, 5, "write small hot"},    {6043, 6090, 170, 16, 5, "write small off"},
            {6009, 6068, 102, 26, 3, "host large"},         {6011, 6070, 102, 26, 3, "host large hot"},
            {6010, 6069, 102, 26, 3, "host large off"},     {6034, 6081, 102, 16, 3, "host small"},
            {6036, 6083, 102, 16, 3, "host small hot"},     {6035, 6082, 102, 16, 3, "host small off"},
            {6022, 6080, 32, 16, 2, "attachment list"},     {6049, 6093, 48, 16, 3, "filter rule list"},
            {6005, 6064, 228, 16, 12, "folder tree"},       {6006, 6065, 64, 16, 4, "message list envelopes"},
            {6007, 6066, 32, 16, 2, "message list clips"},  {6008, 6067, 16, 16, 1, "spare"},
        };
        for (const Row& r : rows)
            QTest::newRow(r.what) << r.normal << r.low << QSize(r.w, r.h) << r.cells;
    }

    void everyBitmapLoadsAtItsSize()
    {
        QFETCH(uint, normalId);
        QFETCH(uint, lowId);
        QFETCH(QSize, size);
        QFETCH(int, cells);
        QCOMPARE(BitmapTable::ResolveId(normalId, false), normalId);
        QCOMPARE(BitmapTable::ResolveId(normalId, true), lowId);
        for (uint id : {normalId, lowId}) {
            QCOMPARE(BitmapTable::Size(id), size);
            const QImage img = BitmapTable::Load(id).toImage();
            QVERIFY2(!img.isNull(), qPrintable(QString::number(id)));
            QCOMPARE(img.size(), size);
            // No cell is left blank: "attachment none" of the message list is the one blank image
            // by design (a row without attachments shows nothing there).
            const int cell = size.width() / cells;
            for (int i = 0; i < cells; ++i) {
                if (normalId == 6007 && i == 0)
                    continue;
                QVERIFY2(paintedPixels(img, i * cell, (i + 1) * cell) > cell,
                         qPrintable(QStringLiteral("%1 cell %2").arg(id).arg(i)));
            }
        }
        QSet<QRgb> colours;
        const QImage low = BitmapTable::Load(lowId).toImage();
        for (int y = 0; y < low.height(); ++y)
            for (int x = 0; x < low.width(); ++x)
                colours.insert(low.pixel(x, y));
        QVERIFY2(colours.size() <= 256, qPrintable(QString::number(colours.size())));
    }

    // On a screen of twice the density the strips are drawn at twice the pixels, not stretched:
    // the same logical size, a cell cut out of it keeps the density, and it has detail a 1x strip
    // scaled up cannot have (pixels that differ from their right-hand twin, column 2k from 2k + 1).
    void stripsAreDrawnForTheScreenDensity()
    {
        const uint id = 6005; // the folder tree's icons
        const QSize size = BitmapTable::Size(id);
        const QPixmap sharp = BitmapTable::Load(id, 2.0);
        QCOMPARE(sharp.devicePixelRatio(), 2.0);
        QCOMPARE(sharp.deviceIndependentSize().toSize(), size);
        QCOMPARE(sharp.size(), size * 2);
        const QPixmap cell = BitmapTable::Cell(sharp, 16, 0, 16, size.height());
        QCOMPARE(cell.devicePixelRatio(), 2.0);
        QCOMPARE(cell.size(), QSize(32, size.height() * 2));
        QCOMPARE(cell.toImage(), sharp.toImage().copy(32, 0, 32, size.height() * 2));
        const auto oddDetail = [](const QImage& img) {
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x + 1 < img.width(); x += 2)
                    n += img.pixel(x, y) != img.pixel(x + 1, y);
            return n;
        };
        const QImage stretched = BitmapTable::Load(id, 1.0).toImage().scaled(size * 2);
        QCOMPARE(oddDetail(stretched), 0);
        QVERIFY(oddDetail(sharp.toImage()) > 0);
        // The application's own density is the default.
        QCOMPARE(BitmapTable::Load(id).devicePixelRatio(), qApp->devicePixelRatio());
    }

    void hotAndDisabledStripsDifferFromTheNormalOne_data()
    {
        QTest::addColumn<uint>("normalId");
        QTest::addColumn<uint>("hotId");
        QTest::addColumn<uint>("disabledId");
        QTest::newRow("mailbox large") << 6014u << 6012u << 6013u;
        QTest::newRow("mailbox small") << 6039u << 6037u << 6038u;
        QTest::newRow("write large") << 6018u << 6019u << 6015u;
        QTest::newRow("write small") << 6045u << 6044u << 6043u;
    }

    void hotAndDisabledStripsDifferFromTheNormalOne()
    {
        QFETCH(uint, normalId);
        QFETCH(uint, hotId);
        QFETCH(uint, disabledId);
        const QImage normal = BitmapTable::Load(normalId).toImage();
        QVERIFY(BitmapTable::Load(hotId).toImage() != normal);
        const QImage disabled = BitmapTable::Load(disabledId).toImage();
        QVERIFY(disabled != normal);
        // Disabled reads grey: no strongly coloured pixel is left.
        for (int y = 0; y < disabled.height(); ++y)
            for (int x = 0; x < disabled.width(); ++x) {
                const QColor c = QColor::fromRgba(disabled.pixel(x, y));
                QVERIFY2(c.alpha() == 0 || c.hsvSaturation() < 40,
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
    }

    void unknownIdLoadsNothing()
    {
        QVERIFY(BitmapTable::Load(6050).isNull());
        QVERIFY(BitmapTable::Size(6050).isEmpty());
    }
};

QTEST_MAIN(TestMailboxBitmaps)
#include "tst_mailboxbitmaps.moc"
