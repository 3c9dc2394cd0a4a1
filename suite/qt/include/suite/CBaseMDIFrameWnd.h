#pragma once
// The host's main frame: menu bar, toolbar, and the MDI area the documents' frames live in.

#include "suite/WindowMessages.h"

#include <QMainWindow>

class QMdiArea;
class QMenuBar;

class CBaseMDIFrameWnd : public QMainWindow, public IMessageReceiver
{
    Q_OBJECT
public:
    explicit CBaseMDIFrameWnd(QWidget* parent = nullptr);
    QMdiArea* GetMdiArea() const { return m_mdi; }
    QMenuBar* GetMainMenu() const;
    // True when the active child is maximized (new children then open maximized too).
    bool IsChildrenMaximized() const;
    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

protected:
    bool event(QEvent* e) override;

private:
    QMdiArea* m_mdi;
};
