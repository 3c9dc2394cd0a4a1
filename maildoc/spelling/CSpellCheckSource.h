#pragma once
// Where the spelling dialog's texts come from: a window hands out its text controls one by one.
// User-interface thread.

class QTextEdit;

class CSpellCheckSource
{
public:
    virtual ~CSpellCheckSource() = default;
    // A check starts.
    virtual void BeginSpellCheck() = 0;
    // The next text control to check; null when there is no more.
    virtual QTextEdit* GetNextSpellCheckControl() = 0;
    // The check ends, whether finished or cancelled.
    virtual void EndSpellCheck() = 0;
};
