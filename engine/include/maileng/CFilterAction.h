#pragma once
// The action of a filter rule: a plain value record.

#include "maileng/Types.h"

#include <cstdint>
#include <string>

enum EFilterAction : std::uint32_t
{
    FA_MOVE = 1,    // target folder id
    FA_COPY = 2,    // target folder id
    FA_DELETE = 3,  // permanently
    FA_FORWARD = 4, // text: the addresses, separated by ';' or ','
    FA_REPLY = 5,   // text: the path of the file sent as the reply's body
    FA_NOTHING = 6,
};

class CFilterAction
{
public:
    CFilterAction() = default;
    // Actions that use no folder carry INVALID_FOLDER_ID; those that use no text an empty text.
    CFilterAction(std::uint32_t action, FolderID targetFolder, std::string text)
        : m_action(action), m_folder(targetFolder), m_text(std::move(text))
    {
    }

    std::uint32_t GetAction() const { return m_action; }
    FolderID GetTargetFolderID() const { return m_folder; }
    const std::string& GetText() const { return m_text; }
    [[nodiscard]] bool UsesFolder() const { return m_action == FA_MOVE || m_action == FA_COPY; }

    bool operator==(const CFilterAction&) const = default;

private:
    std::uint32_t m_action = FA_NOTHING;
    FolderID m_folder = INVALID_FOLDER_ID;
    std::string m_text;
};
