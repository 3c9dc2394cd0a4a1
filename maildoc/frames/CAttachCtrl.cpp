/*
 * Paints the raised band around the attachment list and stands between that list and the window it
 * sits in. Questions and commands about focus, selection and read-only state are passed down to
 * the list, which holds that state itself. Notices travel the other way, as window messages to the
 * frame.
 */
#include "maildoc/frames/CAttachCtrl.h"

#include "maildoc/frames/CAttachListCtrl.h"
#include "maildoc/frames/HeaderMessages.h"
#include "suite/CBaseDocument.h"
#include "suite/CBaseMDIChildWnd.h"

#include <QPainter>

CAttachCtrl::CAttachCtrl(QWidget* parent) : QWidget(parent), m_list(new CAttachListCtrl(this))
{
    setProperty("controlId", 7009);
    connect(m_list, &CAttachListCtrl::attachmentAdded, this,
            [this] { SendWindowMessage(Frame(), WM_MBX_ATTACHMENT_ADDED); });
    connect(m_list, &CAttachListCtrl::attachmentRemoved, this,
            [this] { SendWindowMessage(Frame(), WM_MBX_ATTACHMENT_REMOVED); });
}

QObject* CAttachCtrl::Frame() const
{
    // The frame is looked up anew for each notice, so a strip that was given another parent still
    // finds it. Null when no ancestor is a child window.
    for (QObject* p = parent(); p; p = p->parent())
        if (qobject_cast<CBaseMDIChildWnd*>(p))
            return p;
    return nullptr;
}

void CAttachCtrl::SetReadOnly(bool readOnly)
{
    m_list->SetReadOnly(readOnly);
}

bool CAttachCtrl::IsReadOnly() const
{
    return m_list->IsReadOnly();
}

bool CAttachCtrl::HasFocusWithin() const
{
    return m_list->hasFocus() || hasFocus();
}

bool CAttachCtrl::CanSelectAll() const
{
    return m_list->count() > 0;
}

void CAttachCtrl::SelectAll()
{
    m_list->SelectAll();
}

void CAttachCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    const QRect r = rect().adjusted(0, 0, -1, -1);
    // Raised, in the theme's light and shadow.
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

void CAttachCtrl::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // At a height of 60 the list gets 60 - 2 * 3 = 54; below 6 the result is held at 0.
    m_list->setGeometry(0, kMargin, width(), std::max(0, height() - 2 * kMargin));
}
