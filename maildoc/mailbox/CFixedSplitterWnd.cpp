#include "maildoc/mailbox/CFixedSplitterWnd.h"

#include <QMouseEvent>
#include <QSplitterHandle>

namespace {
class CFixedSplitterHandle : public QSplitterHandle
{
public:
    CFixedSplitterHandle(Qt::Orientation orientation, QSplitter* parent)
        : QSplitterHandle(orientation, parent)
    {
        // A bar that cannot move must not look as if it could.
        setCursor(Qt::ArrowCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        QWidget::mousePressEvent(e);
    } // NOLINT(bugprone-parent-virtual-call): the handle must not drag
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QWidget::mouseReleaseEvent(e);
    } // NOLINT(bugprone-parent-virtual-call): the handle must not drag
    void mouseDoubleClickEvent(QMouseEvent* e) override { QWidget::mouseDoubleClickEvent(e); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        QWidget::mouseMoveEvent(e);
    } // NOLINT(bugprone-parent-virtual-call): the handle must not drag
};
} // namespace

CFixedSplitterWnd::CFixedSplitterWnd(int rows, int columns, QWidget* parent)
    : CSplitterWnd(rows, columns, parent,
                   [this](Qt::Orientation o) { return new CFixedSplitterHandle(o, this); })
{
}
