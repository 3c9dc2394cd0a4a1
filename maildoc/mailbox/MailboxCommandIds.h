#pragma once
// The commands of the mailbox window: its MDI menu, its toolbar, its status-bar buttons, the
// toolbar's context menu, and the host's own entries (File, Edit) that reach the window while it
// is the active child. Each id is also the string id of the command's prompt ("prompt\ntooltip").

#include <cstdint>

namespace MailboxCmd {
inline constexpr std::uint32_t kWriteNewMessage = 6569;
inline constexpr std::uint32_t kRead = 6570;
inline constexpr std::uint32_t kReply = 6571;
inline constexpr std::uint32_t kForward = 6572;
inline constexpr std::uint32_t kReplyAll = 6573;
inline constexpr std::uint32_t kDelete = 6574;
inline constexpr std::uint32_t kJunk = 6575;
inline constexpr std::uint32_t kEditAddressBook = 6576;
inline constexpr std::uint32_t kEditFilters = 6577;
inline constexpr std::uint32_t kCheckMail = 6578;
inline constexpr std::uint32_t kEditBlockedSenders = 6583;
inline constexpr std::uint32_t kToolbarLabels = 6584;
inline constexpr std::uint32_t kToolbarSmall = 6585;
inline constexpr std::uint32_t kToolbarLarge = 6586;
inline constexpr std::uint32_t kToolbarShow = 6587;
inline constexpr std::uint32_t kFindNext = 6591;
inline constexpr std::uint32_t kSendOutgoing = 6592;
inline constexpr std::uint32_t kReceiveNew = 6593;
inline constexpr std::uint32_t kCompactFolders = 6594;
inline constexpr std::uint32_t kViewSource = 6603;
inline constexpr std::uint32_t kNewFolder = 6611;
inline constexpr std::uint32_t kMoveFolder = 6612;
inline constexpr std::uint32_t kDeleteFolder = 6613;
inline constexpr std::uint32_t kCancel = 1060;
inline constexpr std::uint32_t kResults = 1061;
// The framework's ids, routed to the active child by the host.
inline constexpr std::uint32_t kOpen = 57601;
inline constexpr std::uint32_t kSaveAs = 57604;
inline constexpr std::uint32_t kPrint = 57607;
inline constexpr std::uint32_t kCopy = 57634;
inline constexpr std::uint32_t kCut = 57635;
inline constexpr std::uint32_t kFind = 57636;
inline constexpr std::uint32_t kPaste = 57637;
inline constexpr std::uint32_t kSelectAll = 57642;

// The MDI menu's resource id, and the host's Edit menu title (a host string).
inline constexpr std::uint32_t kMailboxMenu = 6023;
inline constexpr std::uint32_t kHostEditMenuTitle = 53046;
inline constexpr std::uint32_t kFindNextText = 7673;
} // namespace MailboxCmd
