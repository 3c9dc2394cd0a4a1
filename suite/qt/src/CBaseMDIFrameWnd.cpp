/*
 * Builds the main window around a central QMdiArea that hosts the child frames, and offers its
 * events to DispatchWindowMessage before Qt handles them.
 */
#include "suite/CBaseMDIFrameWnd.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>

CBaseMDIFrameWnd::CBaseMDIFrameWnd(QWidget* parent) : QMainWindow(parent), m_mdi(new QMdiArea(this))
{
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
}

QMenuBar* CBaseMDIFrameWnd::GetMainMenu() const
{
    // QMainWindow creates an empty menu bar on the first call if none was set, so the result is
    // not null.
    return menuBar();
}

bool CBaseMDIFrameWnd::IsChildrenMaximized() const
{
    QMdiSubWindow* active = m_mdi->activeSubWindow();
    // With no active subwindow the answer is false.
    return active && active->isMaximized();
}

std::intptr_t CBaseMDIFrameWnd::OnWindowMessage(std::uint32_t, std::uintptr_t, std::intptr_t)
{
    return 0;
}

bool CBaseMDIFrameWnd::event(QEvent* e)
{
    if (DispatchWindowMessage(this, e))
        return true;
    // The area keeps the brush it was given when made: it follows the theme only when told.
    if (e->type() == QEvent::PaletteChange)
        m_mdi->setBackground(palette().brush(QPalette::Dark));
    return QMainWindow::event(e);
}
