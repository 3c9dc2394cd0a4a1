// Not a test: fills the mailbox's folder tree from a store with a dozen folders, some with
// unread mail, and saves a picture of it (and of the icon strip, enlarged) to look at.
// Run it through tests/run-test.sh so the store lives in a private folder.

#include "TestHost.h"
#include "config/CMail.h"
#include "maildoc/base/BitmapTable.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/folders/CMailFolderTreeCtrl.h"
#include "maildoc/folders/CMailFolderTreeView.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageMgr.h"
#include "suite/CProfileReg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

namespace {
// Returns INVALID_FOLDER_ID when the folder or one of its messages can't be added; in the second
// case the folder itself is already in the tree. The messages take the call's default arguments,
// and with `unread` at 0 the folder stays empty.
FolderID Make(FolderID parent, const char* name, int unread = 0)
{
    const TFolderInfo* info = nullptr;
    if (!GetMailFolderTree()->CreateNewFolder(parent, name, &info) || !info)
        return INVALID_FOLDER_ID;
    for (int i = 0; i < unread; ++i) {
        MessageID id = INVALID_MESSAGE_ID;
        if (!GetMessageMgr()->AddRawMessageToFolder("Subject: x\r\n\r\nx\r\n", info->id, id))
            return INVALID_FOLDER_ID;
    }
    return info->id;
}
} // namespace

int main(int argc, char** argv)
{
    // Comes first because widgets and pixmaps need a running application object.
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("foldertree.png");
    TestHost host;
    CMail mail;
    // The two switches are saved under "shot" and that profile is made the default before the
    // component is started.
    mail.Load("shot");
    mail.SetCheckDefaultMailClient(false);
    mail.SetOfferAccountSetup(false);
    mail.Save("shot");
    CProfileReg::SetDefaultProfileName(QStringLiteral("shot"));
    if (MailDocComponent::InitializeDocComponent() != 1 || !GetMailFolderTree())
        return 1;
    CMailFolderTree* folders = GetMailFolderTree();
    const FolderID root = folders->GetRootFolderID();
    const FolderID inbox = folders->GetInboxFolderID();
    for (int i = 0; i < 3; ++i) {
        MessageID id = INVALID_MESSAGE_ID;
        if (!GetMessageMgr()->AddRawMessageToFolder("Subject: x\r\n\r\nx\r\n", inbox, id))
            return 1;
    }
    Make(inbox, "Family");
    const FolderID work = Make(inbox, "Work", 2);
    Make(work, "Projects", 1);
    Make(work, "Meetings");
    Make(root, "Receipts");
    Make(root, "Travel", 4);
    const FolderID archive = Make(root, "Archive");
    Make(archive, "2023");
    Make(archive, "2024");
    Make(root, "newsletters", 7);
    MessageID trashed = INVALID_MESSAGE_ID;
    if (!GetMessageMgr()->AddRawMessageToFolder("Subject: x\r\n\r\nx\r\n", folders->GetJunkFolderID(),
                                                trashed))
        return 1;

    QWidget frame;
    frame.resize(240, 420);
    // The frame is the parent, yet the view is deleted by hand below: left to the frame, it would
    // go only at the end of main, after the component has been shut down.
    auto* view = new CMailFolderTreeView(nullptr, &frame);
    view->setGeometry(frame.rect());
    frame.show();
    view->InitializeTree(false, INVALID_FOLDER_ID, nullptr);
    CMailFolderTreeCtrl* tree = view->GetTreeCtrl();
    QElapsedTimer t;
    t.start();
    // The tree is filled while events run, so this pumps them until the archive's item exists and
    // the inbox is selected, for five seconds at most.
    while (t.elapsed() < 5000 && !(tree->FindFolderItem(archive) && tree->GetSelectedFolderID() == inbox))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Work lies under the inbox, so both must be open for Projects and Meetings to be in the
    // picture.
    tree->FindFolderItem(inbox)->setExpanded(true);
    tree->FindFolderItem(work)->setExpanded(true);
    tree->FindFolderItem(archive)->setExpanded(true);
    // Lets the events that expanding has queued be handled before the picture is taken.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    const bool saved = frame.grab().save(out);

    // The icon strip and its low-colour twin, four times enlarged, one above the other.
    const QPixmap normal = BitmapTable::Load(6005);
    const QPixmap low = BitmapTable::Load(6064);
    // Room for two strips and a gap of 4 pixels: with a strip 16 high the image is 132 high, the
    // first strip fills rows 0 to 63 and the second starts at 68. The size comes from the normal
    // strip alone, so the other must not be larger.
    QImage strips(normal.width() * 4, normal.height() * 8 + 4, QImage::Format_ARGB32);
    strips.fill(Qt::white);
    QPainter p(&strips);
    p.drawPixmap(QRect(0, 0, normal.width() * 4, normal.height() * 4), normal);
    p.drawPixmap(QRect(0, normal.height() * 4 + 4, low.width() * 4, low.height() * 4), low);
    p.end();
    QString iconsOut = out;
    // "foldertree.png" gives "foldertree-icons.png"; the two names differ only if the given one
    // contains ".png".
    iconsOut.replace(QStringLiteral(".png"), QStringLiteral("-icons.png"));
    strips.save(iconsOut);

    qInfo("saved %s and %s", qPrintable(out), qPrintable(iconsOut));
    delete view;
    MailDocComponent::ShutdownDocComponent();
    // The exit code tells only whether the picture of the tree was saved.
    return saved ? 0 : 1;
}
