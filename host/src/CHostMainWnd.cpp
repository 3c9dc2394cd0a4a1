/*
 * Builds the main window's menus and sends each command to one of three places: the host's own
 * handlers, the active MDI child, or the component through its table of functions. BuildMenus has
 * to run before AddComponentUI, because the component adds its entries to a menu bar that is
 * already filled. The state of an entry is asked for again when a menu opens and after a command
 * that may change it; the standard File and Edit entries also follow a timer and the active
 * subwindow. The toolbar's look and the window's geometry are kept in the host's own ini file.
 */
#include "host/src/CHostMainWnd.h"

#include "config/SuitePaths.h"
#include "host/src/CConnectionController.h"
#include "host/src/CHostCmdUI.h"
#include "host/src/CHostToolBar.h"
#include "host/src/CMailSettingsDlg.h"
#include "host/src/CSignOn.h"
#include "host/src/CSwitchProfileDlg.h"
#include "host/src/HostStrings.h"
#include "host/src/MailDocApi.h"
#include "suite/CBaseMDIChildWnd.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"
#include "suite/VMessageBox.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

namespace {
QString str(std::uint32_t id)
{
    return CStringTable::Load(id);
}

// The host's own preferences (not the profile's: they hold while nobody is signed on).
QSettings hostSettings()
{
    // QSettings can be neither copied nor moved, so returning it by value works only while this
    // stays a single returned temporary.
    return QSettings(QString::fromStdString(SuitePaths::ConfigHome()) + QStringLiteral("/host.ini"),
                     QSettings::IniFormat);
}
} // namespace

CHostMainWnd::CHostMainWnd(const TMailDocApi* api, CConnectionController* connection, CSignOn* signOn,
                           QWidget* parent)
    : CCustomDrawnMDIFrameWnd(parent), m_api(api), m_connection(connection), m_signOn(signOn),
      m_toolBar(new CHostToolBar(api, this)), m_state(new QLabel(this)),
      m_connectRequest(RegisterWindowMessage("HXConnectRequest")),
      m_showSandboxToolbar(RegisterWindowMessage("HXShowSandboxToolbar"))
{
    setObjectName(QStringLiteral("HostMainWnd"));
    resize(1000, 700);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    statusBar()->addPermanentWidget(m_state);
    m_state->setObjectName(QStringLiteral("connectionState"));

    // The toolbar gets its saved look here, before BuildMenus reads it back for the View menu's
    // check marks. Without a settings file the buttons come up large, labelled and visible, and
    // the empty geometry is refused, which leaves the 1000 by 700 size.
    const QSettings s = hostSettings();
    restoreGeometry(s.value(QStringLiteral("Window/Geometry")).toByteArray());
    m_toolBar->SetLargeButtons(s.value(QStringLiteral("Toolbar/Large"), true).toBool());
    m_toolBar->SetLabelsShown(s.value(QStringLiteral("Toolbar/Labels"), true).toBool());
    m_toolBar->setVisible(s.value(QStringLiteral("Toolbar/Visible"), true).toBool());

    connect(m_connection, &CConnectionController::stateChanged, this, &CHostMainWnd::ShowConnectionState);
    // The signal reports later changes only, so the first state is put in the label by hand.
    ShowConnectionState();
    RefreshTitle();
}

CHostMainWnd::~CHostMainWnd() = default;

// A null parent puts the menu on the menu bar. The object name is made from the string id, so id
// 120 gives "menu120" and Menu() finds it whatever language the title is in.
QMenu* CHostMainWnd::AddMenu(QMenu* parent, std::uint32_t titleId)
{
    QMenu* menu = parent ? parent->addMenu(str(titleId)) : menuBar()->addMenu(str(titleId));
    menu->setObjectName(QStringLiteral("menu%1").arg(titleId));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // UpdateMenu skips the standard entries, so they need their own refresh before the menu
        // shows.
        UpdateStandardEntries();
        UpdateMenu(menu);
    });
    return menu;
}

// The id kept as the action's data is what UpdateMenu, StandardEntry and CHostCmdUI::Update read
// back later. Connecting the action is left to the caller.
QAction* CHostMainWnd::AddCommand(QMenu* menu, std::uint32_t textId, std::uint32_t commandId)
{
    QAction* a = menu->addAction(str(textId));
    a->setData(commandId);
    return a;
}

// The search goes down through submenus as well as the top-level menus. It gives null when no menu
// was added under that id.
QMenu* CHostMainWnd::Menu(std::uint32_t titleId) const
{
    return menuBar()->findChild<QMenu*>(QStringLiteral("menu%1").arg(titleId));
}

void CHostMainWnd::BuildMenus()
{
    menuBar()->clear();

    m_standard.clear();
    QMenu* file = AddMenu(nullptr, HostStr::FileMenu);
    AddMenu(file, HostStr::NewMenu);
    file->addSeparator();
    AddStandardEntry(file, HostStr::SaveAs, HostCmd::FileSaveAs, QKeySequence::SaveAs);
    file->addSeparator();
    m_workOffline = AddCommand(file, HostStr::WorkOffline, HostCmd::WorkOffline);
    m_workOffline->setCheckable(true);
    // Connected to triggered, not toggled: setChecked() from ShowConnectionState or UpdateMenu
    // must not come back here as if the user had clicked.
    connect(m_workOffline, &QAction::triggered, this, &CHostMainWnd::ToggleWorkOffline);
    file->addSeparator();
    m_signOff = AddCommand(file, HostStr::SignOff, HostCmd::SignOff);
    connect(m_signOff, &QAction::triggered, this, &CHostMainWnd::SignOff);
    connect(AddCommand(file, HostStr::SwitchProfile, HostCmd::SwitchProfile), &QAction::triggered, this,
            &CHostMainWnd::SwitchProfile);
    file->addSeparator();
    QAction* exit = file->addAction(str(HostStr::Exit));
    exit->setShortcut(QKeySequence::Quit);
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = AddMenu(nullptr, HostStr::EditMenu);
    AddStandardEntry(edit, HostStr::Cut, HostCmd::EditCut, QKeySequence::Cut);
    AddStandardEntry(edit, HostStr::Copy, HostCmd::EditCopy, QKeySequence::Copy);
    AddStandardEntry(edit, HostStr::Paste, HostCmd::EditPaste, QKeySequence::Paste);
    edit->addSeparator();
    AddStandardEntry(edit, HostStr::SelectAll, HostCmd::EditSelectAll, QKeySequence::SelectAll);
    edit->addSeparator();
    m_find = AddCommand(edit, HostStr::Find, HostCmd::EditFind);
    m_find->setShortcut(QKeySequence::Find);
    connect(m_find, &QAction::triggered, this, [this] { RouteToActiveChild(HostCmd::EditFind); });

    QMenu* view = AddMenu(nullptr, HostStr::ViewMenu);
    m_showToolbar = view->addAction(str(HostStr::ShowToolbar));
    m_showToolbar->setCheckable(true);
    // Asks isHidden() because the menus may be built before the window is shown, when isVisible()
    // is still false for a toolbar that is meant to appear. The check mark is set before the
    // connection is made, so building the menu saves nothing.
    m_showToolbar->setChecked(!m_toolBar->isHidden());
    connect(m_showToolbar, &QAction::toggled, this, [this](bool on) {
        m_toolBar->setVisible(on);
        SaveToolbarSettings();
    });
    m_showLabels = view->addAction(str(HostStr::ShowLabels));
    m_showLabels->setCheckable(true);
    m_showLabels->setChecked(m_toolBar->LabelsShown());
    connect(m_showLabels, &QAction::toggled, this, [this](bool on) {
        m_toolBar->SetLabelsShown(on);
        SaveToolbarSettings();
    });
    view->addSeparator();
    auto* sizes = new QActionGroup(view);
    m_small = sizes->addAction(str(HostStr::SmallButtons));
    m_large = sizes->addAction(str(HostStr::LargeButtons));
    for (QAction* a : {m_small, m_large}) {
        a->setCheckable(true);
        view->addAction(a);
    }
    (m_toolBar->LargeButtons() ? m_large : m_small)->setChecked(true);
    // The group is exclusive, so picking small buttons unchecks the large entry. This one handler
    // therefore covers both choices: it gets false for small and true for large.
    connect(m_large, &QAction::toggled, this, [this](bool large) {
        m_toolBar->SetLargeButtons(large);
        SaveToolbarSettings();
    });

    QMenu* tools = AddMenu(nullptr, HostStr::ToolsMenu);
    m_settings = AddCommand(tools, HostStr::MailSettings, HostCmd::MailSettings);
    connect(m_settings, &QAction::triggered, this, &CHostMainWnd::MailSettings);
    connect(AddCommand(tools, HostStr::MakeDefaultMail, HostCmd::MakeDefaultMail), &QAction::triggered, this,
            [this] {
                // Null: the component registers the running program.
                if (m_api->SetDefaultMail)
                    m_api->SetDefaultMail(nullptr);
            });
    tools->addSeparator();

    QMenu* window = AddMenu(nullptr, HostStr::WindowMenu);
    connect(window->addAction(str(HostStr::Cascade)), &QAction::triggered, GetMdiArea(),
            &QMdiArea::cascadeSubWindows);
    connect(window->addAction(str(HostStr::Tile)), &QAction::triggered, GetMdiArea(),
            &QMdiArea::tileSubWindows);
    connect(window->addAction(str(HostStr::CloseAll)), &QAction::triggered, GetMdiArea(),
            &QMdiArea::closeAllSubWindows);
    // The open windows, numbered and the active one checked, so one left behind another is found.
    const int fixedEntries = int(window->actions().size());
    // Rebuilds the list at each opening. The three fixed entries keep indexes 0 to 2; with two
    // windows open, index 3 is the separator and 4 and 5 are the windows. Everything from index 3
    // on is dropped next time, so a lasting entry must be added before fixedEntries is counted.
    connect(window, &QMenu::aboutToShow, this, [this, window, fixedEntries] {
        const QList<QAction*> entries = window->actions();
        for (qsizetype i = fixedEntries; i < entries.size(); ++i) {
            // removeAction() only detaches the entry, which stays a child of the menu. Without the
            // deletion old entries would pile up with each opening.
            window->removeAction(entries[i]);
            entries[i]->deleteLater();
        }
        const QList<QMdiSubWindow*> windows = GetMdiArea()->subWindowList();
        if (windows.isEmpty())
            return;
        window->addSeparator();
        int n = 0;
        for (QMdiSubWindow* sub : windows) {
            ++n;
            QString title = sub->windowTitle();
            // A single ampersand would be taken as a shortcut mark. A second window titled "Q&A"
            // becomes "&2 Q&&A" and shows as "2 Q&A" with 2 as its key.
            title.replace('&', QLatin1String("&&"));
            // Only 1 to 9 get a key, since "&10" would claim the 1 again. The title is filled in
            // last, so a "%1" inside it is left as it is.
            QAction* a = window->addAction(n <= 9 ? QStringLiteral("&%1 %2").arg(n).arg(title)
                                                  : QStringLiteral("%1 %2").arg(n).arg(title));
            a->setCheckable(true);
            a->setChecked(sub == GetMdiArea()->activeSubWindow());
            // An entry stays in the menu after its window closes, until the next opening, so it
            // holds a guarded pointer.
            connect(a, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
                if (!sub)
                    return;
                // Activating a minimized subwindow does not restore it, so that is done first.
                if (sub->isMinimized())
                    sub->showNormal();
                GetMdiArea()->setActiveSubWindow(sub);
            });
        }
    });

    QMenu* help = AddMenu(nullptr, HostStr::HelpMenu);
    connect(help->addAction(str(HostStr::About)), &QAction::triggered, this, [this] {
        VMessageBox(this, str(HostStr::AboutText), str(HostStr::Caption), MB_OK | MB_ICONINFORMATION);
    });
    UpdateCommandUI();
}

// A component without ModifyStaticMenu simply adds no menu entries. The update at the end comes
// after both additions, so new entries and buttons have their state before they are first used.
void CHostMainWnd::AddComponentUI()
{
    if (m_api->ModifyStaticMenu)
        m_api->ModifyStaticMenu(menuBar());
    m_toolBar->Build();
    UpdateCommandUI();
}

QAction* CHostMainWnd::AddStandardEntry(QMenu* menu, std::uint32_t textId, std::uint32_t commandId,
                                        QKeySequence::StandardKey key)
{
    QAction* a = AddCommand(menu, textId, commandId);
    a->setShortcut(key);
    // A text field with the focus takes its own editing keys first; the entry serves the rest.
    a->setShortcutContext(Qt::WindowShortcut);
    // Stays off until an update finds a document window that allows the command.
    a->setEnabled(false);
    connect(a, &QAction::triggered, this, [this, commandId] { RunStandardEntry(commandId); });
    m_standard.append(a);
    // The first standard entry sets up the timer and the subwindow connection for the whole list;
    // later entries, or another call of BuildMenus, do not add a second set.
    if (!m_standardTimer) {
        // Like the framework's idle-time update: the shortcuts follow the document's state too,
        // not only an opened menu.
        m_standardTimer = new QTimer(this);
        m_standardTimer->setInterval(200);
        connect(m_standardTimer, &QTimer::timeout, this, &CHostMainWnd::UpdateStandardEntries);
        m_standardTimer->start();
        connect(GetMdiArea(), &QMdiArea::subWindowActivated, this, &CHostMainWnd::UpdateStandardEntries);
    }
    return a;
}

QAction* CHostMainWnd::StandardEntry(std::uint32_t commandId) const
{
    for (QAction* a : m_standard)
        if (a->data().toUInt() == commandId)
            return a;
    return nullptr;
}

// Null when no subwindow is active and also when the active one holds some other kind of widget.
// Callers must allow for both.
CBaseMDIChildWnd* CHostMainWnd::ActiveDocumentWindow() const
{
    QMdiSubWindow* sub = GetMdiArea()->activeSubWindow();
    return sub ? qobject_cast<CBaseMDIChildWnd*>(sub->widget()) : nullptr;
}

// CHostCmdUI writes through to the action, so the child's answer takes effect as it is given and
// nothing has to be copied afterwards. With no document window the entries all end up disabled.
void CHostMainWnd::UpdateStandardEntries()
{
    CBaseMDIChildWnd* child = ActiveDocumentWindow();
    for (QAction* a : std::as_const(m_standard)) {
        CHostCmdUI ui(a, a->data().toUInt());
        // A window that does not answer for the command leaves it off.
        ui.Enable(false);
        if (child)
            child->OnUpdateCmdUI(ui);
    }
}

void CHostMainWnd::RunStandardEntry(std::uint32_t commandId)
{
    CBaseMDIChildWnd* child = ActiveDocumentWindow();
    if (!child)
        return;
    // The state may have changed since the entry was last updated: the window's rules decide now.
    CCmdUI ui(commandId);
    // This object is tied to no action, so the check leaves the menu entry alone. Starting from
    // false means a window that does not answer refuses the command.
    ui.Enable(false);
    child->OnUpdateCmdUI(ui);
    if (!ui.m_enabled)
        return;
    child->OnCommand(commandId);
    // The command may have changed what is possible next, as Cut does to the selection, so the
    // entries are refreshed now and not at the next tick of the timer.
    child->UpdateCommandUI();
    UpdateStandardEntries();
}

// Settles the host's own entries from host state and leaves the standard ones to
// UpdateStandardEntries; the component is asked about the rest. Entries without an id, such as
// Exit, also reach that last branch, where CHostCmdUI::Update turns them away. Submenus are not
// entered: each menu needs its own call.
void CHostMainWnd::UpdateMenu(QMenu* menu)
{
    const bool signedOn = !CProfileReg::GetDefaultProfileName().isEmpty();
    for (QAction* a : menu->actions()) {
        const uint id = a->data().toUInt();
        if (id == HostCmd::SignOff || id == HostCmd::MailSettings)
            a->setEnabled(signedOn);
        else if (id == HostCmd::WorkOffline)
            a->setChecked(m_connection->IsWorkingOffline());
        else if (id == HostCmd::EditFind)
            a->setEnabled(ActiveChildAction(id) != nullptr);
        else if (m_standard.contains(a))
            continue;
        else
            CHostCmdUI::Update(*m_api, a);
    }
}

void CHostMainWnd::UpdateCommandUI()
{
    // The search is recursive, so submenus are updated along with the top-level menus.
    for (QMenu* m : menuBar()->findChildren<QMenu*>())
        UpdateMenu(m);
    UpdateStandardEntries();
    m_toolBar->UpdateCommandUI();
}

// Looks through the active window's widget for an action whose data is the command id. A disabled
// one counts as no answer, which is how UpdateMenu comes to gray Find.
QAction* CHostMainWnd::ActiveChildAction(std::uint32_t commandId) const
{
    QMdiSubWindow* sub = GetMdiArea()->activeSubWindow();
    if (!sub || !sub->widget())
        return nullptr;
    for (QAction* a : sub->widget()->findChildren<QAction*>())
        if (a->data().toUInt() == commandId && a->isEnabled())
            return a;
    return nullptr;
}

void CHostMainWnd::RouteToActiveChild(std::uint32_t commandId)
{
    // The framework sends such commands to the active document window; here that window's own
    // action for the command answers it.
    if (QAction* a = ActiveChildAction(commandId))
        a->trigger();
}

void CHostMainWnd::ToggleWorkOffline(bool offline)
{
    m_connection->SetWorkOffline(offline);
    // The mark is read back from the controller and not taken from the argument. If the controller
    // kept its old state, this undoes the tick that the click itself made.
    if (m_workOffline)
        m_workOffline->setChecked(m_connection->IsWorkingOffline());
    ShowConnectionState();
}

void CHostMainWnd::SignOff()
{
    if (!m_signOn->SignOff())
        return;
    AfterProfileChange(1);
}

void CHostMainWnd::SwitchProfile()
{
    CSwitchProfileDlg dlg(CSignOn::ExistingProfiles(), CProfileReg::GetDefaultProfileName(), this);
    if (!dlg.Run())
        return;
    // A negative result ends the command with the window untouched. Any other result refreshes the
    // window, and all but 1 may then bring a warning: 0, for instance, rebuilds the toolbar first
    // and then shows the text for 0, if there is one.
    const int result = m_signOn->SwitchTo(dlg.Name());
    if (result < 0)
        return;
    AfterProfileChange(result);
    if (result != 1) {
        const QString text = CSignOn::OpenResultText(result, dlg.Name());
        if (!text.isEmpty())
            VMessageBox(this, text, str(HostStr::Caption), MB_OK | MB_ICONWARNING);
    }
}

void CHostMainWnd::AfterProfileChange(int)
{
    RefreshTitle();
    // Which MailBox button shows depends on the new profile's Inbox.
    m_toolBar->Build();
    // Comes after the rebuild so that the new buttons get their state too.
    UpdateCommandUI();
}

void CHostMainWnd::MailSettings()
{
    const QString profile = CProfileReg::GetDefaultProfileName();
    // UpdateMenu grays the entry while nobody is signed on, but this method is public and can be
    // called without the menu, so it checks for itself.
    if (profile.isEmpty())
        return;
    CMailSettingsDlg dlg(profile, this);
    if (!dlg.Run())
        return;
    // 3 says the chosen mail program changed: the mail commands may now be grayed or back.
    if (m_api->NotifyCfgChange)
        m_api->NotifyCfgChange();
    UpdateCommandUI();
}

// An empty default profile name stands for nobody signed on, the same test that UpdateMenu and
// MailSettings use.
void CHostMainWnd::RefreshTitle()
{
    const QString profile = CProfileReg::GetDefaultProfileName();
    setWindowTitle(profile.isEmpty() ? str(HostStr::TitleSignedOff)
                                     : str(HostStr::TitleSignedOn).arg(profile));
}

void CHostMainWnd::ShowConnectionState()
{
    // Working offline is tested first, so it is what the label shows even if the controller also
    // reports a connection.
    const std::uint32_t id = m_connection->IsWorkingOffline() ? HostStr::StateOffline
                             : m_connection->IsConnected()    ? HostStr::StateConnected
                                                              : HostStr::StateNotConnected;
    m_state->setText(str(id));
    // Null during the constructor's call, which comes before BuildMenus creates the entry.
    if (m_workOffline)
        m_workOffline->setChecked(m_connection->IsWorkingOffline());
}

// Writes all three values whichever one changed. As in BuildMenus, isHidden() tells the user's
// choice apart from a toolbar that is out of sight only because the window is.
void CHostMainWnd::SaveToolbarSettings() const
{
    QSettings s = hostSettings();
    s.setValue(QStringLiteral("Toolbar/Large"), m_toolBar->LargeButtons());
    s.setValue(QStringLiteral("Toolbar/Labels"), m_toolBar->LabelsShown());
    s.setValue(QStringLiteral("Toolbar/Visible"), !m_toolBar->isHidden());
}

std::intptr_t CHostMainWnd::OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    // Registered message numbers are known only at run time, so they are compared with the stored
    // fields and cannot be switch cases.
    if (msg == m_connectRequest) {
        // The window sends this itself, so the pointer is alive now; the controller keeps it only
        // behind a guard from here on.
        if (wParam != 0)
            m_connection->HandleConnectRequest(reinterpret_cast<QObject*>(wParam));
        ShowConnectionState();
        return 0;
    }
    if (msg == m_showSandboxToolbar) {
        // wParam picks the button; an lParam of 0 hides it and any other value shows it.
        m_toolBar->SetButtonVisible(static_cast<std::uint32_t>(wParam), lParam != 0);
        return 0;
    }
    return CCustomDrawnMDIFrameWnd::OnWindowMessage(msg, wParam, lParam);
}

// The Exit entry comes through here too, as it calls close(). A component that refuses keeps the
// window open with nothing saved; one without CanExitApplication counts as agreeing.
void CHostMainWnd::closeEvent(QCloseEvent* e)
{
    if (m_api->CanExitApplication && !m_api->CanExitApplication()) {
        e->ignore();
        return;
    }
    hostSettings().setValue(QStringLiteral("Window/Geometry"), saveGeometry());
    e->accept();
}
