/*
 * Paints the row labels on a coloured strip and, where the address pane is allowed, lays push
 * buttons over the To, Cc and Bcc labels. Configure measures the labels and must run before
 * Create, which sizes the buttons from those measurements. ShowButtons later switches between
 * buttons and painted labels without rebuilding anything. A click is posted to the window given to
 * Configure, and the colours are worked out from the palette at each paint.
 */
#include "maildoc/frames/CMailHeaderTitleWnd.h"

#include "maildoc/frames/HeaderMessages.h"
#include "suite/CStringTable.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace {
// WCAG's relative luminance and contrast ratio.
double luminance(const QColor& c)
{
    const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the argument order does not matter. White on black gives
    // (1 + 0.05) / (0 + 0.05) = 21, and the 0.05 keeps the divisor above zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
constexpr std::uint32_t kButtonIds[3] = {7021, 7022, 7023};
constexpr std::uint32_t kButtonMessages[3] = {WM_MBX_HEADER_ADD_TO, WM_MBX_HEADER_ADD_CC,
                                              WM_MBX_HEADER_ADD_BCC};
} // namespace

CMailHeaderTitleWnd::CMailHeaderTitleWnd(QWidget* parent) : QWidget(parent)
{
    setProperty("controlId", 7019);
    setAutoFillBackground(false);
    m_rows.fill(-1);
}

void CMailHeaderTitleWnd::Configure(const THeaderRowPositions& rows, bool paneAllowed, bool paneShown,
                                    QObject* notify, const QFont& normalFont, const QFont& boldFont)
{
    m_rows = rows;
    m_paneAllowed = paneAllowed;
    m_buttonsShown = paneAllowed && paneShown;
    m_notify = notify;
    m_normalFont = normalFont;
    m_boldFont = boldFont;
    const QFontMetrics bold(m_boldFont);
    m_widestLabel = 0;
    // Measures the labels of all rows, including those this header lacks, so the strip's width
    // does not depend on which rows exist.
    for (std::uint32_t id : kHeaderRowLabelIds)
        m_widestLabel = std::max(m_widestLabel, bold.horizontalAdvance(CStringTable::Load(id)));
    m_labelHeight = bold.height() + 4;
    // The 13 is the 5 at the left and 8 at the right that paintEvent takes off again: a widest
    // label of 80 gives a strip of 93 and a text box of 80.
    m_width = m_widestLabel + 13;
}

void CMailHeaderTitleWnd::Create()
{
    if (!m_paneAllowed)
        return;
    for (int i = 0; i < 3; ++i) {
        // Relies on To, Cc and Bcc having consecutive row numbers in the same order as the id and
        // message tables.
        const int row = HR_TO + i;
        if (m_rows[row] < 0)
            continue;
        auto* b = new QPushButton(CStringTable::Load(kHeaderRowLabelIds[row]), this);
        b->setProperty("controlId", static_cast<int>(kButtonIds[i]));
        b->setFont(m_normalFont);
        // A click leaves the focus in the field that had it.
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(5, m_rows[row] - 2, m_widestLabel, m_labelHeight);
        b->setVisible(m_buttonsShown);
        const std::uint32_t msg = kButtonMessages[i];
        connect(b, &QPushButton::clicked, this, [this, msg] {
            if (m_notify)
                PostWindowMessage(m_notify, msg);
        });
        m_buttons[i] = b;
    }
}

QPushButton* CMailHeaderTitleWnd::Button(int row) const
{
    return row >= HR_TO && row <= HR_BCC ? m_buttons[row - HR_TO] : nullptr;
}

void CMailHeaderTitleWnd::ShowButtons(bool show)
{
    // Without an allowed pane no buttons were made, so the flag stays false and the labels go on
    // being painted.
    m_buttonsShown = m_paneAllowed && show;
    for (QPushButton* b : m_buttons)
        if (b)
            b->setVisible(m_buttonsShown);
    update();
}

CMailHeaderTitleWnd::TColours CMailHeaderTitleWnd::StripColours(const QPalette& palette)
{
    // The theme's shadow colour with the text it gives selected items (white in light and dark
    // themes alike), the shadow taken further from the text until the labels read clearly (4.5:1):
    // a light theme's shadow is a paler grey than the strip has always been.
    TColours c{palette.color(QPalette::Dark), palette.color(QPalette::HighlightedText)};
    // The background moves away from the text: darker under light text, lighter under dark text.
    const bool darken = luminance(c.text) > luminance(c.background);
    // Each step changes the brightness by a factor of 1.08, so darkening takes a value of 160 to
    // about 148. The limit of 40 steps ends the loop even if 4.5 is not reached.
    for (int i = 0; i < 40 && contrast(c.background, c.text) < 4.5; ++i)
        c.background = darken ? c.background.darker(108) : c.background.lighter(108);
    return c;
}

void CMailHeaderTitleWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const TColours colours = StripColours(palette());
    p.fillRect(rect(), colours.background);
    p.setFont(m_boldFont);
    p.setPen(colours.text);
    const QFontMetrics fm(m_boldFont);
    for (int row = 0; row < HR_COUNT; ++row) {
        if (m_rows[row] < 0)
            continue;
        // A visible button already carries this label; a row without a button is still painted.
        if (m_buttonsShown && Button(row))
            continue;
        const QRect box(5, m_rows[row], width() - 8 - 5, m_labelHeight);
        const QString label =
            fm.elidedText(CStringTable::Load(kHeaderRowLabelIds[row]), Qt::ElideRight, box.width());
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, label);
    }
}
