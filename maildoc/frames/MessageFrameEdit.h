#pragma once
// The edit commands of a message window (Cut, Copy, Paste, Select All and their enabling) go to
// the part that has the focus: the body, else the attachment strip, else the header. Each part
// offers CanCut/Cut, CanCopy/Copy, CanPaste/Paste and CanSelectAll/SelectAll; a part without an
// operation (the strip only selects) is simply not asked to run it. User-interface thread.

#include <cstdint>

namespace MessageFrameEdit {

inline constexpr std::uint32_t ID_EDIT_COPY = 57634;
inline constexpr std::uint32_t ID_EDIT_CUT = 57635;
inline constexpr std::uint32_t ID_EDIT_PASTE = 57637;
inline constexpr std::uint32_t ID_EDIT_SELECT_ALL = 57642;

inline bool IsEditCommand(std::uint32_t id)
{
    return id == ID_EDIT_COPY || id == ID_EDIT_CUT || id == ID_EDIT_PASTE || id == ID_EDIT_SELECT_ALL;
}

template <typename Part> bool Can(const Part& part, std::uint32_t id)
{
    switch (id) {
    case ID_EDIT_CUT:
        return part.CanCut();
    case ID_EDIT_COPY:
        return part.CanCopy();
    case ID_EDIT_PASTE:
        return part.CanPaste();
    default:
        return part.CanSelectAll();
    }
}

template <typename Part> void Run(Part& part, std::uint32_t id)
{
    if (id == ID_EDIT_SELECT_ALL) {
        part.SelectAll();
        return;
    }
    if constexpr (requires {
                      part.Cut();
                      part.Copy();
                      part.Paste();
                  }) {
        if (id == ID_EDIT_CUT)
            part.Cut();
        else if (id == ID_EDIT_COPY)
            part.Copy();
        else if (id == ID_EDIT_PASTE)
            part.Paste();
    }
}

// The routing itself: body and strip may be null; hasFocus tells whether each has the focus.
template <typename Body, typename Strip, typename Header>
bool CanRoute(const Body* body, bool bodyFocused, const Strip* strip, bool stripFocused, const Header* header,
              std::uint32_t id)
{
    if (body && bodyFocused)
        return Can(*body, id);
    if (strip && stripFocused)
        return Can(*strip, id);
    return header && Can(*header, id);
}

template <typename Body, typename Strip, typename Header>
void Route(Body* body, bool bodyFocused, Strip* strip, bool stripFocused, Header* header, std::uint32_t id)
{
    if (body && bodyFocused)
        Run(*body, id);
    else if (strip && stripFocused)
        Run(*strip, id);
    else if (header)
        Run(*header, id);
}

} // namespace MessageFrameEdit
