#pragma once
// A spelling source with one text control to check, handed out once per check.
// User-interface thread.

#include "maildoc/spelling/CSpellCheckSource.h"

class CSingleTextSource : public CSpellCheckSource
{
public:
    explicit CSingleTextSource(QTextEdit* text) : m_text(text) {}
    void BeginSpellCheck() override { m_handedOut = false; }
    QTextEdit* GetNextSpellCheckControl() override
    {
        if (m_handedOut)
            return nullptr;
        m_handedOut = true;
        return m_text;
    }
    void EndSpellCheck() override { m_handedOut = false; }

private:
    QTextEdit* m_text;
    bool m_handedOut = false;
};
