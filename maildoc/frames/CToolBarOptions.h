#pragma once
// The options of a message window's toolbar: labels shown or not, small or large images, toolbar
// shown or not, with the context menu that switches them (commands 6584 to 6587). They are kept
// in the signed-on profile's settings under the window kind's name, so the next window of that
// kind starts with them. User-interface thread.

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CVToolBar;
class QMenu;
class QObject;

class CToolBarOptions
{
public:
    static constexpr std::uint32_t ID_TOOLBAR_LABELS = 6584;
    static constexpr std::uint32_t ID_TOOLBAR_SMALL = 6585;
    static constexpr std::uint32_t ID_TOOLBAR_LARGE = 6586;
    static constexpr std::uint32_t ID_TOOLBAR_SHOW = 6587;

    struct Button
    {
        std::uint32_t command;
        std::uint32_t label;
    };
    // The three strips (normal, hot, disabled) of one image size.
    using Strips = std::array<std::uint32_t, 3>;

    // settingsName: "MailRead" gives the keys MailRead_ToolbarLabels, _ToolbarSmall, _ToolbarShown.
    CToolBarOptions(const QString& settingsName, std::vector<Button> buttons, Strips large, Strips small);

    // Adds the buttons to the toolbar and applies the options.
    void Build(CVToolBar* toolBar);
    // True for 6584 to 6587 (handled: the option changed, the toolbar follows, the choice is kept).
    bool OnCommand(std::uint32_t id);
    bool IsOptionCommand(std::uint32_t id) const { return id >= ID_TOOLBAR_LABELS && id <= ID_TOOLBAR_SHOW; }

    // The toolbar's context menu; each action's data is its command id, and triggering it runs
    // OnCommand.
    std::unique_ptr<QMenu> CreateContextMenu(QObject* receiver);

    bool LabelsShown() const { return m_labels; }
    bool SmallImages() const { return m_small; }
    bool ToolBarShown() const { return m_shown; }

private:
    void Apply();
    void LoadImages();
    void Save() const;

    QString m_name;
    std::vector<Button> m_buttons;
    Strips m_large, m_smallStrips;
    CVToolBar* m_toolBar = nullptr;
    bool m_labels = true;
    bool m_small = false;
    bool m_shown = true;
};
