#pragma once
// What a command-update handler may change about one menu entry or toolbar button.

#include <QString>
#include <cstdint>

class CCmdUI
{
public:
    explicit CCmdUI(std::uint32_t id) : m_nID(id) {}
    virtual ~CCmdUI() = default;
    virtual void Enable(bool on = true) { m_enabled = on; }
    virtual void SetCheck(int state = 1) { m_check = state; }
    virtual void SetText(const QString& text) { m_text = text; }

    std::uint32_t m_nID;
    bool m_enabled = true;
    int m_check = 0;
    QString m_text;
};
