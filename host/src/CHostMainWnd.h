#pragma once
// The suite's main window: the MDI area the component's windows live in, the main menu (which the
// component adds its entries to), the main toolbar it describes, and the answers to its messages.
// UI thread.

#include "suite/CCustomDrawnMDIFrameWnd.h"

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <cstdint>

class CConnectionController;
class CHostToolBar;
class CSignOn;
class QAction;
class QLabel;
class QMenu;
struct TMailDocApi;

class CHostMainWnd : public CCustomDrawnMDIFrameWnd
{
    Q_OBJECT
public:
    // All three must outlive the window.
    CHostMainWnd(const TMailDocApi* api, CConnectionController* connection, CSignOn* signOn,
                 QWidget* parent = nullptr);
    ~CHostMainWnd() override;

    // The host's own menus, before the component adds to them.
    void BuildMenus();
    // Asks the component for its menu entries and toolbar buttons.
    void AddComponentUI();

    CHostToolBar* ToolBar() const { return m_toolBar; }
    QMenu* Menu(std::uint32_t titleId) const;
    QAction* WorkOfflineAction() const { return m_workOffline; }

    // The menu commands, also for tests.
    void ToggleWorkOffline(bool offline);
    void SignOff();
    void SwitchProfile();
    void MailSettings();
    // Asks the component about every command it may handle (menus and toolbar).
    void UpdateCommandUI();
    // The framework's File and Edit entries (Save As, Cut, Copy, Paste, Select All): enabled by the
    // active document window's own rules and carried out by it; also for tests.
    void UpdateStandardEntries();
    QAction* StandardEntry(std::uint32_t commandId) const;
    void RefreshTitle();

    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QMenu* AddMenu(QMenu* parent, std::uint32_t titleId);
    QAction* AddCommand(QMenu* menu, std::uint32_t textId, std::uint32_t commandId);
    void UpdateMenu(QMenu* menu);
    void RouteToActiveChild(std::uint32_t commandId);
    QAction* ActiveChildAction(std::uint32_t commandId) const;
    class CBaseMDIChildWnd* ActiveDocumentWindow() const;
    QAction* AddStandardEntry(QMenu* menu, std::uint32_t textId, std::uint32_t commandId,
                              QKeySequence::StandardKey key);
    void RunStandardEntry(std::uint32_t commandId);
    void ShowConnectionState();
    void SaveToolbarSettings() const;
    void AfterProfileChange(int openResult);

    const TMailDocApi* m_api;
    CConnectionController* m_connection;
    CSignOn* m_signOn;
    CHostToolBar* m_toolBar;
    QLabel* m_state;
    QAction* m_workOffline = nullptr;
    QAction* m_signOff = nullptr;
    QAction* m_settings = nullptr;
    QAction* m_find = nullptr;
    QAction* m_showToolbar = nullptr;
    QAction* m_showLabels = nullptr;
    QAction* m_large = nullptr;
    QAction* m_small = nullptr;
    QList<QAction*> m_standard;
    class QTimer* m_standardTimer = nullptr;
    std::uint32_t m_connectRequest;
    std::uint32_t m_showSandboxToolbar;
};
