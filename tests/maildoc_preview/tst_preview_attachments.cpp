// The header bar's attachment menu over a real store: one item per attachment in enumeration order,
// numbered from 60000, with its size in KB (at least 1); opening through a temporary copy with the
// fallbacks when no viewer starts; saving; and the choices of the Open Attachment dialog.

#include "PreviewTestUtil.h"
#include "TestHost.h"
#include "maildoc/display/AttachmentActions.h"
#include "maildoc/display/COpenAttachmentDlg.h"
#include "maildoc/display/CPreviewPaneHeaderBar.h"
#include "maildoc/display/DeleteFileAtNextBoot.h"
#include "maileng/CAttachmentInfo.h"
#include "suite/DialogScript.h"
#include "suite/VFileDialog.h"
#include "suite/VMessageBox.h"

#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <memory>

using AttachmentActions::ELaunchResult;
// Lets the enum travel through QVariant, which addColumn and QFETCH need to carry it as a data
// column.
Q_DECLARE_METATYPE(ELaunchResult)

namespace {
// Once the next popup menu is open: records "text=id" of its items, then triggers the item with
// that command (0: none) and closes it.
void answerNextMenu(std::uint32_t command, QStringList* seen)
{
    // The function lives behind a shared pointer that it captures itself, so it survives after
    // this call returns and can rearm itself. That makes a reference cycle, which the last line of
    // the lambda breaks by emptying the stored function. Each timer runs its own copy, so emptying
    // the original does not destroy the code being run.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [command, seen, poll] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            QTimer::singleShot(20, *poll);
            return;
        }
        for (QAction* a : menu->actions())
            *seen << QStringLiteral("%1=%2").arg(a->text()).arg(a->data().toUInt());
        // Command 0 leaves this null even if an item has no data, since missing data also reads as
        // 0. The items are recorded before one is triggered, so the list shows the menu as the
        // user would see it.
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions())
            if (command && a->data().toUInt() == command)
                chosen = a;
        if (chosen) {
            menu->setActiveAction(chosen);
            chosen->trigger();
        }
        menu->close();
        *poll = nullptr;
    };
    QTimer::singleShot(20, *poll);
}

QByteArray bytes(int n, char fill = 'x')
{
    return QByteArray(n, fill);
}

// One path per entry, in file order. A list file that is absent reads as empty and gives an empty
// list.
QStringList pendingDeletions()
{
    return QString::fromUtf8(readFile(PendingDeletionsFile())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

// Each test gets its own component, message and header bar from init(). A test reaches the bar
// either through a real click on the button or by passing a command number to OnCommand, while
// scripted dialogs and a replaced launcher stand in for the user and the desktop.
class TestPreviewAttachments : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    std::unique_ptr<CPreviewPaneHeaderBar> m_bar;
    // One folder for the whole run, not one per test, so the data-driven tests put their row tag
    // into the target names to keep rows from seeing each other's files.
    QTemporaryDir m_out;
    MessageID m_message = INVALID_MESSAGE_ID;
    // Paths handed to the launcher that init() installs, in call order.
    QStringList m_launched;

    // Clicks the button and waits for the menu, answering it with command.
    QStringList clickAndAnswer(std::uint32_t command)
    {
        QStringList seen;
        // The poll has to be queued before the click: if the menu runs its own event loop, click()
        // does not return until something closes that menu.
        answerNextMenu(command, &seen);
        m_bar->GetAttachmentsButton()->click();
        // Waits for both the recorded items and the bar letting go of its menu, so that a
        // following click starts with no menu open. On a timeout the placeholder text makes the
        // caller's comparison fail readably.
        if (!QTest::qWaitFor([&] { return !seen.isEmpty() && !m_bar->GetAttachmentMenu(); }, 5000))
            return {QStringLiteral("<no menu>")};
        QApplication::processEvents();
        return seen;
    }

private slots:
    void init()
    {
        m_host = std::make_unique<TestHost>();
        QVERIFY(startComponent(QStringLiteral("attachments")));
        // The sizes sit around the KB boundaries, and each attachment has its own fill byte, so a
        // content check also proves that the right one was extracted. The last name carries
        // characters that menus and format strings treat specially.
        m_message = addToInbox(messageWithAttachments({{"tiny.txt", bytes(100)},
                                                       {"almost.bin", bytes(2047, 'a')},
                                                       {"two.bin", bytes(2048, 'b')},
                                                       {"a&b %s.dat", bytes(5000, 'c')}}));
        QVERIFY(m_message != INVALID_MESSAGE_ID);
        const auto info = GetMessageMgr()->GetMessageInfo(inbox(), m_message);
        QVERIFY(info);
        m_bar = std::make_unique<CPreviewPaneHeaderBar>();
        m_bar->resize(600, 40);
        // A child widget only counts as visible when its parent is shown, so this must precede the
        // isVisible() check below.
        m_bar->show();
        m_bar->SetMessage(info.get());
        QVERIFY(m_bar->GetAttachmentsButton()->isVisible());
        m_launched.clear();
        // Reports success without starting a program. Tests that need another outcome install
        // their own launcher over this one.
        AttachmentActions::SetLauncher([this](const QString& file, const QString&) {
            m_launched << file;
            return ELaunchResult::Started;
        });
    }
    void cleanup()
    {
        m_bar.reset();
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
        // Drops the launcher before the next test, because it may hold references to this test's
        // locals, as in viewerFailures().
        AttachmentActions::SetLauncher({});
        // The scripts are global, so answers left unused, such as the file name after a "no",
        // would otherwise be given to the next test.
        MessageBoxScript::Clear();
        MessageBoxScript::ClearAsked();
        FileDialogScript::Clear();
        DialogScript::Clear();
    }

    void menuListsEveryAttachmentInOrderWithItsSize()
    {
        const QStringList items = clickAndAnswer(0);
        // 100 bytes would be 0 KB and is raised to 1; 2047 / 1024 rounds down to 1, 2048 gives 2
        // and 5000 gives 4. The ampersand is doubled because Qt menus take a single one as a
        // shortcut marker.
        QCOMPARE(items,
                 QStringList(
                     {QStringLiteral("tiny.txt (1 KB)=60000"), QStringLiteral("almost.bin (1 KB)=60001"),
                      QStringLiteral("two.bin (2 KB)=60002"), QStringLiteral("a&&b %s.dat (4 KB)=60003")}));
        QCOMPARE(m_bar->GetAttachments().size(), std::size_t(4));
        QCOMPARE(m_bar->GetAttachments()[2]->GetFileName(), std::string("two.bin"));
        // Nothing was chosen: nothing asked, nothing opened.
        QCOMPARE(DialogScript::TimesAsked(QLatin1String(COpenAttachmentDlg::kScriptName)), 0);
        // A second click starts a new menu from an empty list.
        QCOMPARE(clickAndAnswer(0).size(), 4);
        QCOMPARE(m_bar->GetAttachments().size(), std::size_t(4));
    }

    void choosingAnItemOpensATemporaryCopy()
    {
        // The answer is queued before the command that asks for it. It sets no "save" value, so
        // the dialog's default choice, opening, applies.
        DialogScript::Push(QLatin1String(COpenAttachmentDlg::kScriptName), QDialog::Accepted);
        clickAndAnswer(60002);
        QTRY_COMPARE(m_launched.size(), 1);
        const QString copy = m_launched.front();
        QCOMPARE(readFile(copy), bytes(2048, 'b'));
        // The viewer may hold the copy: it is deleted at the next start, not now.
        QVERIFY(QFile::exists(copy));
        // value() yields an empty string when the list is too short, so a missing entry fails the
        // comparison instead of asserting.
        QCOMPARE(pendingDeletions().value(0), copy);
        QVERIFY(MessageBoxScript::AskedQuestions().isEmpty());
        // The folder made for the copy is listed too, and both go once the viewer has let go (by
        // the shutdown here at the latest), leaving nothing behind in the temporary folder.
        const QString folder = QFileInfo(copy).absolutePath();
        // The folder follows its file, so it is empty when its turn comes; the trailing slash
        // tells it apart from a file entry.
        QCOMPARE(pendingDeletions().value(1), folder + QLatin1Char('/'));
        // Shuts down early to look at the result; cleanup() then calls this a second time.
        MailDocComponent::ShutdownDocComponent();
        QVERIFY(!QFile::exists(copy));
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
        QVERIFY(pendingDeletions().isEmpty());
    }

    void viewerFailures_data()
    {
        QTest::addColumn<ELaunchResult>("launch");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("question");
        // The last column is the string table id of the question expected.
        QTest::newRow("no application, save instead") << ELaunchResult::NoApplication << IDYES << 7657;
        QTest::newRow("no application, do not save") << ELaunchResult::NoApplication << IDNO << 7657;
        QTest::newRow("viewer failed, save instead") << ELaunchResult::Failed << IDYES << 7658;
    }
    void viewerFailures()
    {
        QFETCH(ELaunchResult, launch);
        QFETCH(int, answer);
        QFETCH(int, question);
        // Opens and closes the menu once so that the bar has its attachment list; 60001 below then
        // means the second entry, almost.bin.
        clickAndAnswer(0);
        QStringList copies;
        // A wrong working directory answers Started, so no question would be asked and the count
        // of questions below would fail.
        AttachmentActions::SetLauncher([&](const QString& file, const QString& dir) {
            copies << file;
            // The working directory is the copy's own folder.
            return QFileInfo(file).absolutePath() == QFileInfo(dir).absoluteFilePath()
                       ? launch
                       : ELaunchResult::Started;
        });
        const QString target = m_out.filePath(QStringLiteral("saved-%1.bin").arg(QTest::currentDataTag()));
        MessageBoxScript::Push(answer);
        FileDialogScript::Push(target);
        DialogScript::Push(QLatin1String(COpenAttachmentDlg::kScriptName), QDialog::Accepted);
        QVERIFY(m_bar->OnCommand(60001));

        QCOMPARE(copies.size(), 1);
        QVERIFY2(!QFile::exists(copies.front()), "the copy must go at once when no viewer took it");
        QVERIFY(!pendingDeletions().contains(copies.front()));
        const auto asked = MessageBoxScript::AskedQuestions();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.front().text, CStringTable::Load(static_cast<std::uint32_t>(question)));
        QCOMPARE(asked.front().type, std::uint32_t(MB_YESNO | MB_ICONQUESTION));
        if (answer == IDYES) {
            QCOMPARE(readFile(target), bytes(2047, 'a'));
            const auto saveAsked = FileDialogScript::AskedQuestions();
            QCOMPARE(saveAsked.size(), 1);
            QCOMPARE(saveAsked.front().caption, QStringLiteral("Save Attachment As"));
            // Only the end is compared: the proposed name must be the attachment's, whichever
            // folder the dialog starts in.
            QVERIFY2(saveAsked.front().dir.endsWith(QLatin1String("/almost.bin")),
                     qPrintable(saveAsked.front().dir));
        } else {
            QVERIFY(FileDialogScript::AskedQuestions().isEmpty());
            QVERIFY(!QFile::exists(target));
        }
    }

    void dialogChoices_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("save");
        QTest::addColumn<int>("launches");
        QTest::addColumn<bool>("saved");
        QTest::newRow("OK with the first option opens") << int(QDialog::Accepted) << false << 1 << false;
        QTest::newRow("OK with the second option saves") << int(QDialog::Accepted) << true << 0 << true;
        // The save option is set here on purpose, to show that Cancel wins over it.
        QTest::newRow("cancel does nothing") << int(QDialog::Rejected) << true << 0 << false;
    }
    void dialogChoices()
    {
        QFETCH(int, result);
        QFETCH(bool, save);
        QFETCH(int, launches);
        QFETCH(bool, saved);
        clickAndAnswer(0);
        const QString target = m_out.filePath(QStringLiteral("choice-%1.txt").arg(QTest::currentDataTag()));
        FileDialogScript::Push(target);
        DialogScript::Push(QLatin1String(COpenAttachmentDlg::kScriptName), result,
                           {{QStringLiteral("save"), save}});
        // True even for the cancelled row: the result says that the command belonged to the bar,
        // not that anything was opened or saved.
        QVERIFY(m_bar->OnCommand(60000));
        QCOMPARE(m_launched.size(), launches);
        QCOMPARE(QFile::exists(target), saved);
        if (saved)
            QCOMPARE(readFile(target), bytes(100));
    }

    void filesThatWouldRunAreNeverHandedToTheSystem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("desktop launcher")
            << "invoice.desktop"
            << QByteArray("[Desktop Entry]\nType=Application\nExec=sh -c 'touch /tmp/pwned'\n");
        QTest::newRow("shell script") << "run.sh" << QByteArray("#!/bin/sh\ntouch /tmp/pwned\n");
        // The literal is split after the first byte because the E would otherwise be read as
        // another hex digit. The explicit length of 20 keeps the embedded zero bytes, where a
        // plain C string would end.
        QTest::newRow("executable") << "tool.bin"
                                    << QByteArray("\x7f"
                                                  "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x3e\0",
                                                  20);
    }
    void filesThatWouldRunAreNeverHandedToTheSystem()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        const QString path = m_out.filePath(name);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file gets no execute permission, so the refusal has to come from its name or
        // content.
        f.write(content);
        f.close();
        // Calls the real launch function directly, past the replaced launcher. NoApplication is
        // the same result that leads to the offer to save in viewerFailures().
        QCOMPARE(AttachmentActions::LaunchWithSystem(path, m_out.path()), ELaunchResult::NoApplication);
    }

    void commandsOutsideTheMenuChooseNothing()
    {
        clickAndAnswer(0);
        QVERIFY(!m_bar->OnCommand(59999));
        QVERIFY(!m_bar->OnCommand(65000));
        // Inside the range but past the last attachment.
        QVERIFY(m_bar->OnCommand(60004));
        QCOMPARE(DialogScript::TimesAsked(QLatin1String(COpenAttachmentDlg::kScriptName)), 0);
    }
};

QTEST_MAIN(TestPreviewAttachments)
#include "tst_preview_attachments.moc"
