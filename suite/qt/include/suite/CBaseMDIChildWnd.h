#pragma once
// An MDI child frame of the suite: a main window (own toolbars, status bar) shown in a sub-window
// of the host's MDI area, bound to one document.

#include "suite/WindowMessages.h"

#include <QMainWindow>
#include <QPointer>

class CBaseDocument;
#include <QMdiSubWindow>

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
    QMdiSubWindow* GetMdiSubWindow() const { return m_sub; }
    // The outer window the user sees: the MDI sub-window, or this frame itself.
    QWidget* GetOuterWindow() const;

    void ActivateFrame();
    bool IsIconic() const;
    bool IsZoomed() const;
    void RestoreFrame();
    // Closes the frame (and with the last frame, the document).
    void CloseFrame();

    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // Asked before the frame closes by the user; false keeps it open.
    virtual bool CanCloseFrame() { return true; }

private:
    QPointer<CBaseDocument> m_doc;
    QPointer<QMdiSubWindow> m_sub;
    QString m_helpFile;
};
