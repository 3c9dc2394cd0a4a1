// The parts the component paints itself take the theme's colours: made under the light default,
// then the desktop switches to a dark theme, and each part's background and edges follow it.

#include "Palettes.h"
#include "maildoc/display/CPreviewPaneHeaderBar.h"
#include "maildoc/filters/CFilterRuleListCtrl.h"
#include "maildoc/frames/CAttachCtrl.h"
#include "maildoc/frames/CMailHeaderTitleWnd.h"
#include "maildoc/messagelist/CVFlatHeaderCtrl.h"
#include "suite/CBaseMDIFrameWnd.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QStyle>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
enum class Part
{
    FlatHeader,
    PreviewHeaderBar,
    HeaderStrip,
    AttachmentStrip,
    MdiArea
};

// One point of a part and the colour the palette gives it there.
struct TProbe
{
    QPoint at;
    std::function<QColor(const QPalette&)> expected;
};

QColor role(const QPalette& p, QPalette::ColorRole r)
{
    return p.color(r);
}
} // namespace

Q_DECLARE_METATYPE(Part)

class TestThemeColours : public QObject
{
    Q_OBJECT
    QPalette m_light;

    // The part, shown in a window of its own, and the points to look at.
    static std::unique_ptr<QWidget> Make(Part part, std::vector<TProbe>& probes, QStandardItemModel& model)
    {
        std::unique_ptr<QWidget> w;
        const auto button = [](const QPalette& p) { return role(p, QPalette::Button); };
        const auto light = [](const QPalette& p) { return role(p, QPalette::Light); };
        const auto dark = [](const QPalette& p) { return role(p, QPalette::Dark); };
        switch (part) {
        case Part::FlatHeader: {
            auto* h = new CVFlatHeaderCtrl;
            h->SetUpFlatHeader(false);
            h->setModel(&model);
            h->resize(420, 24);
            w.reset(h);
            // The right end of the first section, away from its title and its divider.
            probes = {{{h->sectionSize(0) - 20, 12}, button}, {{h->sectionSize(0) + 1, 12}, light}};
            break;
        }
        case Part::PreviewHeaderBar:
            w = std::make_unique<CPreviewPaneHeaderBar>();
            w->resize(420, 44);
            probes = {{{200, 22}, button}, {{0, 22}, light}, {{419, 22}, dark}};
            break;
        case Part::HeaderStrip: {
            auto* strip = new CMailHeaderTitleWnd;
            THeaderRowPositions rows;
            rows.fill(-1);
            rows[HR_FROM] = 4;
            strip->Configure(rows, false, false, nullptr, QApplication::font(), QApplication::font());
            strip->Create();
            strip->resize(90, 80);
            w.reset(strip);
            probes = {
                {{3, 70}, [](const QPalette& p) { return CMailHeaderTitleWnd::StripColours(p).background; }}};
            break;
        }
        case Part::AttachmentStrip:
            w = std::make_unique<CAttachCtrl>();
            w->resize(420, 60);
            probes = {{{200, 1}, button}, {{200, 0}, light}, {{200, 58}, dark}};
            break;
        case Part::MdiArea:
            w = std::make_unique<CBaseMDIFrameWnd>();
            w->resize(420, 300);
            probes = {{{210, 200}, dark}};
            break;
        }
        w->show();
        return w;
    }

    static QString Check(QWidget& w, const std::vector<TProbe>& probes, const QPalette& palette)
    {
        const QImage img = w.grab().toImage();
        for (const TProbe& probe : probes) {
            const QColor got = img.pixelColor(probe.at), want = probe.expected(palette);
            if (got.rgb() != want.rgb())
                return QStringLiteral("at (%1,%2): %3, the palette gives %4")
                    .arg(probe.at.x())
                    .arg(probe.at.y())
                    .arg(got.name(), want.name());
        }
        return {};
    }

private slots:
    void initTestCase() { m_light = QApplication::palette(); }
    void cleanup() { QApplication::setPalette(m_light); }

    void partsFollowTheTheme_data()
    {
        QTest::addColumn<Part>("part");
        QTest::newRow("flat list header") << Part::FlatHeader;
        QTest::newRow("preview header bar") << Part::PreviewHeaderBar;
        QTest::newRow("grey header strip") << Part::HeaderStrip;
        QTest::newRow("attachment strip") << Part::AttachmentStrip;
        QTest::newRow("window area behind the frames") << Part::MdiArea;
    }
    void partsFollowTheTheme()
    {
        QFETCH(Part, part);
        QStandardItemModel model(0, 3);
        model.setHorizontalHeaderLabels({"From", "Subject", "Received"});
        std::vector<TProbe> probes;
        const std::unique_ptr<QWidget> w = Make(part, probes, model);
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QString light = Check(*w, probes, m_light);
        QVERIFY2(light.isEmpty(), qPrintable(light));

        const QPalette darkPalette = Palettes::Dark();
        QApplication::setPalette(darkPalette);
        QCoreApplication::processEvents();
        const QString dark = Check(*w, probes, darkPalette);
        QVERIFY2(dark.isEmpty(), qPrintable(dark));
        // Dark really: the part's background is no lighter than a dark theme's buttons.
        QVERIFY(w->grab().toImage().pixelColor(probes.front().at).lightness() < 100);
    }

    // The filter list keeps its selection in the active colours when the focus is on a button:
    // those of the theme in use, also after a switch.
    void filterListSelectionFollowsTheTheme()
    {
        CFilterRuleListCtrl list;
        QCOMPARE(list.palette().color(QPalette::Inactive, QPalette::Highlight),
                 m_light.color(QPalette::Active, QPalette::Highlight));
        const QPalette dark = Palettes::Dark();
        QApplication::setPalette(dark);
        QCoreApplication::processEvents();
        QCOMPARE(list.palette().color(QPalette::Inactive, QPalette::Highlight),
                 dark.color(QPalette::Active, QPalette::Highlight));
        QCOMPARE(list.palette().color(QPalette::Inactive, QPalette::HighlightedText),
                 dark.color(QPalette::Active, QPalette::HighlightedText));
    }

    // The strip's labels read on it (4.5:1) in both themes, and keep the colour the strip always had
    // in the light one: white on a mid grey.
    void headerStripLabelsRead()
    {
        for (const QPalette& p : {m_light, Palettes::Dark(), QApplication::style()->standardPalette()}) {
            const CMailHeaderTitleWnd::TColours c = CMailHeaderTitleWnd::StripColours(p);
            const auto lum = [](const QColor& x) {
                const auto lin = [](double v) {
                    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
                };
                return 0.2126 * lin(x.redF()) + 0.7152 * lin(x.greenF()) + 0.0722 * lin(x.blueF());
            };
            const double hi = std::max(lum(c.background), lum(c.text)),
                         lo = std::min(lum(c.background), lum(c.text));
            QVERIFY((hi + 0.05) / (lo + 0.05) >= 4.5);
        }
        const CMailHeaderTitleWnd::TColours light = CMailHeaderTitleWnd::StripColours(m_light);
        QCOMPARE(light.text, QColor(Qt::white));
        QVERIFY(light.background.lightness() > 90 && light.background.lightness() < 140);
    }
};

QTEST_MAIN(TestThemeColours)
#include "tst_themecolours.moc"
