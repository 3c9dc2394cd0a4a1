#pragma once
// A window that shows one body display at a time (the preview pane, the read view): its focus and
// edit operations go to whichever display is current, and nothing happens without one.

#include "maildoc/display/CBodyDisplay.h"

class CBodyDisplayUser
{
public:
    virtual ~CBodyDisplayUser() = default;

    bool HasFocus() const { return Current() && Current()->HasFocus(); }
    void FocusDisplay() { Each(&CBodyDisplay::FocusDisplay); }
    bool CanCut() const { return Current() && Current()->CanCut(); }
    void Cut() { Each(&CBodyDisplay::Cut); }
    bool CanCopy() const { return Current() && Current()->CanCopy(); }
    void Copy() { Each(&CBodyDisplay::Copy); }
    bool CanPaste() const { return Current() && Current()->CanPaste(); }
    void Paste() { Each(&CBodyDisplay::Paste); }
    bool CanSelectAll() const { return Current() && Current()->CanSelectAll(); }
    void SelectAll() { Each(&CBodyDisplay::SelectAll); }

protected:
    virtual CBodyDisplay* Current() const = 0;

private:
    void Each(void (CBodyDisplay::*op)())
    {
        if (CBodyDisplay* d = Current())
            (d->*op)();
    }
};
