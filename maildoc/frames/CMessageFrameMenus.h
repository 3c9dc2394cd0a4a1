#pragma once
// The menu side of a message window: its Message menu (each entry with its status text, run when
// enabled, the toolbar's state refreshed after), the hidden actions that answer the host's File
// and Edit commands by id, the toolbar's context menu over the menu bar, and the refresh of every
// entry's enabled and checked state. The frame says what is enabled and checked. User-interface
// thread.

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>

class CBaseMDIChildWnd;
class QAction;
class QMenu;

class CMessageFrameMenus
{
public:
    using Test = std::function<bool(std::uint32_t)>;

    // isChecked may be empty (nothing is checkable).
    CMessageFrameMenus(CBaseMDIChildWnd* frame, Test isEnabled, Test isChecked = {});

    // The "&Message" menu on the frame's menu bar, and the toolbar's context menu over the bar.
    QMenu* CreateMessageMenu(int menuId);
    QAction* AddCommand(const char* text, std::uint32_t id);
    void AddSeparator();
    // Actions without a menu entry, for the commands the host routes to the active window.
    void AddRoutedCommands(std::initializer_list<std::uint32_t> ids);
    // Every entry's state as the frame answers it now.
    void Update();
    QMenu* Menu() const { return m_menu; }

private:
    void Run(std::uint32_t id);

    CBaseMDIChildWnd* m_frame;
    Test m_isEnabled;
    Test m_isChecked;
    QMenu* m_menu = nullptr;
};
