/*
 * Keeps a font as family, tenths of a point and style bits, and shows it on the button itself. A
 * click runs the font dialog on the current values, and an accepted choice goes back through
 * SetFont, which normalises it and redraws the label.
 */
#include "host/src/CFontChooser.h"

#include <QFontDialog>
#include <cmath>

CFontChooser::CFontChooser(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &CFontChooser::Choose);
}

void CFontChooser::SetFont(const QString& family, int tenthsOfPoint, int styleFlags)
{
    m_family = family;
    // Zero or a negative size becomes 100, that is 10 pt.
    m_size = tenthsOfPoint > 0 ? tenthsOfPoint : 100;
    m_style = styleFlags & 0xF;
    Refresh();
}

QFont CFontChooser::ToQFont(const QString& family, int tenthsOfPoint, int styleFlags)
{
    QFont f(family);
    f.setPointSizeF(tenthsOfPoint > 0 ? tenthsOfPoint / 10.0 : 10.0);
    f.setBold(styleFlags & 1);
    f.setItalic(styleFlags & 2);
    f.setUnderline(styleFlags & 4);
    f.setStrikeOut(styleFlags & 8);
    return f;
}

int CFontChooser::StyleFlagsOf(const QFont& font)
{
    return (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) |
           (font.strikeOut() ? 8 : 0);
}

void CFontChooser::Choose()
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, ToQFont(m_family, m_size, m_style), this);
    if (!ok)
        return;
    // Rounded, not cut, to whole tenths: 10.5 pt gives 105.
    SetFont(chosen.family(), static_cast<int>(std::lround(chosen.pointSizeF() * 10)), StyleFlagsOf(chosen));
}

void CFontChooser::Refresh()
{
    QString label = QStringLiteral("%1, %2 pt").arg(m_family, QString::number(m_size / 10.0));
    if (m_style & 1)
        label += tr(", bold");
    if (m_style & 2)
        label += tr(", italic");
    setText(label);
    QFont preview = ToQFont(m_family, m_size, m_style);
    // The preview keeps the button's own size, so a 72 pt choice does not blow up the page.
    preview.setPointSizeF(font().pointSizeF());
    setFont(preview);
}
