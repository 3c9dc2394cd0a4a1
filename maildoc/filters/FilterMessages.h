#pragma once
// The requests the filter rule list sends to its owner (the filter editor), which answers them as
// its Add, Edit and Delete buttons.

#include "suite/WindowMessages.h"

inline constexpr std::uint32_t WM_MBX_FILTER_ADD_REQUEST = WM_USER + 12518;    // 0x34E6
inline constexpr std::uint32_t WM_MBX_FILTER_EDIT_REQUEST = WM_USER + 12519;   // 0x34E7, lParam = row
inline constexpr std::uint32_t WM_MBX_FILTER_DELETE_REQUEST = WM_USER + 12520; // 0x34E8, lParam = row
static_assert(WM_MBX_FILTER_ADD_REQUEST == 0x34E6);
