/*
 * Keeps three settings of a message window's toolbar (labels, small buttons, shown) and carries
 * them from the profile to the toolbar and back. The constructor reads them, Build adds the
 * buttons and applies them, and OnCommand changes one, applies it and saves. Until Build has
 * supplied a toolbar, LoadImages and Apply do nothing.
 */
#include "maildoc/frames/CToolBarOptions.h"

#include "maildoc/base/BitmapTable.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"
#include "suite/CVToolBar.h"
#include "suite/PopupMenu.h"

#include <QAction>
#include <QIcon>
#include <QMenu>

namespace {
constexpr int kButtonWidth = 34;
constexpr int kLargeHeight = 26;
constexpr int kSmallHeight = 16;
const QString kSection = QStringLiteral("MailDoc");
} // namespace

CToolBarOptions::CToolBarOptions(const QString& settingsName, std::vector<Button> buttons, Strips large,
                                 Strips small)
    : m_name(settingsName), m_buttons(std::move(buttons)), m_large(large), m_smallStrips(small)
{
    // Each key starts with the settings name, so toolbars with different names keep separate
    // settings. With nothing stored, the toolbar is shown with labels and large buttons.
    const CProfileReg reg(CProfileReg::GetDefaultProfileName());
    m_labels = reg.GetProfileInt(kSection, m_name + QStringLiteral("_ToolbarLabels"), 1) != 0;
    m_small = reg.GetProfileInt(kSection, m_name + QStringLiteral("_ToolbarSmall"), 0) != 0;
    m_shown = reg.GetProfileInt(kSection, m_name + QStringLiteral("_ToolbarShown"), 1) != 0;
}

void CToolBarOptions::Save() const
{
    CProfileReg reg(CProfileReg::GetDefaultProfileName());
    reg.WriteProfileInt(kSection, m_name + QStringLiteral("_ToolbarLabels"), m_labels ? 1 : 0);
    reg.WriteProfileInt(kSection, m_name + QStringLiteral("_ToolbarSmall"), m_small ? 1 : 0);
    reg.WriteProfileInt(kSection, m_name + QStringLiteral("_ToolbarShown"), m_shown ? 1 : 0);
}

void CToolBarOptions::Build(CVToolBar* toolBar)
{
    m_toolBar = toolBar;
    for (const Button& b : m_buttons)
        toolBar->AddButton(b.command, QIcon(), b.label);
    // Images are set on buttons found by command id, so the buttons must have been added by now.
    LoadImages();
    Apply();
}

void CToolBarOptions::LoadImages()
{
    if (!m_toolBar)
        return;
    const Strips& ids = m_small ? m_smallStrips : m_large;
    QPixmap strips[3];
    // The three strips hold the normal, active and disabled pictures, in the order of the modes
    // array below.
    for (int s = 0; s < 3; ++s)
        strips[s] = BitmapTable::Load(BitmapTable::ResolveId(ids[s]));
    const int h = m_small ? kSmallHeight : kLargeHeight;
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        QAction* a = m_toolBar->FindButton(m_buttons[i].command);
        // A missing button is skipped, but i still advances, so the later buttons keep their own
        // cells.
        if (!a)
            continue;
        QIcon icon;
        const QIcon::Mode modes[3] = {QIcon::Normal, QIcon::Active, QIcon::Disabled};
        // A button's position in m_buttons picks its cell: the third one, i = 2, starts at x = 2 *
        // 34 = 68. A strip that failed to load adds no picture for its mode.
        for (int s = 0; s < 3; ++s)
            if (!strips[s].isNull())
                icon.addPixmap(
                    BitmapTable::Cell(strips[s], static_cast<int>(i) * kButtonWidth, 0, kButtonWidth, h),
                    modes[s]);
        a->setIcon(icon);
    }
}

void CToolBarOptions::Apply()
{
    if (!m_toolBar)
        return;
    m_toolBar->setIconSize(QSize(kButtonWidth, m_small ? kSmallHeight : kLargeHeight));
    m_toolBar->setToolButtonStyle(m_labels ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    m_toolBar->setVisible(m_shown);
}

bool CToolBarOptions::OnCommand(std::uint32_t id)
{
    switch (id) {
    case ID_TOOLBAR_LABELS:
        m_labels = !m_labels;
        break;
    case ID_TOOLBAR_SMALL:
        // Choosing the size already in use counts as handled, but there is nothing to reload or
        // save.
        if (m_small)
            return true;
        m_small = true;
        LoadImages();
        break;
    case ID_TOOLBAR_LARGE:
        if (!m_small)
            return true;
        m_small = false;
        LoadImages();
        break;
    case ID_TOOLBAR_SHOW:
        m_shown = !m_shown;
        break;
    default:
        // False tells the caller that the id is not a toolbar option, so it can be tried
        // elsewhere.
        return false;
    }
    // Reached only after a real change. New images are loaded by then, so the icon size set here
    // matches them.
    Apply();
    Save();
    return true;
}

// Built anew for each call, so the check marks show the current settings. A click goes straight to
// OnCommand on this object, which must therefore outlive the menu; the receiver only bounds the
// life of the connection.
std::unique_ptr<QMenu> CToolBarOptions::CreateContextMenu(QObject* receiver)
{
    std::unique_ptr<QMenu> menu = PopupMenu::Make();
    auto add = [&](std::uint32_t id, std::uint32_t textId, bool checked) {
        QAction* a = menu->addAction(CStringTable::Load(textId));
        a->setData(id);
        a->setStatusTip(CVToolBar::CommandStringPart(id, 0));
        a->setCheckable(true);
        a->setChecked(checked);
        QObject::connect(a, &QAction::triggered, receiver, [this, id] { OnCommand(id); });
    };
    // A hidden toolbar offers just the entry that brings it back.
    if (m_shown) {
        add(ID_TOOLBAR_LABELS, 53020, m_labels);
        menu->addSeparator();
        // Small and large are two entries for one flag, so exactly one of them is checked.
        add(ID_TOOLBAR_SMALL, 53026, m_small);
        add(ID_TOOLBAR_LARGE, 53027, !m_small);
        menu->addSeparator();
    }
    add(ID_TOOLBAR_SHOW, 53022, m_shown);
    return menu;
}
