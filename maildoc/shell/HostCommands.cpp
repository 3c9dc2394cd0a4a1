// The component's presence in the host's main window: toolbar buttons, menu entries, registration.

#include "maildoc/base/BitmapTable.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maildoc/shell/exports/MailDocExports.h"
#include "maileng/CMailEngine.h"
#include "maileng/CMailFolderTree.h"
#include "suite/CRegistry.h"
#include "suite/CStringTable.h"
#include "suite/CVMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {
const char* const kComponentGuid = "{F1678322-E792-11D2-8596-0050041B9D8E}";
const char* const kBrowserKey = "SOFTWARE\\Vantoric Network\\5.0\\Browser";
constexpr std::uint32_t kAllAccess = 0xF003F;

// The action is the context object of its own connection, so the handler goes away with the menu
// entry. The id is captured by value because the lambda runs long after this function has
// returned.
void appendCommand(QMenu* menu, std::uint32_t commandId, std::uint32_t textId)
{
    QAction* action = menu->addAction(CStringTable::Load(textId));
    action->setData(commandId);
    action->setProperty("commandId", commandId);
    QObject::connect(action, &QAction::triggered, action,
                     [commandId] { MailDocComponent::ProcessCommandID(commandId); });
}
} // namespace

namespace MailDocComponent {

// Gives either all six pixmaps or none. On success the caller owns them; on failure it gets 0, a
// zero count and null pointers, provided it passed those outputs.
int GetMainToolBarInfo(QPixmap** large1, QPixmap** large2, QPixmap** large3, QPixmap** small1,
                       QPixmap** small2, QPixmap** small3, TMainToolBarButton* buttons, int capacity,
                       int* count, int* largeWidth, int* largeHeight, int* smallWidth, int* smallHeight)
{
    QPixmap** outs[] = {large1, large2, large3, small1, small2, small3};
    // Clearing every output first lets the cleanup below delete exactly what this call has made,
    // never a stale pointer from the host.
    if (count)
        *count = 0;
    for (QPixmap** o : outs)
        if (o)
            *o = nullptr;
    if (capacity < 1 || !buttons)
        return 0;

    // Same order as outs, the three large pictures and then the three small ones: 6009 goes to
    // large1 and 6034 to small1.
    static const std::uint32_t ids[] = {6009, 6011, 6010, 6034, 6036, 6035};
    for (int i = 0; i < 6; ++i) {
        QPixmap pixmap = BitmapTable::Load(BitmapTable::ResolveId(ids[i]));
        // A missing output pointer fails the call just as a missing picture does, so the host has
        // to ask for all six.
        if (pixmap.isNull() || !outs[i]) {
            for (QPixmap** o : outs)
                if (o && *o) {
                    delete *o;
                    *o = nullptr;
                }
            return 0;
        }
        *outs[i] = new QPixmap(pixmap);
    }

    // Stays 0 when no profile is open or there is no folder tree, which selects the button without
    // unread mail.
    std::uint32_t unread = 0;
    if (GetMailEngine().ProfileIsOpen() == OPR_OPEN)
        if (CMailFolderTree* folders = GetMailFolderTree())
            unread = folders->GetUnreadMessageCount(folders->GetInboxFolderID());

    // The first two records are two faces of one button, and exactly one is visible: with 3 unread
    // messages 601 has visible 1 and 602 has 0. ProcessCommandID treats both ids alike.
    const TMainToolBarButton records[] = {
        {0, 601, 7544, 0, unread != 0 ? 1 : 0},
        {1, 602, 7544, 0, unread == 0 ? 1 : 0},
        {2, 605, 7545, 0, 1},
    };
    // A capacity of 2 yields the first two records and a count of 2; all six pixmaps are handed
    // over regardless.
    const int n = std::min(capacity, 3);
    for (int i = 0; i < n; ++i) {
        // The fourth field stays as the host gave it.
        buttons[i].imageIndex = records[i].imageIndex;
        buttons[i].commandId = records[i].commandId;
        buttons[i].textId = records[i].textId;
        buttons[i].visible = records[i].visible;
    }
    if (count)
        *count = n;
    if (largeWidth)
        *largeWidth = 34;
    if (largeHeight)
        *largeHeight = 26;
    if (smallWidth)
        *smallWidth = 34;
    if (smallHeight)
        *smallHeight = 16;
    return 1;
}

// A menu that is not found is passed over and the answer is still 1. Entries already present are
// not looked for, so every call appends them again.
int ModifyStaticMenu(QMenuBar* mainMenu)
{
    if (!mainMenu)
        return 1;
    // The submenu's text loses its ampersand before the search, while the top-level texts are
    // passed as loaded.
    if (QMenu* file = CVMenu::FindSubMenu(mainMenu, CStringTable::Load(53000)))
        if (QMenu* sub = CVMenu::FindSubMenu(file, CVMenu::RemoveAmpersand(CStringTable::Load(53002))))
            appendCommand(sub, 605, 53006);
    if (QMenu* menu = CVMenu::FindSubMenu(mainMenu, CStringTable::Load(53001))) {
        appendCommand(menu, 600, 53044);
        appendCommand(menu, 605, 53006);
    }
    return 1;
}

// Writes below the local-machine key, so it answers 0 when that key cannot be reached or the
// component's own key cannot be created.
int RegisterDocComponent()
{
    CRegistry reg;
    if (!reg.Connect(CRegistry::keyLocalMachine))
        return 0;
    const QString key =
        QStringLiteral("%1\\%2\\%3")
            .arg(QLatin1String(kBrowserKey), QStringLiteral("Component"), QLatin1String(kComponentGuid));
    if (!reg.CreateKey(key, kAllAccess))
        return 0;
    reg.SetValue(QStringLiteral("Component"), QString::fromUtf8(GetComponentLibraryPath()).left(1024));
    reg.SetValue(QStringLiteral("Internal Name"), QStringLiteral("MailDoc"));
    reg.SetValue(QStringLiteral("Priority"), static_cast<std::uint32_t>(10));
    return 1;
}

int UnRegisterDocComponent()
{
    CRegistry reg;
    if (!reg.Connect(CRegistry::keyLocalMachine))
        return 0;
    const QString key = QStringLiteral("%1\\%2").arg(QLatin1String(kBrowserKey), QStringLiteral("Component"));
    // Opens the parent key, because the component's key is deleted by name from there.
    if (!reg.OpenKey(key, kAllAccess))
        return 0;
    // A second call answers what deleting the missing key answers.
    return reg.DeleteKey(QLatin1String(kComponentGuid)) ? 1 : 0;
}

} // namespace MailDocComponent
