/*
 * Builds the mailbox window's toolbar, its menu and a set of actions without a visible entry,
 * which send their command ids to the frame through Run. State flows the other way: UpdateActions
 * asks the frame about each id and enables or disables the action, on a timer and just before a
 * menu opens. Three options, labels, visibility and small buttons, are read from the profile at
 * construction; OnCommand changes them, rebuilds what depends on them and saves. A context menu
 * over the toolbar or the menu bar offers those options.
 */
#include "maildoc/mailbox/CMailboxToolBar.h"

#include "maildoc/base/BitmapTable.h"
#include "maildoc/mailbox/MailboxCommandIds.h"
#include "suite/CBaseMDIChildWnd.h"
#include "suite/CCmdUI.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"
#include "suite/CVToolBar.h"
#include "suite/PopupMenu.h"

#include <QAction>
#include <QBitmap>
#include <QContextMenuEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

using namespace MailboxCmd;

namespace {
const QString kSection = QStringLiteral("MailDoc");
const QString kLabelsKey = QStringLiteral("MbxFrame_ToolbarLabels");
const QString kShownKey = QStringLiteral("MbxFrame_ToolbarShown");
const QString kSmallKey = QStringLiteral("MbxFrame_ToolbarSmall");
constexpr int kUpdateIntervalMs = 250;
constexpr std::uint32_t kMailBoxTitle = 7544;

// The host's texts of the context menu.
constexpr std::uint32_t kShowLabelsText = 53020;
constexpr std::uint32_t kShowToolbarText = 53022;
constexpr std::uint32_t kSmallButtonsText = 53026;
constexpr std::uint32_t kLargeButtonsText = 53027;

// Entries the host's menus route to the active window by id; the window has no visible place for
// them besides its toolbar.
constexpr std::uint32_t kRoutedIds[] = {kOpen, kSaveAs, kPrint, kCut, kCopy, kFind, kPaste, kSelectAll};
} // namespace

// The position in this table is also the picture's position in the image strips: kReply, at index
// 2, takes the third cell. Reordering or inserting a row shifts the pictures unless the strips
// change with it.
const std::array<CMailboxToolBar::TButton, CMailboxToolBar::kButtonCount>& CMailboxToolBar::Buttons()
{
    static const std::array<TButton, kButtonCount> buttons{{
        {kRead, 7546},
        {kWriteNewMessage, 7547},
        {kReply, 7548},
        {kReplyAll, 7549},
        {kForward, 7550},
        {kCheckMail, 7555},
        {kDelete, 7551},
        {kJunk, 7552},
        {kEditAddressBook, 7561},
        {kPrint, 7554},
        {kEditFilters, 7556},
        {kFind, 7557},
    }};
    return buttons;
}

// The options are read first because the images, the layout and the visibility depend on them. The
// buttons must exist before ReloadImages and Relayout, which look them up by command and skip
// those they cannot find.
CMailboxToolBar::CMailboxToolBar(CBaseMDIChildWnd* frame)
    : QObject(frame), m_frame(frame), m_updateTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("MailboxToolBar"));
    const CProfileReg reg(CProfileReg::GetDefaultProfileName());
    // A profile without these values gets labels on, the toolbar shown and large buttons.
    m_labels = reg.GetProfileInt(kSection, kLabelsKey, 1) != 0;
    m_shown = reg.GetProfileInt(kSection, kShownKey, 1) != 0;
    m_small = reg.GetProfileInt(kSection, kSmallKey, 0) != 0;

    m_bar = frame->CreateFrameToolBar(CStringTable::Load(kMailBoxTitle));
    // A band with a gripper at the top of the window, and only there.
    m_bar->setMovable(true);
    m_bar->setFloatable(false);
    m_bar->setAllowedAreas(Qt::TopToolBarArea);
    // Its own context menu shows and hides it; the toolkit's toggle would bypass the kept option.
    m_bar->toggleViewAction()->setVisible(false);
    // The icons start empty; ReloadImages fills them in for the chosen size.
    for (const TButton& b : Buttons())
        m_bar->AddButton(b.command, QIcon(), b.label);
    m_bar->installEventFilter(this);
    ReloadImages();
    Relayout();
    m_bar->setVisible(m_shown);

    BuildMenu();
    AddRoutedEntries();
    frame->menuBar()->installEventFilter(this);

    m_updateTimer->setInterval(kUpdateIntervalMs);
    // A hidden window skips the work; the timer keeps running, so the states catch up within one
    // interval of its being shown again.
    connect(m_updateTimer, &QTimer::timeout, this, [this] {
        if (m_frame->isVisible())
            UpdateActions();
    });
    m_updateTimer->start();
    // Sets the first states now rather than after the first 250 ms.
    UpdateActions();
}

CMailboxToolBar::~CMailboxToolBar() = default;

// ---- Menu and routed entries -------------------------------------------------------------------

QAction* CMailboxToolBar::AddMenuEntry(QMenu* menu, const char* text, std::uint32_t id,
                                       const QKeySequence& keys)
{
    // The toolkit shows text after a tab in the shortcut column without binding any key, which is
    // how the Enter and Del hints are drawn.
    QAction* a = menu->addAction(QString::fromUtf8(text));
    // UpdateActions reads the id back from here, so an entry without it would be asked about as
    // command 0.
    a->setData(id);
    a->setStatusTip(CVToolBar::CommandStringPart(id, 0));
    if (!keys.isEmpty()) {
        // Live while the focus is anywhere in this window, and only there: a read or write window
        // beside it gives the same keys its own meaning.
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The shortcut's range is counted from the widgets the action belongs to. Adding it to the
        // frame makes that range the frame and its children.
        m_frame->addAction(a);
    }
    connect(a, &QAction::triggered, this, [this, id] { Run(id); });
    m_entries.push_back(a);
    return a;
}

void CMailboxToolBar::BuildMenu()
{
    m_menu = m_frame->menuBar()->addMenu(QStringLiteral("&MailBox"));
    // The name and the property carry the menu's id, so it can be found without relying on its
    // caption.
    m_menu->setObjectName(QStringLiteral("menu%1").arg(kMailboxMenu));
    m_menu->setProperty("menuId", kMailboxMenu);
    AddMenuEntry(m_menu, "&Write New Message", kWriteNewMessage, QKeySequence(Qt::CTRL | Qt::Key_N));
    // Read and Delete are the list's own Enter and Del keys, shown beside the entries rather than
    // made shortcuts that would take the keys from the tree and the preview.
    AddMenuEntry(m_menu, "&Read\tEnter", kRead);
    m_menu->addSeparator();
    AddMenuEntry(m_menu, "R&eply", kReply, QKeySequence(Qt::CTRL | Qt::Key_R));
    AddMenuEntry(m_menu, "Reply to &All", kReplyAll, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    AddMenuEntry(m_menu, "&Forward", kForward, QKeySequence(Qt::CTRL | Qt::Key_L));
    AddMenuEntry(m_menu, "&Delete\tDel", kDelete);
    AddMenuEntry(m_menu, "&Junk", kJunk, QKeySequence(Qt::CTRL | Qt::Key_J));
    m_menu->addSeparator();
    AddMenuEntry(m_menu, "&View Message Source...", kViewSource);
    m_menu->addSeparator();
    QMenu* folder = m_menu->addMenu(QStringLiteral("Fo&lder"));
    AddMenuEntry(folder, "&New Folder...", kNewFolder);
    AddMenuEntry(folder, "&Move Folder...", kMoveFolder);
    AddMenuEntry(folder, "&Delete Folder...", kDeleteFolder);
    m_menu->addSeparator();
    AddMenuEntry(m_menu, "Ed&it Address Book...", kEditAddressBook,
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
    AddMenuEntry(m_menu, "Edit &Blocked Senders...", kEditBlockedSenders);
    AddMenuEntry(m_menu, "Edi&t Filters...", kEditFilters, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    m_menu->addSeparator();
    AddMenuEntry(m_menu, "&Check Mail", kCheckMail, QKeySequence(Qt::CTRL | Qt::Key_M));
    AddMenuEntry(m_menu, "Se&nd Outgoing Messages", kSendOutgoing);
    AddMenuEntry(m_menu, "Receive New &Messages", kReceiveNew);
    m_menu->addSeparator();
    AddMenuEntry(m_menu, "C&ompact Folders", kCompactFolders);
    // Refreshing at this moment keeps an opening menu from showing states up to one timer interval
    // old. The submenu below gets the same treatment, as it can open some time after its parent.
    connect(m_menu, &QMenu::aboutToShow, this, &CMailboxToolBar::UpdateActions);
    connect(folder, &QMenu::aboutToShow, this, &CMailboxToolBar::UpdateActions);
}

// These actions belong to the frame but to no menu. Their data and their place in m_entries give
// them the same enabling as the menu entries, and the object name makes each one findable by id.
// Only Print is given a key here.
void CMailboxToolBar::AddRoutedEntries()
{
    for (std::uint32_t id : kRoutedIds) {
        // Part 1 of the command's string becomes the action's text and part 0 its status prompt.
        auto* a = new QAction(CVToolBar::CommandStringPart(id, 1), m_frame);
        a->setData(id);
        a->setStatusTip(CVToolBar::CommandStringPart(id, 0));
        a->setObjectName(QStringLiteral("routed%1").arg(id));
        if (id == kPrint) {
            a->setShortcut(QKeySequence::Print);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        connect(a, &QAction::triggered, this, [this, id] { Run(id); });
        m_frame->addAction(a);
        m_entries.push_back(a);
    }
}

// The refresh follows the command so that it sees the state the command left, for example after a
// delete has changed the selection.
void CMailboxToolBar::Run(std::uint32_t id)
{
    m_frame->OnCommand(id);
    m_frame->UpdateCommandUI();
}

void CMailboxToolBar::UpdateActions()
{
    for (const QPointer<QAction>& a : m_entries) {
        // The list holds guarded pointers, so an action deleted elsewhere reads as null and is
        // passed over.
        if (!a)
            continue;
        // A new object for each id keeps one command's answer from leaking into the next. Only the
        // enabled state is taken over; a check mark set by the frame has no effect here.
        CCmdUI ui(a->data().toUInt());
        m_frame->OnUpdateCmdUI(ui);
        a->setEnabled(ui.m_enabled);
    }
}

// ---- Options -----------------------------------------------------------------------------------

bool CMailboxToolBar::OnCommand(std::uint32_t id)
{
    // True means the id is one of the four toolbar options, even if nothing changed; false leaves
    // the command to the caller.
    switch (id) {
    case kToolbarLabels:
        // Labels change the button size but not the pictures, so the images are not reloaded.
        m_labels = !m_labels;
        Relayout();
        break;
    case kToolbarSmall:
        // Small and large act as a pair: choosing the size already in use counts as handled but
        // neither rebuilds nor saves.
        if (m_small)
            return true;
        m_small = true;
        ReloadImages();
        Relayout();
        break;
    case kToolbarLarge:
        if (!m_small)
            return true;
        m_small = false;
        ReloadImages();
        Relayout();
        break;
    case kToolbarShow:
        m_shown = !m_shown;
        m_bar->setVisible(m_shown);
        break;
    default:
        return false;
    }
    // Reached only when an option really changed.
    Save();
    return true;
}

void CMailboxToolBar::Save() const
{
    // The profile is looked up at each save, and the three values are written together whichever
    // one changed.
    CProfileReg reg(CProfileReg::GetDefaultProfileName());
    reg.WriteProfileInt(kSection, kLabelsKey, m_labels ? 1 : 0);
    reg.WriteProfileInt(kSection, kShownKey, m_shown ? 1 : 0);
    reg.WriteProfileInt(kSection, kSmallKey, m_small ? 1 : 0);
}

void CMailboxToolBar::ReloadImages()
{
    // The three strips are, in order, the normal, active and disabled pictures; the modes array
    // below must keep the same order.
    const std::array<std::uint32_t, 3>& ids = m_small ? kSmallStrips : kLargeStrips;
    const QSize cell = m_small ? kSmallButton : kLargeButton;
    std::array<QPixmap, 3> strips;
    for (std::size_t s = 0; s < strips.size(); ++s) {
        strips[s] = BitmapTable::Load(BitmapTable::ResolveId(ids[s]));
        // Magenta is the strips' transparent colour, should a strip carry it.
        if (!strips[s].isNull())
            strips[s].setMask(strips[s].createMaskFromColor(QColor(255, 0, 255)));
    }
    const QIcon::Mode modes[3] = {QIcon::Normal, QIcon::Active, QIcon::Disabled};
    for (int i = 0; i < kButtonCount; ++i) {
        QAction* a = m_bar->FindButton(Buttons()[static_cast<std::size_t>(i)].command);
        if (!a)
            continue;
        QIcon icon;
        // A strip that failed to load or is too short simply adds no picture for its mode. With a
        // cell 20 wide, button index 2 is cut from x = 40 and needs a strip at least 60 wide. The
        // width is compared in device-independent pixels, so a high-resolution strip is not taken
        // for a longer one.
        for (std::size_t s = 0; s < strips.size(); ++s)
            if (strips[s].deviceIndependentSize().width() >= (i + 1) * cell.width())
                icon.addPixmap(BitmapTable::Cell(strips[s], i * cell.width(), 0, cell.width(), cell.height()),
                               modes[s]);
        a->setIcon(icon);
    }
    m_bar->setIconSize(cell);
}

// Works in two passes: first the bar is put into the labelled, large-image form to measure it,
// whatever the options say, then the chosen form is applied. The labelled size thus does not
// depend on which option was active before.
void CMailboxToolBar::Relayout()
{
    std::vector<QToolButton*> buttons;
    for (const TButton& b : Buttons())
        if (QAction* a = m_bar->FindButton(b.command))
            if (auto* button = qobject_cast<QToolButton*>(m_bar->widgetForAction(a)))
                buttons.push_back(button);

    // The labelled size is what the buttons need with their labels under the large images; the
    // small labelled one keeps that width and loses the difference between the two image heights.
    m_bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_bar->setIconSize(kLargeButton);
    // Starting from the image size sets a lower bound, and expandedTo keeps the larger width and
    // height separately: hints of 60 by 50 and 72 by 48 give 72 by 50, if the image is no larger.
    QSize labelled = kLargeButton;
    for (QToolButton* button : buttons) {
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The size hint is the button's natural size; a fixed size set by an earlier run does not
        // distort it.
        labelled = labelled.expandedTo(button->sizeHint());
    }
    // If the large images were 40 high and the small ones 20, a labelled size of 72 by 62 would
    // become 72 by 42 for small buttons. Without labels the image cell is the whole button.
    if (m_labels)
        m_buttonSize =
            m_small ? labelled - QSize(0, kLargeButton.height() - kSmallButton.height()) : labelled;
    else
        m_buttonSize = m_small ? kSmallButton : kLargeButton;

    // Undoes the measuring form; leaving this out would keep labels and large icons on regardless
    // of the options.
    m_bar->setToolButtonStyle(m_labels ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    m_bar->setIconSize(m_small ? kSmallButton : kLargeButton);
    for (QToolButton* button : buttons) {
        button->setToolButtonStyle(m_bar->toolButtonStyle());
        // One size for the whole row, so the widest label decides the width of each button.
        button->setFixedSize(m_buttonSize);
    }
    const QMargins margins = m_bar->contentsMargins();
    // The margins are added because the buttons' height alone would leave the band too low to hold
    // them.
    m_bar->setMinimumHeight(m_buttonSize.height() + margins.top() + margins.bottom());
}

// ---- Context menu ------------------------------------------------------------------------------

std::unique_ptr<QMenu> CMailboxToolBar::CreateContextMenu()
{
    // The menu is built afresh for each use, so its check marks come from the current options and
    // need no updating afterwards. The caller receives ownership.
    std::unique_ptr<QMenu> menu = PopupMenu::Make();
    auto add = [&](std::uint32_t id, std::uint32_t textId, bool checked) {
        QAction* a = menu->addAction(CStringTable::Load(textId));
        a->setData(id);
        a->setStatusTip(CVToolBar::CommandStringPart(id, 0));
        a->setCheckable(true);
        a->setChecked(checked);
        connect(a, &QAction::triggered, this, [this, id] { Run(id); });
    };
    // While the toolbar is hidden, labels and sizes have nothing to act on, so only the entry that
    // brings it back is offered.
    if (m_shown) {
        add(kToolbarLabels, kShowLabelsText, m_labels);
        menu->addSeparator();
        // The two size entries are checked from the same flag, one negated, so exactly one carries
        // the mark.
        add(kToolbarSmall, kSmallButtonsText, m_small);
        add(kToolbarLarge, kLargeButtonsText, !m_small);
        menu->addSeparator();
    }
    add(kToolbarShow, kShowToolbarText, m_shown);
    return menu;
}

bool CMailboxToolBar::eventFilter(QObject* watched, QEvent* e)
{
    // Over the toolbar's band, or over the menu bar above it (the only place left to right-click
    // when the toolbar is hidden).
    if (e->type() == QEvent::ContextMenu && (watched == m_bar || watched == m_frame->menuBar())) {
        auto* ce = static_cast<QContextMenuEvent*>(e);
        PopupMenu::Exec(CreateContextMenu(), ce->globalPos(), this);
        // Consuming the event keeps the toolkit from opening its own toolbar menu as well.
        return true;
    }
    return QObject::eventFilter(watched, e);
}
