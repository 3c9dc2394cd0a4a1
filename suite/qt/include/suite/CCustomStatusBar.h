#pragma once
// The suite's status bar: a row of panes, each with a text, a style and a width, the way frames lay
// out their status lines (a count pane, a stretching line, a small button pane...). Panes are
// normal status bar widgets, so a menu or toolbar prompt covers them while it is shown.

#include <QStatusBar>
#include <QString>
#include <cstdint>
#include <vector>

class QLabel;

class CCustomStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    // Pane styles (combinable).
    static constexpr unsigned SBPS_NORMAL = 0x0000;
    static constexpr unsigned SBPS_NOBORDERS = 0x0100;
    static constexpr unsigned SBPS_POPOUT = 0x0200;
    static constexpr unsigned SBPS_DISABLED = 0x0400;
    static constexpr unsigned SBPS_STRETCH = 0x0800; // takes the free width; the width is its minimum
    static constexpr unsigned SBPS_OWNERDRAW = 0x1000;

    explicit CCustomStatusBar(QWidget* parent = nullptr);

    // One pane per id; each starts with the string of its id as text, normal style, and the width of
    // that text. Replaces the panes there were.
    void SetIndicators(const std::vector<std::uint32_t>& ids);
    int GetCount() const { return static_cast<int>(m_panes.size()); }

    // Out-of-range indexes are ignored (setters) or give empty values (getters).
    void SetPaneInfo(int index, std::uint32_t id, unsigned style, int width);
    unsigned GetPaneStyle(int index) const;
    void SetPaneStyle(int index, unsigned style);
    int GetPaneWidth(int index) const;
    void SetPaneWidth(int index, int width);
    std::uint32_t GetItemID(int index) const;
    // The index of the pane with that id, or -1.
    int CommandToIndex(std::uint32_t id) const;

    // False for an index out of range. Without update the pane keeps showing the old text until
    // the next Redraw.
    bool SetPaneText(int index, const QString& text, bool update = true);
    QString GetPaneText(int index) const;
    // What a screen reader says of the pane: its title with its current text as the name ("title:
    // text"), and what the pane is for as the description.
    void SetPaneAccessibleInfo(int index, const QString& title, const QString& description);

    // The pane's rectangle in the status bar's coordinates (after a layout pass).
    QRect GetItemRect(int index) const;
    QLabel* GetPaneWidget(int index) const;

    // Shows every pane's current text.
    void Redraw();

signals:
    void redrawn();

private:
    struct TPane
    {
        std::uint32_t id = 0;
        unsigned style = SBPS_NORMAL;
        int width = 0;
        QString text;
        QString accessibleTitle;
        QLabel* label = nullptr;
    };
    void Apply(TPane& pane);
    static void NameForReader(TPane& pane);

    QWidget* m_row;
    std::vector<TPane> m_panes;
};
