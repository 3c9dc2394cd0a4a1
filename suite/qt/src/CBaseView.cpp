/*
 * Ties a widget to its document and offers events to DispatchWindowMessage before QWidget.
 */
#include "suite/CBaseView.h"

#include "suite/CBaseDocument.h"

CBaseView::CBaseView(CBaseDocument* doc, QWidget* parent) : QWidget(parent), m_doc(doc) {}

bool CBaseView::event(QEvent* e)
{
    if (DispatchWindowMessage(this, e))
        return true;
    return QWidget::event(e);
}
