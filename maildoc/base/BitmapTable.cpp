/*
 * Draws toolbar strips from SVG icons on demand, using a table in which each row holds a normal
 * id, a low-colour id, a size, a state and icon names. The table is built once, on first use, and
 * is only read afterwards. Load finds the row, renders its icons side by side, recolours the strip
 * for the state and reduces the colours if the low-colour id was asked for. Strips are not cached,
 * so each call draws again. ResolveId picks the id for the display, and Cell cuts one button out
 * of a strip.
 */
#include "maildoc/base/BitmapTable.h"

#include "suite/CResourceManagerBase.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <algorithm>
#include <map>
#include <vector>

using BitmapTable::Entry;
using BitmapTable::State;

void BitmapTable::AddHostToolbarRows(std::vector<Entry>& v)
{
    const std::vector<const char*> host = {"mailbox_new", "mailbox", "write"};
    v.push_back({6009, 6068, 102, 26, State::Normal, host});
    v.push_back({6011, 6070, 102, 26, State::Hot, host});
    v.push_back({6010, 6069, 102, 26, State::Disabled, host});
    v.push_back({6034, 6081, 102, 16, State::Normal, host});
    v.push_back({6036, 6083, 102, 16, State::Hot, host});
    v.push_back({6035, 6082, 102, 16, State::Disabled, host});
}

namespace {
const std::vector<Entry>& entries()
{
    static const std::vector<Entry> e = [] {
        std::vector<Entry> v;
        BitmapTable::AddHostToolbarRows(v);
        BitmapTable::AddMailboxRows(v);
        BitmapTable::AddFolderTreeRows(v);
        BitmapTable::AddMessageListRows(v);
        BitmapTable::AddReadWindowRows(v);
        BitmapTable::AddWriteWindowRows(v);
        BitmapTable::AddFilterRows(v);
        return v;
    }();
    return e;
}

// The first matching row wins, so the order in entries() decides if an id appears twice. low is
// written only on a match.
const Entry* find(std::uint32_t id, bool* low)
{
    for (const Entry& e : entries()) {
        if (e.normalId == id || e.lowId == id) {
            *low = e.lowId == id;
            return &e;
        }
    }
    return nullptr;
}

void applyState(QImage& img, State state)
{
    if (state == State::Normal)
        return;
    for (int y = 0; y < img.height(); ++y) {
        // Reads each row as 32-bit premultiplied pixels, so the image must have that format, as
        // the strip made in Load does.
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            if (!a)
                continue;
            if (state == State::Disabled) {
                // Grey and lighter, as disabled buttons read.
                const int g = 128 + qGray(p) / 3;
                // Opaque black becomes grey 128 and opaque white 213 (128 + 255 / 3), both with
                // alpha 191 (255 * 3 / 4).
                line[x] = qPremultiply(qRgba(g, g, g, a * 3 / 4));
            } else {
                const QRgb u = qUnpremultiply(p);
                // Moves a channel a quarter of the way to 255: 100 becomes 138 and 255 stays. This
                // needs the real colour, hence the unpremultiply first.
                auto lift = [](int c) { return std::min(255, c + (255 - c) / 4); };
                line[x] = qPremultiply(qRgba(lift(qRed(u)), lift(qGreen(u)), lift(qBlue(u)), a));
            }
        }
    }
}
} // namespace

std::uint32_t BitmapTable::ResolveId(std::uint32_t normalId, bool lowColor)
{
    bool low = false;
    const Entry* e = find(normalId, &low);
    // An unknown id passes through unchanged. Either id of a row is accepted: 6068 with lowColor
    // false gives 6009.
    if (!e)
        return normalId;
    return lowColor ? e->lowId : e->normalId;
}

std::uint32_t BitmapTable::ResolveId(std::uint32_t normalId)
{
    return ResolveId(normalId, CResourceManagerBase::IsLowColorResolution());
}

QSize BitmapTable::Size(std::uint32_t id)
{
    bool low = false;
    const Entry* e = find(id, &low);
    return e ? QSize(e->width, e->height) : QSize();
}

QPixmap BitmapTable::Load(std::uint32_t id)
{
    return Load(id, qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
}

QPixmap BitmapTable::Cell(const QPixmap& strip, int x, int y, int width, int height)
{
    if (strip.isNull())
        return QPixmap();
    const qreal r = strip.devicePixelRatio();
    // QPixmap::copy counts in device pixels: at ratio 2, a cell at x 34 with width 34 is cut from
    // x 68 with width 68.
    QPixmap cell = strip.copy(QRectF(x * r, y * r, width * r, height * r).toRect());
    cell.setDevicePixelRatio(r);
    return cell;
}

QPixmap BitmapTable::Load(std::uint32_t id, qreal ratio)
{
    bool low = false;
    const Entry* e = find(id, &low);
    if (!e)
        return QPixmap();
    ratio = std::max<qreal>(1.0, ratio);
    QImage strip(qRound(e->width * ratio), qRound(e->height * ratio), QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    // A strip 102 wide with three icons has cells of 34. A row must name at least one icon, or
    // this divides by zero.
    const int cell = e->width / static_cast<int>(e->icons.size());
    QPainter p(&strip);
    p.scale(ratio, ratio); // the drawing below counts in logical pixels
    p.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < e->icons.size(); ++i) {
        QSvgRenderer svg(QStringLiteral(":/maildoc/icons/%1.svg").arg(QLatin1String(e->icons[i])));
        if (!svg.isValid())
            return QPixmap();
        // Keep the icon's aspect: fit the 34x26 drawing into the cell height.
        const QSizeF natural = svg.defaultSize();
        // The smaller factor wins, so the icon fits both ways. In a cell of 34x16, a 34x26 drawing
        // is scaled by 16 / 26 to about 21x16 and centred with some 6.5 pixels free on either
        // side.
        const double scale = std::min(cell / natural.width(), e->height / natural.height());
        const QSizeF drawn = natural * scale;
        const QRectF target(cell * static_cast<double>(i) + (cell - drawn.width()) / 2,
                            (e->height - drawn.height()) / 2, drawn.width(), drawn.height());
        svg.render(&p, target);
    }
    // The painter must let go of the image before applyState edits its pixels directly.
    p.end();
    applyState(strip, e->state);
    if (low)
        strip = strip.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither)
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPixmap pixmap = QPixmap::fromImage(strip);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}
