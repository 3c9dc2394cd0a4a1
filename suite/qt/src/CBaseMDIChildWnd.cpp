/*
 * Runs one document window, either inside a subwindow of the main window's MDI area or as a window
 * of its own when there is no area. ShowInHost picks the host, and GetOuterWindow then tells the
 * other methods which widget to show, raise, close or save. While the frame is visible and has a
 * toolbar, a timer refreshes the buttons through OnUpdateCmdUI. Destroying the last frame also
 * deletes the document, unless that is already closing.
 */
#include "suite/CBaseMDIChildWnd.h"

#include "suite/CBaseDocument.h"
#include "suite/CBaseMDIFrameWnd.h"
#include "suite/CCustomStatusBar.h"
#include "suite/CStringTable.h"
#include "suite/CSuiteApp.h"
#include "suite/CVToolBar.h"
#include "suite/CWindowState.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>

namespace {
constexpr int kUpdateIntervalMs = 250;
}

CBaseMDIChildWnd::CBaseMDIChildWnd(CBaseDocument* doc, QWidget* parent)
    : QMainWindow(parent), m_doc(doc), m_updateTimer(new QTimer(this))
{
    // closeEvent arranges the deletion instead: a frame on its own deletes itself, a hosted one
    // goes with its subwindow.
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (doc)
        setWindowTitle(doc->GetTitle());
    m_updateTimer->setInterval(kUpdateIntervalMs);
    connect(m_updateTimer, &QTimer::timeout, this, &CBaseMDIChildWnd::UpdateCommandUI);
}

CBaseMDIChildWnd::~CBaseMDIChildWnd()
{
    if (m_doc) {
        // The document's pointer to this frame is still set during this destructor, so the frame
        // must leave the list before the list is tested for being empty.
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
    int savedShow = CWindowState::kNormal;
    const bool hasState = !m_stateName.isEmpty();
    if (main && main->GetMdiArea()) {
        // Read before the new subwindow joins, so it tells about the window active until now. If
        // that one is maximized, the new one opens maximized too, whatever its saved state.
        const bool maximized = main->IsChildrenMaximized();
        m_sub = main->GetMdiArea()->addSubWindow(this);
        m_sub->setAttribute(Qt::WA_DeleteOnClose);
        m_sub->setWindowTitle(windowTitle());
        // The position is restored before showing, so the window does not jump. Without a saved
        // state savedShow stays kNormal.
        if (hasState)
            CWindowState(m_stateSection, m_stateName).GetWindowPosition(m_sub, &savedShow);
        if (makeVisible) {
            if (maximized || savedShow == CWindowState::kMaximized)
                m_sub->showMaximized();
            else
                m_sub->show();
            main->GetMdiArea()->setActiveSubWindow(m_sub);
        }
    } else {
        if (hasState)
            CWindowState(m_stateSection, m_stateName).GetWindowPosition(this, &savedShow);
        if (makeVisible) {
            if (savedShow == CWindowState::kMaximized)
                showMaximized();
            else
                show();
        }
    }
    return true;
}

QMdiSubWindow* CBaseMDIChildWnd::GetMdiSubWindow() const
{
    return m_sub;
}

QWidget* CBaseMDIChildWnd::GetOuterWindow() const
{
    // Falls back to the frame itself when it was never hosted or its subwindow has gone.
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

bool CBaseMDIChildWnd::IsIconic() const
{
    return GetOuterWindow()->isMinimized();
}
bool CBaseMDIChildWnd::IsZoomed() const
{
    return GetOuterWindow()->isMaximized();
}

void CBaseMDIChildWnd::RestoreFrame()
{
    GetOuterWindow()->showNormal();
}

void CBaseMDIChildWnd::CloseFrame()
{
    GetOuterWindow()->close();
}

CVToolBar* CBaseMDIChildWnd::CreateFrameToolBar(const QString& title)
{
    // Made once: a later call returns the same bar and ignores the new title.
    if (!m_toolBar) {
        m_toolBar = new CVToolBar(title, this);
        addToolBar(Qt::TopToolBarArea, m_toolBar);
        // Refreshing right after a command spares the buttons a wait of up to 250 ms for the next
        // tick.
        connect(m_toolBar, &CVToolBar::commandTriggered, this, [this](std::uint32_t id) {
            OnCommand(id);
            UpdateCommandUI();
        });
        // showEvent starts the timer only if a bar exists, so a bar added to a visible frame has
        // to start it here.
        if (isVisible())
            m_updateTimer->start();
    }
    return m_toolBar;
}

CCustomStatusBar* CBaseMDIChildWnd::CreateCustomStatusBar()
{
    if (!m_statusBar) {
        m_statusBar = new CCustomStatusBar(this);
        setStatusBar(m_statusBar);
    }
    return m_statusBar;
}

void CBaseMDIChildWnd::SetMessageText(const QString& text)
{
    if (text.isEmpty())
        statusBar()->clearMessage();
    else
        statusBar()->showMessage(text);
}

void CBaseMDIChildWnd::SetMessageText(std::uint32_t stringId)
{
    SetMessageText(CStringTable::Load(stringId));
}

QString CBaseMDIChildWnd::GetMessageText() const
{
    // statusBar() would create a bar when there is none, so this query searches instead. Only
    // direct children count, which keeps out bars nested in inner widgets.
    const auto* bar = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
    return bar ? bar->currentMessage() : QString();
}

void CBaseMDIChildWnd::UpdateCommandUI()
{
    if (m_toolBar)
        m_toolBar->UpdateButtons([this](CCmdUI& ui) { OnUpdateCmdUI(ui); });
}

void CBaseMDIChildWnd::SetWindowStateKey(const QString& section, const QString& name)
{
    m_stateSection = section;
    m_stateName = name;
}

bool CBaseMDIChildWnd::SaveWindowState() const
{
    if (m_stateName.isEmpty())
        return false;
    return CWindowState(m_stateSection, m_stateName).SaveWindowPosition(GetOuterWindow());
}

std::intptr_t CBaseMDIChildWnd::OnWindowMessage(std::uint32_t, std::uintptr_t, std::intptr_t)
{
    return 0;
}

bool CBaseMDIChildWnd::event(QEvent* e)
{
    if (DispatchWindowMessage(this, e))
        return true;
    return QMainWindow::event(e);
}

void CBaseMDIChildWnd::closeEvent(QCloseEvent* e)
{
    // Asked before anything is saved or stopped, so a refused close leaves the frame working as
    // before.
    if (!CanCloseFrame()) {
        e->ignore();
        return;
    }
    e->accept();
    SaveWindowState();
    m_updateTimer->stop();
    // Deletion waits for the event loop, because the frame is still inside its own event handler.
    if (!m_sub)
        deleteLater();
}

void CBaseMDIChildWnd::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (m_toolBar) {
        // Without this the buttons would show old states until the first tick.
        UpdateCommandUI();
        m_updateTimer->start();
    }
}

void CBaseMDIChildWnd::hideEvent(QHideEvent* e)
{
    m_updateTimer->stop();
    QMainWindow::hideEvent(e);
}
