#pragma once
// What a person list control asks of the window that owns it (sent, answered at once). 0x34D4 and
// 0x34D5 mean other things to other receivers (the compacting dialog's messages).

#include <cstdint>

// Answer: a new heap CPerson with the entered name and address, or 0; the control deletes it.
inline constexpr std::uint32_t WM_MBX_PERSON_ADD_REQUEST = 0x34D4;
// lParam: the row. Answer as for the add request.
inline constexpr std::uint32_t WM_MBX_PERSON_EDIT_REQUEST = 0x34D5;
// Answer: non-zero to go ahead with deleting the selected rows.
inline constexpr std::uint32_t WM_MBX_PERSON_DELETE_QUERY = 0x34D6;
// A row was double-clicked; no answer.
inline constexpr std::uint32_t WM_MBX_PERSON_DBLCLK = 0x34EB;

// The control's context-menu commands (their captions are strings 7504, 7505, 7506).
inline constexpr std::uint32_t ID_PERSON_ADD = 6500;
inline constexpr std::uint32_t ID_PERSON_DELETE = 6501;
inline constexpr std::uint32_t ID_PERSON_EDIT = 6502;
