/*
 * Draws the cells of the message list: icons in column 0, then one line of text cut to the cell's
 * width. The fonts and icon cells are prepared once, in the constructor, and paint only picks
 * among them by the state, unread flag and attachments of the record it gets from the model. Row
 * height comes from the same fonts, so measuring and drawing agree.
 */
#include "maildoc/messagelist/CMessageListDelegate.h"

#include "maildoc/base/BitmapTable.h"
#include "maildoc/messagelist/CMessageListModel.h"
#include "maildoc/messagelist/MessageListFormat.h"
#include "maileng/CMessageInfo.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>

CMessageListDelegate::CMessageListDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    m_normal = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    m_bold = m_normal;
    m_bold.setWeight(QFont::Bold);
    m_italic = m_normal;
    m_italic.setItalic(true);
    LoadImages();
}

void CMessageListDelegate::LoadImages()
{
    // Each strip is cut into square cells from left to right, so cell i starts at x = i *
    // kIconSize; EnvelopeImage returns indexes in this order.
    const QPixmap env = BitmapTable::Load(BitmapTable::ResolveId(kEnvelopeStripId));
    const QPixmap att = BitmapTable::Load(BitmapTable::ResolveId(kAttachmentStripId));
    for (int i = 0; i < 4; ++i)
        m_envelopes[i] = BitmapTable::Cell(env, i * kIconSize, 0, kIconSize, kIconSize);
    for (int i = 0; i < 2; ++i)
        m_attachments[i] = BitmapTable::Cell(att, i * kIconSize, 0, kIconSize, kIconSize);
}

int CMessageListDelegate::EnvelopeImage(const CMessageInfo& info)
{
    switch (info.GetState()) {
    case MS_ORDINARY:
        return info.GetUnread() ? 0 : 1;
    case MS_DRAFT:
        return 2;
    // Every state other than ordinary and draft shares the last cell, whether read or unread.
    default:
        return 3;
    }
}

const QFont& CMessageListDelegate::FontFor(const CMessageInfo& info) const
{
    // Tested before the unread flag, so a locked message that is unread is italic, not bold.
    if (info.GetState() == MS_LOCKED)
        return m_italic;
    return info.GetUnread() ? m_bold : m_normal;
}

int CMessageListDelegate::RowHeight() const
{
    // The tallest of the icon and the three fonts decides, so a row keeps its height when its
    // message changes font, for example from bold to normal once read.
    int h = kIconSize;
    for (const QFont* f : {&m_normal, &m_bold, &m_italic})
        h = std::max(h, QFontMetrics(*f).height() + kTextDy + 1);
    return h;
}

QString CMessageListDelegate::FittedText(const CMessageInfo& info, int column, int cellWidth) const
{
    // Measured with the font paint draws with; bold text fitted with normal metrics could overrun
    // the cell.
    return MessageListFormat::FitText(MessageListFormat::CellText(info, column, m_outgoing),
                                      QFontMetrics(FontFor(info)), cellWidth);
}

QSize CMessageListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(100, RowHeight());
}

void CMessageListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    const auto* info =
        static_cast<const CMessageInfo*>(index.data(CMessageListModel::RecordRole).value<const void*>());
    // Without a record nothing is painted, not even the background.
    if (!info)
        return;
    const bool selected = option.state & QStyle::State_Selected;
    const bool focused = option.widget && option.widget->hasFocus();
    const QPalette& pal = option.palette;
    QColor text = pal.color(QPalette::Text), back = pal.color(QPalette::Base);
    if (selected && focused) {
        text = pal.color(QPalette::HighlightedText);
        back = pal.color(QPalette::Highlight);
    } else if (selected) {
        text = pal.color(QPalette::ButtonText);
        back = pal.color(QPalette::Button);
    }
    p->save();
    QRect cell = option.rect;
    // The selection spans the whole row, under the icons too.
    p->fillRect(cell, back);
    if (index.column() == 0) {
        const int y = cell.top() + (cell.height() - kIconSize) / 2;
        p->drawPixmap(cell.left(), y, m_attachments[info->GetHasAttachments() ? 1 : 0]);
        p->drawPixmap(cell.left() + kIconSize + kIconGap, y, m_envelopes[EnvelopeImage(*info)]);
        // The text gets what the icons leave; in a narrow column this can be zero or negative, and
        // the text is then skipped.
        cell.setLeft(cell.left() + kIconsWidth);
    }
    if (cell.width() > 0) {
        p->setClipRect(cell);
        p->setFont(FontFor(*info));
        p->setPen(text);
        const QString shown = FittedText(*info, index.column(), cell.width());
        const QRect textRect = cell.adjusted(kTextDx, kTextDy, 0, 0);
        p->drawText(textRect, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine), shown);
    }
    p->restore();
}
