#pragma once
// The component messages of the write window's own parts (view and body editor to the frame),
// and its timer.

#include <cstdint>

// View -> frame: files were dropped on the body. lParam a QStringList* of local paths, valid
// only during the call (the message is sent, not posted).
inline constexpr std::uint32_t WM_MBX_WRITE_DROPFILES = 0x34E5;
// Body editor -> view -> frame: Shift+Tab in the body; lParam the editor.
inline constexpr std::uint32_t WM_MBX_WRITE_BODY_BACKTAB = 0x34EE;

// The autosave timer of a write window: every two minutes.
inline constexpr int kWriteAutosaveTimerId = 670;
inline constexpr int kWriteAutosaveIntervalMs = 120000;
