/*
 * Ties menu entries and hidden actions of a message window to command ids, which each action
 * carries in its data. CreateMessageMenu has to run before AddCommand and AddSeparator, which add
 * to the menu it makes. A triggered action goes through Run to the frame's OnCommand, and Update
 * asks the same enabled test for the state it displays.
 */
#include "maildoc/frames/CMessageFrameMenus.h"

#include "suite/CBaseMDIChildWnd.h"
#include "suite/CVToolBar.h"
#include "suite/PopupMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <memory>

CMessageFrameMenus::CMessageFrameMenus(CBaseMDIChildWnd* frame, Test isEnabled, Test isChecked)
    : m_frame(frame), m_isEnabled(std::move(isEnabled)), m_isChecked(std::move(isChecked))
{
}

QMenu* CMessageFrameMenus::CreateMessageMenu(int menuId)
{
    // The host's own menus stay as they are; the window adds its Message menu.
    m_menu = m_frame->menuBar()->addMenu(QStringLiteral("&Message"));
    m_menu->setProperty("menuId", menuId);
    // The state is worked out afresh at each opening. The connections last as long as the frame
    // but capture this object, so it must not be destroyed while the frame can still send signals.
    QObject::connect(m_menu, &QMenu::aboutToShow, m_frame, [this] { Update(); });
    QMenuBar* bar = m_frame->menuBar();
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(bar, &QWidget::customContextMenuRequested, m_frame, [this, bar](const QPoint& pos) {
        PopupMenu::Exec(std::unique_ptr<QMenu>(m_frame->createPopupMenu()), bar->mapToGlobal(pos), m_frame);
    });
    return m_menu;
}

void CMessageFrameMenus::Run(std::uint32_t id)
{
    // Tested again at the moment of running, since the state may have changed after the last
    // Update.
    if (m_isEnabled(id))
        m_frame->OnCommand(id);
}

QAction* CMessageFrameMenus::AddCommand(const char* text, std::uint32_t id)
{
    QAction* a = m_menu->addAction(QString::fromUtf8(text));
    a->setData(id);
    a->setStatusTip(CVToolBar::CommandStringPart(id, 0));
    a->setToolTip(CVToolBar::CommandStringPart(id, 1));
    QObject::connect(a, &QAction::triggered, m_frame, [this, id] {
        Run(id);
        m_frame->UpdateCommandUI();
    });
    return a;
}

void CMessageFrameMenus::AddSeparator()
{
    m_menu->addSeparator();
}

void CMessageFrameMenus::AddRoutedCommands(std::initializer_list<std::uint32_t> ids)
{
    for (std::uint32_t id : ids) {
        auto* a = new QAction(CVToolBar::CommandStringPart(id, 1), m_frame);
        a->setData(id);
        a->setStatusTip(CVToolBar::CommandStringPart(id, 0));
        QObject::connect(a, &QAction::triggered, m_frame, [this, id] { Run(id); });
        // Adding the action to the frame's own list is what lets Update find it, as it has no menu
        // entry.
        m_frame->addAction(a);
    }
}

void CMessageFrameMenus::Update()
{
    auto update = [this](QAction* a) {
        if (a->isSeparator() || a->menu())
            return;
        const std::uint32_t id = a->data().toUInt();
        // An action without data yields 0, so actions that carry no command id keep their state.
        if (!id)
            return;
        a->setEnabled(m_isEnabled(id));
        if (a->isCheckable() && m_isChecked)
            a->setChecked(m_isChecked(id));
    };
    if (m_menu)
        for (QAction* a : m_menu->actions())
            update(a);
    for (QAction* a : m_frame->actions())
        update(a);
}
