#pragma once
// The suite's push button: a command id it reports when pressed (status bar and toolbar buttons
// are named by their commands).

#include <QPushButton>
#include <cstdint>

class CVButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CVButton(const QString& text = {}, QWidget* parent = nullptr, std::uint32_t commandId = 0)
        : QPushButton(text, parent), m_commandId(commandId)
    {
        connect(this, &QPushButton::clicked, this, [this] { emit commandClicked(m_commandId); });
    }
    std::uint32_t GetCommandId() const { return m_commandId; }
    void SetCommandId(std::uint32_t id) { m_commandId = id; }

signals:
    void commandClicked(std::uint32_t commandId);

private:
    std::uint32_t m_commandId;
};
