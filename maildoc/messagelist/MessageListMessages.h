#pragma once
// The component messages the message list and its view send (WM_USER + 12500 + k), and the ids
// of the list's control and of the view's context-menu commands.
//
// The list (CMessageListCtrl) sends to its parent window, the view:
//   WM_MBX_LIST_ENTER_KEY    Enter pressed
//   WM_MBX_LIST_DELETE_KEY   Delete pressed
//   WM_MBX_LIST_DEBUG_KEY    Ctrl+Alt+F12 pressed
//   WM_MBX_LIST_EMPTY        the folder's enumeration ended with no rows
//   WM_MBX_MESSAGES_LOADED   the folder's enumeration ended
// The view (CMessageListView) sends to its notify window, the mailbox frame:
//   WM_MBX_MESSAGE_SELECTED  lParam the selected row's const CMessageInfo* (owned by the list;
//                            valid while the row exists): one row is selected and it just became so
//   WM_MBX_NO_SELECTION      no row is selected any more, or the folder shown has no rows
//   WM_MBX_OPEN_SELECTION    a row was double-clicked or Enter was pressed
//   WM_MBX_MESSAGES_LOADED   relayed from the list

#include <cstdint>

inline constexpr std::uint32_t WM_MBX_LIST_EMPTY = 0x34E1;
inline constexpr std::uint32_t WM_MBX_MESSAGE_SELECTED = 0x34E2;
inline constexpr std::uint32_t WM_MBX_NO_SELECTION = 0x34E3;
inline constexpr std::uint32_t WM_MBX_OPEN_SELECTION = 0x34E4;
inline constexpr std::uint32_t WM_MBX_LIST_DELETE_KEY = 0x34ED;
inline constexpr std::uint32_t WM_MBX_LIST_DEBUG_KEY = 0x34F5;
inline constexpr std::uint32_t WM_MBX_LIST_ENTER_KEY = 0x34F6;
inline constexpr std::uint32_t WM_MBX_MESSAGES_LOADED = 0x34F8;

inline constexpr std::uint32_t IDC_MESSAGE_LIST = 7030;

// The view's context-menu commands. They arrive at the view as WM_COMMAND (wParam = id), and the
// mailbox frame's commands with the same ids call the same operations.
namespace MessageListCmd {
inline constexpr std::uint32_t kRead = 6519;
inline constexpr std::uint32_t kPrint = 6521;
inline constexpr std::uint32_t kReply = 6522;
inline constexpr std::uint32_t kReplyAll = 6524;
inline constexpr std::uint32_t kForward = 6526;
inline constexpr std::uint32_t kJunk = 6528;
inline constexpr std::uint32_t kMarkRead = 6530;
inline constexpr std::uint32_t kMarkUnread = 6531;
inline constexpr std::uint32_t kCopyTo = 6532;
inline constexpr std::uint32_t kMoveTo = 6533;
inline constexpr std::uint32_t kDelete = 6534;
inline constexpr std::uint32_t kViewSource = 6604;
} // namespace MessageListCmd
