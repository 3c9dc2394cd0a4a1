/*
 * Builds the palette in two passes: first each role gets one colour for all states, then the text
 * roles get a dimmer colour for disabled widgets.
 */
#pragma once
// A whole dark palette, as a dark desktop theme gives the Fusion style: every role set, so nothing
// falls back to the light default.

#include <QColor>
#include <QPalette>

namespace Palettes {
inline QPalette Dark()
{
    QPalette p;
    const QColor window(53, 53, 53), text(220, 220, 220), dimmed(128, 128, 128);
    // Without a colour group, setColor writes the active, inactive and disabled groups alike.
    const auto set = [&p](QPalette::ColorRole role, const QColor& c) { p.setColor(role, c); };
    set(QPalette::Window, window);
    set(QPalette::WindowText, text);
    set(QPalette::Base, QColor(35, 35, 35));
    set(QPalette::AlternateBase, QColor(45, 45, 45));
    set(QPalette::ToolTipBase, QColor(70, 66, 40));
    set(QPalette::ToolTipText, text);
    set(QPalette::PlaceholderText, dimmed);
    set(QPalette::Text, text);
    set(QPalette::Button, QColor(60, 60, 60));
    set(QPalette::ButtonText, text);
    set(QPalette::BrightText, Qt::white);
    set(QPalette::Light, QColor(95, 95, 95));
    set(QPalette::Midlight, QColor(75, 75, 75));
    set(QPalette::Mid, QColor(45, 45, 45));
    set(QPalette::Dark, QColor(30, 30, 30));
    set(QPalette::Shadow, QColor(15, 15, 15));
    set(QPalette::Highlight, QColor(42, 110, 190));
    set(QPalette::HighlightedText, Qt::white);
    set(QPalette::Link, QColor(110, 170, 255));
    set(QPalette::LinkVisited, QColor(170, 140, 255));
    // Must come after the calls above, which also write the disabled group and would undo this:
    // Text ends as 220 grey when enabled and 128 when disabled.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dimmed);
    // A disabled selection keeps its blue background; only the text on it dims.
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, dimmed);
    return p;
}
} // namespace Palettes
