/*
 * Renders the main window into an image, then paints the other visible top-level windows except
 * tooltips over it at their on-screen offsets, clipped to the main window's area.
 */
#include "host/src/Screenshot.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

QImage GrabWithDialogs(QWidget* main)
{
    if (!main)
        return {};
    QImage canvas = main->grab().toImage();
    QPainter p(&canvas);
    const QPoint origin = main->mapToGlobal(QPoint(0, 0));
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops) {
        if (w == main || !w->isVisible() || !w->isWindow() || w->windowType() == Qt::ToolTip)
            continue;
        p.drawPixmap(w->mapToGlobal(QPoint(0, 0)) - origin, w->grab());
    }
    return canvas;
}
