#include "suite/CBaseMDIChildWnd.h"

#include "suite/CBaseDocument.h"
#include "suite/CBaseMDIFrameWnd.h"
#include "suite/CSuiteApp.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

CBaseMDIChildWnd::CBaseMDIChildWnd(CBaseDocument* doc, QWidget* parent) : QMainWindow(parent), m_doc(doc)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (doc)
        setWindowTitle(doc->GetTitle());
}

CBaseMDIChildWnd::~CBaseMDIChildWnd()
{
    if (m_doc) {
        m_doc->RemoveFrame(this);
        // The last frame of a document takes the document with it.
        if (m_doc->GetFrames().empty() && !m_doc->IsClosing()) {
            CBaseDocument* doc = m_doc;
            m_doc = nullptr;
            delete doc;
        }
    }
}

bool CBaseMDIChildWnd::ShowInHost(bool makeVisible)
{
    CSuiteApp* app = CSuiteApp::Instance();
    CBaseMDIFrameWnd* main = app ? app->GetMainWnd() : nullptr;
    if (main && main->GetMdiArea()) {
        const bool maximized = main->IsChildrenMaximized();
        m_sub = main->GetMdiArea()->addSubWindow(this);
        m_sub->setAttribute(Qt::WA_DeleteOnClose);
        m_sub->setWindowTitle(windowTitle());
        if (makeVisible) {
            if (maximized)
                m_sub->showMaximized();
            else
                m_sub->show();
            main->GetMdiArea()->setActiveSubWindow(m_sub);
        }
    } else if (makeVisible) {
        show();
    }
    return true;
}

QWidget* CBaseMDIChildWnd::GetOuterWindow() const
{
    return m_sub ? static_cast<QWidget*>(m_sub.data()) : const_cast<CBaseMDIChildWnd*>(this);
}

void CBaseMDIChildWnd::ActivateFrame()
{
    if (m_sub && m_sub->mdiArea())
        m_sub->mdiArea()->setActiveSubWindow(m_sub);
    GetOuterWindow()->show();
    GetOuterWindow()->raise();
    GetOuterWindow()->activateWindow();
}

bool CBaseMDIChildWnd::IsIconic() const { return GetOuterWindow()->isMinimized(); }
bool CBaseMDIChildWnd::IsZoomed() const { return GetOuterWindow()->isMaximized(); }

void CBaseMDIChildWnd::RestoreFrame()
{
    GetOuterWindow()->showNormal();
}

void CBaseMDIChildWnd::CloseFrame() { GetOuterWindow()->close(); }

std::intptr_t CBaseMDIChildWnd::OnWindowMessage(std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; }

bool CBaseMDIChildWnd::event(QEvent* e)
{
    if (DispatchWindowMessage(this, e))
        return true;
    return QMainWindow::event(e);
}

void CBaseMDIChildWnd::closeEvent(QCloseEvent* e)
{
    if (!CanCloseFrame()) {
        e->ignore();
        return;
    }
    e->accept();
    if (!m_sub)
        deleteLater();
}
