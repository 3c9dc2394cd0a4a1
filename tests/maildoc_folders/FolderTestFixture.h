#pragma once
// What the folder tests share: a component started on a real store, a window that records the
// component messages it receives, folder helpers, and a driver for modal popups and dialogs
// (which run their own event loops, so the test acts from a timer while they are open).

#include "ComponentStart.h"
#include "ModalTestHelpers.h"
#include "TestHost.h"
#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/folders/CMailFolderTreeCtrl.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageMgr.h"
#include "suite/CProfileReg.h"
#include "suite/DialogScript.h"
#include "suite/VMessageBox.h"
#include "suite/WindowMessages.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace FolderTest {

using ModalTest::AskedTexts;
using ModalTest::WhenModalOpens;

inline bool StartComponent(const std::string& profile)
{
    return StartComponentOnProfile(profile) && GetMailFolderTree() &&
           GetMailFolderTree()->GetRootFolderID() != INVALID_FOLDER_ID;
}

inline void StopComponent()
{
    MailDocComponent::ShutdownDocComponent();
    MessageBoxScript::Clear();
    MessageBoxScript::ClearAsked();
    DialogScript::Clear();
}

inline FolderID MakeFolder(FolderID parent, const std::string& name)
{
    const TFolderInfo* info = nullptr;
    return GetMailFolderTree()->CreateNewFolder(parent, name, &info) && info ? info->id : INVALID_FOLDER_ID;
}

inline MessageID AddMessage(FolderID folder, bool unread = true)
{
    MessageID id = INVALID_MESSAGE_ID;
    if (!GetMessageMgr()->AddRawMessageToFolder("From: a@example.org\r\nSubject: hi\r\n\r\nbody\r\n", folder,
                                                id, NULL_MAIL_DATE, unread))
        return INVALID_MESSAGE_ID; // the caller's checks of the id fail then
    return id;
}

inline QStringList ChildNames(const QTreeWidgetItem* item)
{
    QStringList names;
    for (int i = 0; item && i < item->childCount(); ++i)
        names << item->child(i)->text(0);
    return names;
}

// A notify window: keeps every window message that reaches it.
class CRecorder : public QWidget, public IMessageReceiver
{
public:
    struct Msg
    {
        std::uint32_t msg;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    std::vector<Msg> log;

    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        log.push_back({msg, wParam, lParam});
        return 0;
    }
    int Count(std::uint32_t msg) const
    {
        int n = 0;
        for (const Msg& m : log)
            n += m.msg == msg;
        return n;
    }
    // lParam of every message of this number, in order.
    std::vector<std::intptr_t> Params(std::uint32_t msg) const
    {
        std::vector<std::intptr_t> v;
        for (const Msg& m : log)
            if (m.msg == msg)
                v.push_back(m.lParam);
        return v;
    }

protected:
    bool event(QEvent* e) override { return DispatchWindowMessage(this, e) || QWidget::event(e); }
};

// Runs `act` on the first popup menu (or modal dialog) that opens, from a timer, since the
// code that opens it waits in its own event loop. `act` must close what it got.
inline void WhenPopupOpens(const std::function<void(QMenu*)>& act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            timer->stop();
            timer->deleteLater();
            act(menu);
        }
    });
    timer->start();
}

// One entry of a menu as the user sees it: caption, enabled; separators as "-".
inline QStringList MenuEntries(const QMenu* menu)
{
    QStringList entries;
    for (const QAction* a : menu->actions())
        entries << (a->isSeparator() ? QStringLiteral("-")
                                     : (a->isEnabled() ? a->text() : a->text() + " (off)"));
    return entries;
}

inline void ChooseInMenu(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text) {
            menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
    menu->close();
}

} // namespace FolderTest
