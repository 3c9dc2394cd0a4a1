#pragma once
// Numbers of the notifications the engine delivers to subscribed windows.

#include <cstdint>

inline constexpr std::uint32_t WM_USER_BASE = 0x0400;

inline constexpr std::uint32_t WM_ME_FOLDER_ENUMERATED =
    0x3538; // lParam: const TFolderInfo*, valid during delivery
inline constexpr std::uint32_t WM_ME_FOLDER_ENUM_DOWN = 0x3539;
inline constexpr std::uint32_t WM_ME_FOLDER_ENUM_UP = 0x353A;
inline constexpr std::uint32_t WM_ME_FOLDER_ENUM_DONE = 0x353B;
inline constexpr std::uint32_t WM_ME_FOLDER_ADDED =
    0x353C; // lParam: const TFolderInfo*, valid during delivery
inline constexpr std::uint32_t WM_ME_FOLDER_DELETED = 0x353D; // lParam: folder id
inline constexpr std::uint32_t WM_ME_FOLDER_RENAMED =
    0x353E; // lParam: const TFolderInfo*, valid during delivery
inline constexpr std::uint32_t WM_ME_MESSAGE_ENUMERATED = 0x353F; // lParam: message id
inline constexpr std::uint32_t WM_ME_MESSAGE_ENUM_DONE = 0x3540;
inline constexpr std::uint32_t WM_ME_MESSAGE_ADDED = 0x3541;   // lParam: TChangeRecord*, receiver deletes
inline constexpr std::uint32_t WM_ME_MESSAGE_REMOVED = 0x3542; // lParam: TChangeRecord*, receiver deletes
inline constexpr std::uint32_t WM_ME_MESSAGE_STATE_CHANGED =
    0x3543; // wParam: new state; lParam: TChangeRecord*
inline constexpr std::uint32_t WM_ME_MESSAGE_UNREAD_CHANGED =
    0x3544; // wParam: unread; lParam: TChangeRecord*
inline constexpr std::uint32_t WM_ME_ATTACHMENT_ENUMERATED =
    0x3545; // lParam: CAttachmentInfo*, receiver deletes
inline constexpr std::uint32_t WM_ME_ATTACHMENT_ENUM_DONE = 0x3546;
inline constexpr std::uint32_t WM_ME_COMMUNICATION_STATE = 0x3547;
inline constexpr std::uint32_t WM_ME_PERSON_ADDED = 0x3548;         // lParam: person id
inline constexpr std::uint32_t WM_ME_PERSON_CHANGED = 0x3549;       // lParam: person id
inline constexpr std::uint32_t WM_ME_PERSON_DELETED = 0x354A;       // lParam: person id
inline constexpr std::uint32_t WM_ME_UNREAD_COUNT_CHANGED = 0x354B; // lParam: folder id
inline constexpr std::uint32_t WM_ME_MOVE_MESSAGES_DONE = 0x354C;
inline constexpr std::uint32_t WM_ME_COPY_MESSAGES_DONE = 0x354D;
inline constexpr std::uint32_t WM_ME_DELETE_MESSAGES_DONE = 0x354E;
inline constexpr std::uint32_t WM_ME_JUNK_MESSAGES_DONE = 0x354F;
inline constexpr std::uint32_t WM_ME_MARK_MESSAGES_DONE = 0x3550; // also the completion of EmptyTrash
inline constexpr std::uint32_t WM_ME_NEW_MAIL_RECEIVED = 0x3551;
inline constexpr std::uint32_t WM_ME_NEW_MAIL_ON_SERVER = 0x3552;
inline constexpr std::uint32_t WM_ME_SERVER_NOTICE_CLEARED = 0x3553;
// lParam: CMailServer*; answer 1 = a new password set (SetSessionPassword), or for an OAuth2
// account (GetAuthMethod() == AUTHM_OAUTH2) signed in again; 0 = cancelled.
inline constexpr std::uint32_t WM_ME_ASK_PASSWORD = 0x3554;

inline constexpr std::uint32_t WM_MBX_CONSUME_ENGINE_MESSAGES = 0x34F3;
