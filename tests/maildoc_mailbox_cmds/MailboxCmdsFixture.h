/*
 * Lets the mailbox commands run without real views or a real mail server. A test sets the public
 * fields of the panes and reads back their log, while the frame offers each command id to the
 * toolbar first and then to the commands. A connect request ends up in the main window, which
 * notes who asked and posts the next scripted state back to that requester, where the frame counts
 * it and passes it to the commands. For a receive, the stalled server has to exist first, because
 * its port goes into the profile before the component is started.
 */
#pragma once
// What the mailbox command tests share: panes that answer what a test sets and write down what
// they are asked to do, a frame that owns the commands and the toolbar and forwards to them as
// the mailbox window does, a host main window that answers connect requests as scripted, and a
// POP3 server that never greets (a receive against it runs until cancelled).

#include "TestHost.h"
#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/mailbox/CMailboxCommands.h"
#include "maildoc/mailbox/CMailboxToolBar.h"
#include "maildoc/mailbox/MailboxCommandPanes.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maileng/CMailCommunicator.h"
#include "suite/CBaseMDIChildWnd.h"
#include "suite/CBaseMDIFrameWnd.h"
#include "suite/CProfileReg.h"
#include "suite/WindowMessages.h"

#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <array>
#include <set>

class StandInPanes : public IMailboxCommandPanes
{
public:
    // The fields are independent and nothing keeps them in step. A test that sets `selected` also
    // has to set `inState` or the selected ids if the command under test asks for them.
    EPane active = EPane::None;
    FolderID previewed = INVALID_FOLDER_ID;
    FolderID listFolder = INVALID_FOLDER_ID;
    FolderID treeFolder = INVALID_FOLDER_ID;
    int rows = 0;
    int selected = 0;
    std::array<int, 4> inState{}; // selected rows by message state
    bool searchText = false;
    bool previewFocus = false;
    std::set<EEditOperation> previewCan;
    FolderID selectedFolder = INVALID_FOLDER_ID;
    MessageID selectedMessage = INVALID_MESSAGE_ID;
    QStringList log;

    EPane GetActivePane() const override { return active; }
    FolderID GetPreviewedFolderID() const override { return previewed; }
    FolderID GetListFolderID() const override { return listFolder; }
    int GetListRowCount() const override { return rows; }
    int GetSelectedCount() const override { return selected; }
    int GetSelectedCountInState(std::uint32_t state) const override
    {
        // A state beyond the four slots counts as having no selected rows.
        return state < inState.size() ? inState[state] : 0;
    }
    bool ListHasSearchText() const override { return searchText; }
    bool GetSelectedMessage(FolderID& folder, MessageID& message) const override
    {
        // Only a selection of exactly one row names a message. With none or several it returns
        // false and leaves both output values untouched.
        if (selected != 1)
            return false;
        folder = selectedFolder;
        message = selectedMessage;
        return true;
    }
    void RunListOperation(EListOperation op) override
    {
        // The operation's value is the index, so the names must stay in the order of the
        // enumerators.
        static const char* names[] = {"Open",   "Reply",    "ReplyAll",  "Forward",
                                      "Delete", "Junk",     "Print",     "ViewSource",
                                      "Find",   "FindNext", "SelectAll", "SelectNone"};
        log << QStringLiteral("list.%1").arg(QLatin1String(names[static_cast<int>(op)]));
    }
    void ShowFolderInList(FolderID folder) override
    {
        // Only writes the request down, as in "list.ShowFolder 7". `listFolder` keeps its value,
        // so a test that needs the list to follow must set it.
        log << QStringLiteral("list.ShowFolder %1").arg(folder);
    }
    FolderID GetTreeFolderID() const override { return treeFolder; }
    void RunTreeOperation(ETreeOperation op) override
    {
        static const char* names[] = {"CreateFolder", "MoveFolder", "DeleteFolder"};
        log << QStringLiteral("tree.%1").arg(QLatin1String(names[static_cast<int>(op)]));
    }
    bool PreviewHasFocus() const override { return previewFocus; }
    // An operation is refused unless the test has put it into the set.
    bool PreviewCan(EEditOperation op) const override { return previewCan.count(op) != 0; }
    void RunPreviewOperation(EEditOperation op) override
    {
        static const char* names[] = {"Cut", "Copy", "Paste", "SelectAll"};
        // The prefix keeps this apart from the list's operation of the same name:
        // "preview.SelectAll" against "list.SelectAll".
        log << QStringLiteral("preview.%1").arg(QLatin1String(names[static_cast<int>(op)]));
    }
};

// Wired as the mailbox frame wires its commands and toolbar.
class CommandFrame : public CBaseMDIChildWnd
{
public:
    explicit CommandFrame(IMailboxCommandPanes* panes) : CBaseMDIChildWnd(nullptr)
    {
        setWindowTitle(QStringLiteral("MailBox"));
        resize(800, 500);
        m_commands = new CMailboxCommands(this, panes);
        m_toolBar = new CMailboxToolBar(this);
    }
    CMailboxCommands* Commands() const { return m_commands; }
    CMailboxToolBar* ToolBar() const { return m_toolBar; }

    bool OnCommand(std::uint32_t id) override
    {
        // Noted before anyone handles it, so the list also holds ids that both the toolbar and the
        // commands turn down.
        commands << id;
        // The toolbar goes first, and the commands see only the ids it did not handle.
        return m_toolBar->OnCommand(id) || m_commands->OnCommand(id);
    }
    void OnUpdateCmdUI(CCmdUI& ui) override { m_commands->OnUpdateCmdUI(ui); }
    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        // Counted before the commands see the message, so the number does not depend on whether
        // they consume it.
        if (msg == WM_HX_CONNECT_STATUS())
            ++connectStatusSeen;
        std::intptr_t result = 0;
        // `result` is the answer only when the commands report the message as handled. Everything
        // else goes on to the base class.
        if (m_commands->OnWindowMessage(msg, wParam, lParam, result))
            return result;
        return CBaseMDIChildWnd::OnWindowMessage(msg, wParam, lParam);
    }

    QList<std::uint32_t> commands;
    int connectStatusSeen = 0;

private:
    CMailboxCommands* m_commands;
    CMailboxToolBar* m_toolBar;
};

// The host's main window: an Edit menu with Find and one entry after it, and connect requests
// answered with the scripted states (posted, as the host does, after the request returned).
class AnsweringMainWnd : public CBaseMDIFrameWnd
{
public:
    AnsweringMainWnd()
    {
        resize(1000, 700);
        QMenu* edit = menuBar()->addMenu(CStringTable::Load(53046));
        // The command id travels in the action's data, as an unsigned value.
        edit->addAction(QStringLiteral("&Find..."))->setData(57636u);
        edit->addAction(QStringLiteral("Select &Everything"))->setData(53999u);
    }
    // With no menu in the bar, value(0) gives null.
    QMenu* EditMenu() const { return menuBar()->findChildren<QMenu*>().value(0); }

    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        if (msg == WM_HX_CONNECT_REQUEST()) {
            // The request carries the asking object's address in wParam. It is noted even when no
            // answer is scripted.
            requesters << reinterpret_cast<QObject*>(wParam);
            // Each request uses up one answer, in the order the test listed them. Once the list is
            // empty the requester hears nothing more.
            if (!answers.isEmpty())
                PostWindowMessage(reinterpret_cast<QObject*>(wParam), WM_HX_CONNECT_STATUS(),
                                  static_cast<std::uintptr_t>(answers.takeFirst()), 0);
            return 0;
        }
        return CBaseMDIFrameWnd::OnWindowMessage(msg, wParam, lParam);
    }

    QList<int> answers;
    QList<QObject*> requesters;
};

class StalledServer
{
public:
    StalledServer()
    {
        // Port 0 lets the system choose a free port, so Port() has to be asked for the real
        // number.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // Takes every waiting connection and keeps it open without writing a byte, so a client
            // goes on waiting for the greeting. The sockets belong to the server and are deleted
            // with it.
            while (QTcpSocket* s = m_server.nextPendingConnection())
                m_held.push_back(s);
        });
    }
    int Port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QList<QTcpSocket*> m_held;
};

// A fresh profile with one incoming and one outgoing server at the stalled server's port.
inline bool StartComponentWithServers(const QString& profile, int port)
{
    CMail mail;
    mail.Load(profile.toStdString());
    mail.SetCheckDefaultMailClient(false);
    mail.SetOfferAccountSetup(false);
    mail.SetName("me@example.org");
    CMailServer pop;
    pop.SetAccountName("stalled");
    pop.SetIncomingServer("127.0.0.1");
    pop.SetPortNumber(port);
    pop.SetSecurity(SEC_NONE);
    pop.SetUserName("me");
    // Replaces the whole list of incoming servers, leaving this account as the only one.
    mail.SetServers({pop});
    CMailServer smtp(ROLE_OUTGOING_SMTP);
    smtp.SetIncomingServer("127.0.0.1");
    smtp.SetPortNumber(port);
    smtp.SetSecurity(SEC_NONE);
    mail.SetOutgoingServer(smtp);
    // The settings must be on disk before the component starts, and a failed save stops here with
    // the default profile unchanged.
    if (!mail.Save(profile.toStdString()))
        return false;
    // InitializeDocComponent takes no profile argument, so the default name has to be set before
    // the call.
    CProfileReg::SetDefaultProfileName(profile);
    // Any result but 1 counts as failure, and then the document template is not loaded.
    if (MailDocComponent::InitializeDocComponent() != 1)
        return false;
    MailDocComponent::LoadDocTemplate();
    return true;
}
