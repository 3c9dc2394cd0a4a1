/*
 * Builds the context menu shared by the displays from a small table, asking the derived class
 * which commands are available at that moment.
 */
#include "maildoc/display/CBodyDisplay.h"

#include "suite/CStringTable.h"
#include "suite/PopupMenu.h"
#include "suite/WindowMessages.h"

#include <QAction>
#include <QMenu>

std::unique_ptr<QMenu> CBodyDisplay::CreateContextMenu()
{
    std::unique_ptr<QMenu> menu = PopupMenu::Make();
    const struct
    {
        std::uint32_t id;
        std::uint32_t text;
        bool enabled;
    } rows[] = {{ID_BODY_COPY, 7728, CanCopy()}, {ID_BODY_SELECT_ALL, 7729, CanSelectAll()}};
    for (const auto& r : rows) {
        QAction* a = menu->addAction(CStringTable::Load(r.text));
        a->setData(r.id);
        a->setEnabled(r.enabled);
        // Copied because r ends with the loop, while the handler runs later. The handler also
        // holds this, so the display must outlive the menu.
        const std::uint32_t id = r.id;
        QObject::connect(a, &QAction::triggered, menu.get(), [this, id] {
            // The command window may have gone while the menu was open.
            if (m_commandWnd)
                SendWindowMessage(m_commandWnd, WM_COMMAND, id, 0);
        });
    }
    return menu;
}

void CBodyDisplay::TrackContextMenu(QWidget* parent, const QPoint& screenPos)
{
    PopupMenu::Exec(CreateContextMenu(), screenPos, parent);
}
