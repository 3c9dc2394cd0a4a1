#pragma once
// The component messages the folder tree and its view send (WM_USER + 12500 + k).
//
// The tree sends to its parent window (the view, or a dialog that embeds it and ignores them):
//   WM_MBX_TREE_SELCHANGED  lParam the folder id now selected
//   WM_MBX_UNREAD_CHANGED   wParam as the engine gave it (the new unread count), lParam folder id
//   WM_MBX_FOLDERS_LOADED   no parameters; the first fill of the tree is complete
// The view relays them to its notify window (the mailbox frame), the first one renamed:
//   WM_MBX_FOLDER_SELECTED  lParam the folder id now selected
//   WM_MBX_UNREAD_CHANGED, WM_MBX_FOLDERS_LOADED  as received

#include <cstdint>

inline constexpr std::uint32_t WM_MBX_FOLDER_SELECTED = 0x34DA;
inline constexpr std::uint32_t WM_MBX_TREE_SELCHANGED = 0x34DB;
inline constexpr std::uint32_t WM_MBX_UNREAD_CHANGED = 0x34F0;
inline constexpr std::uint32_t WM_MBX_FOLDERS_LOADED = 0x34F7;

// Commands of the tree's context menu (they arrive at the tree as WM_COMMAND, wParam = id).
inline constexpr std::uint32_t ID_FOLDER_OPEN = 6535;
inline constexpr std::uint32_t ID_FOLDER_RENAME = 6536;
inline constexpr std::uint32_t ID_FOLDER_DELETE = 6537;
inline constexpr std::uint32_t ID_FOLDER_NEW = 6538;
inline constexpr std::uint32_t ID_FOLDER_EMPTY_TRASH = 6539;
inline constexpr std::uint32_t ID_FOLDER_MOVE = 6588;

// Control ids shared by the view and the folder dialogs.
inline constexpr std::uint32_t IDC_FOLDER_TREE = 7029;
inline constexpr std::uint32_t IDC_FOLDER_NAME = 7032;
inline constexpr std::uint32_t IDC_FOLDER_PROMPT = 7037;
