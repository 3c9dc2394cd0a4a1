#pragma once
// An MDI child frame of the suite: a main window (own toolbar, status bar, message bar) shown in a
// sub-window of the host's MDI area, bound to one document, optionally remembering where it was.

#include "suite/CBaseDocument.h"
#include "suite/CCmdUI.h"
#include "suite/WindowMessages.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <cstdint>
class CCustomStatusBar;
class CVToolBar;
class QMdiSubWindow;
class QTimer;

class CBaseMDIChildWnd : public QMainWindow, public IMessageReceiver
{
    Q_OBJECT
public:
    explicit CBaseMDIChildWnd(CBaseDocument* doc, QWidget* parent = nullptr);
    ~CBaseMDIChildWnd() override;

    CBaseDocument* GetActiveDocument() const { return m_doc; }
    const QString& GetHelpFileName() const { return m_helpFile; }
    void SetHelpFileName(const QString& f) { m_helpFile = f; }

    // Places the frame in the host's MDI area (or shows it as a top-level window when there is
    // none, as in tests). False when it cannot be shown.
    virtual bool ShowInHost(bool makeVisible);
    QMdiSubWindow* GetMdiSubWindow() const;
    // The outer window the user sees: the MDI sub-window, or this frame itself.
    QWidget* GetOuterWindow() const;

    void ActivateFrame();
    bool IsIconic() const;
    bool IsZoomed() const;
    void RestoreFrame();
    // Closes the frame (and with the last frame, the document).
    void CloseFrame();

    // The frame's own toolbar and status bar, made on request (usually while the subclass builds
    // the frame); the getters answer null before.
    CVToolBar* CreateFrameToolBar(const QString& title);
    CVToolBar* GetFrameToolBar() const { return m_toolBar; }
    CCustomStatusBar* CreateCustomStatusBar();
    CCustomStatusBar* GetCustomStatusBar() const { return m_statusBar; }
    // The message bar: a prompt shown over the status bar's panes; an empty text shows the panes
    // again.
    void SetMessageText(const QString& text);
    void SetMessageText(std::uint32_t stringId);
    QString GetMessageText() const;

    // Toolbar commands: true when handled. The button states are asked of OnUpdateCmdUI while the
    // frame is visible (every 250 ms, the toolkit's stand-in for idle-time updates) and after
    // every command.
    virtual bool OnCommand(std::uint32_t /*id*/) { return false; }
    virtual void OnUpdateCmdUI(CCmdUI& /*ui*/) {}
    void UpdateCommandUI();

    // With a key, ShowInHost puts the frame where it was last (CWindowState) and the frame saves
    // its place when it closes or its document closes it.
    void SetWindowStateKey(const QString& section, const QString& name);
    bool SaveWindowState() const;

    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    // Asked before the frame closes by the user; false keeps it open.
    virtual bool CanCloseFrame() { return true; }

private:
    QPointer<CBaseDocument> m_doc;
    QPointer<QMdiSubWindow> m_sub;
    QString m_helpFile;
    CVToolBar* m_toolBar = nullptr;
    CCustomStatusBar* m_statusBar = nullptr;
    QTimer* m_updateTimer = nullptr;
    QString m_stateSection, m_stateName;
};
