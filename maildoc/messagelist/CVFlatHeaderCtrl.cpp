/*
 * Paints a flat table header with its own sort mark and pressed look. Callers set the sort column,
 * direction and bold titles, the mouse handlers record the pressed section, and each change asks
 * the viewport to repaint. The base paint event then calls paintSection, which takes its title and
 * triangle rectangles from LayoutTitle, and paintEvent draws borders and dividers on top once the
 * header is flat. Nothing here sorts rows.
 */
#include "maildoc/messagelist/CVFlatHeaderCtrl.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>

CVFlatHeaderCtrl::CVFlatHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSortIndicatorShown(false);
    // A header view created on its own is not clickable by default, and mousePressEvent records a
    // section only when it is.
    setSectionsClickable(true);
    setHighlightSections(false);
}

void CVFlatHeaderCtrl::SetUpFlatHeader(bool bold)
{
    m_bold = bold;
    if (bold) {
        QFont f = font();
        f.setWeight(QFont::Bold);
        setFont(f);
    }
    m_flat = true;
    viewport()->update();
}

int CVFlatHeaderCtrl::SetSortColumn(int column, bool ascending)
{
    const int previous = m_sortColumn;
    m_sortColumn = column;
    m_ascending = ascending;
    viewport()->update();
    return previous;
}

int CVFlatHeaderCtrl::Margin() const
{
    return std::min(2 * QFontMetrics(font()).horizontalAdvance(QLatin1Char(' ')), 6);
}

// Takes the triangle's space off the right end, then a margin from both sides of the rest. A sort
// column at 0, 100 wide with margin 6, gets its triangle at 82 to 99 and its text at 6 to 75.
CVFlatHeaderCtrl::TitleLayout CVFlatHeaderCtrl::LayoutTitle(const QRect& section, int margin, bool sortColumn,
                                                            bool pressed)
{
    TitleLayout l;
    QRect r = section;
    // Shifts the box one pixel right and lowers only its top, so centred content sinks by about a
    // pixel. The width is unchanged, so DisplayedTitle can pass false and still elide as the
    // pressed title does.
    if (pressed)
        r.adjust(1, 2, 1, 0);
    if (sortColumn) {
        l.triangle = QRect(r.right() + 1 - 3 * margin, r.top(), 3 * margin, r.height());
        r.setRight(r.right() - 3 * margin);
    }
    r.adjust(margin, 0, -margin, 0);
    // With margin 6, a sort column of 30 pixels or less leaves no room for text (18 for the
    // triangle, 12 for margins); callers test for the empty rectangle.
    l.text = r.width() > 0 ? r : QRect();
    return l;
}

QRect CVFlatHeaderCtrl::SectionRect(int logicalIndex) const
{
    return QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), viewport()->height());
}

QString CVFlatHeaderCtrl::DisplayedTitle(int logicalIndex) const
{
    if (!model())
        return QString();
    const QString title = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    const TitleLayout l =
        LayoutTitle(SectionRect(logicalIndex), Margin(), logicalIndex == m_sortColumn, false);
    if (l.text.isEmpty())
        return QString();
    QFont f = font();
    if (m_bold)
        f.setWeight(QFont::Bold);
    return QFontMetrics(f).elidedText(title, Qt::ElideRight, l.text.width());
}

void CVFlatHeaderCtrl::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid() || !model())
        return;
    p->save();
    p->fillRect(rect, palette().button());
    // In a section narrower than the triangle's space, that space starts left of the section, at
    // -8 for width 10 and margin 6; the clip protects the neighbour.
    p->setClipRect(rect);
    const int m = Margin();
    const bool sort = logicalIndex == m_sortColumn;
    const TitleLayout l = LayoutTitle(rect, m, sort, logicalIndex == m_pressed);
    if (!l.text.isEmpty()) {
        QFont f = font();
        if (m_bold)
            f.setWeight(QFont::Bold);
        p->setFont(f);
        p->setPen(palette().buttonText().color());
        const QString title = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        const int align = model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole).toInt();
        // A model that gives no alignment yields 0, which stays left.
        Qt::Alignment h = Qt::AlignLeft;
        if (align & Qt::AlignHCenter)
            h = Qt::AlignHCenter;
        else if (align & Qt::AlignRight)
            h = Qt::AlignRight;
        const QString shown = QFontMetrics(f).elidedText(title, Qt::ElideRight, l.text.width());
        p->drawText(l.text, int(h | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    }
    if (sort)
        DrawTriangle(p, l.triangle, m_ascending);
    p->restore();
}

void CVFlatHeaderCtrl::DrawTriangle(QPainter* p, const QRect& space, bool up) const
{
    // About 7 x 4 pixels, centred in the space beside the title; lit from the top left, so a
    // sunken shape has its shadow on the upper and left edges and its highlight below and right.
    const int w = std::min(7, std::max(3, space.width() - 2)) | 1;
    // A space of 18 gives w 7 and h 4; a space of 6 gives 4, made 5 by the | 1, and h 3. The odd
    // width puts the apex on a middle pixel.
    const int h = (w + 1) / 2;
    const int x0 = space.left() + (space.width() - w) / 2;
    const int y0 = space.top() + (space.height() - h) / 2;
    const QColor shadow = palette().dark().color();
    const QColor light = palette().light().color();
    p->setRenderHint(QPainter::Antialiasing, false);
    const QPoint apexTop(x0 + w / 2, y0), left(x0, y0 + h - 1), right(x0 + w - 1, y0 + h - 1);
    const QPoint apexBottom(x0 + w / 2, y0 + h - 1), tl(x0, y0), tr(x0 + w - 1, y0);
    if (up) {
        p->setPen(shadow);
        p->drawLine(apexTop, left);
        p->setPen(light);
        p->drawLine(apexTop, right);
        p->drawLine(left, right);
    } else {
        p->setPen(shadow);
        p->drawLine(tl, tr);
        p->drawLine(tl, apexBottom);
        p->setPen(light);
        p->drawLine(tr, apexBottom);
    }
}

void CVFlatHeaderCtrl::paintEvent(QPaintEvent* e)
{
    // The base class goes first because the section backgrounds it paints would cover the lines
    // below.
    QHeaderView::paintEvent(e);
    if (!m_flat)
        return;
    QPainter p(viewport());
    const QRect r = viewport()->rect();
    const QColor face = palette().button().color();
    const QColor light = palette().light().color();
    const QColor shadow = palette().dark().color();
    p.setPen(face);
    // An outlined rectangle reaches one pixel past its size, hence the -1. Of the two face rings,
    // the outer is overdrawn with light and shadow and the inner stays.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.drawRect(r.adjusted(1, 1, -2, -2));
    p.setPen(light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(shadow);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    const int top = r.top() + 2, bottom = r.bottom() - 2;
    p.setPen(face);
    p.drawLine(r.right() - 1, top, r.right() - 1, bottom);
    for (int i = 0; i < count(); ++i) {
        const int logical = logicalIndex(i);
        if (isSectionHidden(logical))
            continue;
        // This is the first pixel after the section: one at 0, 100 wide, gets shadow at 100, light
        // at 101, and face at 99 and 98.
        const int x = sectionViewportPosition(logical) + sectionSize(logical);
        p.setPen(shadow);
        p.drawLine(x, top, x, bottom);
        p.setPen(light);
        p.drawLine(x + 1, top, x + 1, bottom);
        p.setPen(face);
        p.drawLine(x - 1, top, x - 1, bottom);
        p.drawLine(x - 2, top, x - 2, bottom);
    }
}

void CVFlatHeaderCtrl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && sectionsClickable()) {
        m_pressed = logicalIndexAt(e->position().toPoint());
        viewport()->update();
    }
    QHeaderView::mousePressEvent(e);
}

void CVFlatHeaderCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    // Matches no section in paintSection, so the title returns to its place whichever button was
    // released.
    m_pressed = -1;
    viewport()->update();
    QHeaderView::mouseReleaseEvent(e);
}
