#pragma once
// The component messages that the message header, its controls and the attachment strip send
// (to their parent, the header or the message frame). wParam/lParam as noted.

#include "suite/WindowMessages.h"

#include <cstdint>

// Address control -> entry area: Tab typed. wParam 1 with Shift; lParam the control.
inline constexpr std::uint32_t WM_MBX_ADDRESS_TAB = 0x34D7;
// Attachment strip -> frame: a file was added through the dialog / a line was removed.
inline constexpr std::uint32_t WM_MBX_ATTACHMENT_ADDED = 0x34D8;
inline constexpr std::uint32_t WM_MBX_ATTACHMENT_REMOVED = 0x34D9;
// Header edit control -> entry area: Tab typed. wParam 1 with Shift; lParam the control.
inline constexpr std::uint32_t WM_MBX_HEADER_EDIT_TAB = 0x34DC;
// Entry area -> frame: the focus leaves the header for the body.
inline constexpr std::uint32_t WM_MBX_FOCUS_BODY = 0x34DD;
// Title strip -> header: its To, Cc or Bcc button was pressed.
inline constexpr std::uint32_t WM_MBX_HEADER_ADD_TO = 0x34DE;
inline constexpr std::uint32_t WM_MBX_HEADER_ADD_CC = 0x34DF;
inline constexpr std::uint32_t WM_MBX_HEADER_ADD_BCC = 0x34E0;
// Entry area -> frame: the subject field lost the focus.
inline constexpr std::uint32_t WM_MBX_SUBJECT_CHANGED = 0x34EA;
// Address-book pane -> header: a person was double-clicked.
inline constexpr std::uint32_t WM_MBX_HEADER_PERSON_DBLCLK = 0x34EC;
// Header edit control -> entry area: it lost the focus; lParam the control.
inline constexpr std::uint32_t WM_MBX_HEADER_EDIT_KILLFOCUS = 0x34EF;
