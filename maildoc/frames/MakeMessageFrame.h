#pragma once
// A document template's frame factory for a message window: the frame of the right kind for the
// document, built, or null (a document of another kind, or a part that could not be made).

#include "maildoc/frames/CMailMessageFrame.h"

template <typename Frame, typename Doc> CMailMessageFrame* MakeMessageFrame(CBaseDocument* doc)
{
    auto* typed = qobject_cast<Doc*>(doc);
    if (!typed)
        return nullptr;
    auto* frame = new Frame(typed);
    if (!frame->Create()) {
        delete frame;
        return nullptr;
    }
    return frame;
}
