#pragma once
// The wait cursor. Every wait of the suite and the component goes through here, so that one
// rule holds for all of them: no wait cursor shows while a question or a dialog is open (the
// message box, the dialog base and the file choosers pause it), and it comes back when they close.
// Waits nest; the cursor shows while at least one wait runs and nothing pauses it.
// User-interface thread.

class CWaitCursor
{
public:
    // For as long as the object lives.
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    // A wait that ends in a later call (an engine operation's completion): one End per Begin.
    static void Begin();
    static void End();

    // Held by whatever shows a question or a dialog.
    class CPause
    {
    public:
        CPause();
        ~CPause();
        CPause(const CPause&) = delete;
        CPause& operator=(const CPause&) = delete;
    };

    // The wait cursor is on the screen now.
    static bool IsShown();
};
