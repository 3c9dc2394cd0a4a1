#pragma once
// The component messages the mailbox frame receives from its panes (WM_USER + 12500 + k). Each is
// defined by the pane that sends it; the frame answers:
//   from the folder tree view:   folder selected (lParam folder id), unread changed (lParam folder
//                                id), folders loaded
//   from the message list view:  message selected (lParam const CMessageInfo*, valid during the
//                                call), no selection, open selection, messages loaded

#include <cstdint>

namespace MailboxFrameMessages {
inline constexpr std::uint32_t kFolderSelected = 0x34DA;
inline constexpr std::uint32_t kUnreadChanged = 0x34F0;
inline constexpr std::uint32_t kFoldersLoaded = 0x34F7;
inline constexpr std::uint32_t kMessageSelected = 0x34E2;
inline constexpr std::uint32_t kNoSelection = 0x34E3;
inline constexpr std::uint32_t kOpenSelection = 0x34E4;
inline constexpr std::uint32_t kMessagesLoaded = 0x34F8;
}  // namespace MailboxFrameMessages
