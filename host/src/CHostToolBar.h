#pragma once
// The host's main toolbar, whose buttons the component describes (GetMainToolBarInfo): one action
// per button, its icon cut from the component's image strips, its label from the string table.
// UI thread.

#include <QToolBar>
#include <cstdint>

struct TMailDocApi;

class CHostToolBar : public QToolBar
{
    Q_OBJECT
public:
    // The api must outlive the toolbar (the host's library object does).
    explicit CHostToolBar(const TMailDocApi* api, QWidget* parent = nullptr);

    // (Re)builds the buttons from the component's answer. False when the component gave none; the
    // toolbar is then empty.
    bool Build();
    void SetLargeButtons(bool large);
    bool LargeButtons() const { return m_large; }
    void SetLabelsShown(bool shown);
    bool LabelsShown() const { return m_labels; }

    // The button of that command id; null when there is none.
    QAction* ButtonFor(std::uint32_t commandId) const;
    // The component's visibility switch for one button. False when there is no such button.
    bool SetButtonVisible(std::uint32_t commandId, bool visible);
    // Enables or grays every button as the component says.
    void UpdateCommandUI();

    QSize LargeSize() const { return m_largeSize; }
    QSize SmallSize() const { return m_smallSize; }

private:
    void ApplyIconSize();

    const TMailDocApi* m_api;
    bool m_large = true;
    bool m_labels = true;
    QSize m_largeSize{34, 26};
    QSize m_smallSize{34, 16};
};
