// The shared parts of the message windows on their own: header configuration, the address
// control, the attachment strip.

#include "ReadTestUtil.h"
#include "maildoc/display/AttachmentActions.h"
#include "maildoc/display/COpenAttachmentDlg.h"
#include "maildoc/frames/CAddressRichEditCtrl.h"
#include "maildoc/frames/CAttachCtrl.h"
#include "maildoc/frames/CAttachListCtrl.h"
#include "maildoc/frames/CMailHeader.h"
#include "maildoc/frames/CMailHeaderTitleWnd.h"
#include "maileng/CAttachmentInfo.h"
#include "maileng/CPersonList.h"
#include "suite/DialogScript.h"
#include "suite/VFileDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>

using namespace ReadTest;

namespace {
QString describeMenu(const QMenu* menu)
{
    if (!menu)
        return QStringLiteral("<none>");
    QStringList parts;
    for (QAction* a : menu->actions())
        parts << (a->isSeparator()
                      ? QStringLiteral("-")
                      : QStringLiteral("%1%2").arg(a->data().toUInt()).arg(a->isEnabled() ? "" : "(off)"));
    return parts.join(QLatin1Char(' '));
}

// Lists the marked entries as half-open character ranges with their address, so "Ann; Bo" reads
// "[0,3)... [5,7)...". The "; " between two entries belongs to neither range.
QString describeRanges(const CAddressRichEditCtrl& c)
{
    QStringList parts;
    for (const TMarkedRange& r : c.Ranges())
        parts << QStringLiteral("[%1,%2)%3")
                     .arg(r.start)
                     .arg(r.end)
                     .arg(QString::fromStdString(r.address->address));
    return parts.join(QLatin1Char(' '));
}

// The anchor goes to from and the caret to to, so from may be the larger one: select(c, 12, 4) is
// a selection dragged backwards. Equal values leave just a caret.
void select(CAddressRichEditCtrl& c, int from, int to)
{
    QTextCursor cursor = c.textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    c.setTextCursor(cursor);
}

// Builds a record that merely claims a size. No message is stored behind it, which is enough for
// line text and menus but not for opening or saving.
CAttachmentInfo sized(std::uint64_t bytes)
{
    return CAttachmentInfo(1, 1, 0, "report.pdf", "application/pdf", bytes);
}
} // namespace

// Drives the controls directly, without a full message window around them, and compares their
// state as short strings. One host and one component serve the whole class, so persons and
// messages added by one function are still there for the next; tests that count such things
// compare with a count taken just before.
class TestHeaderControls : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;

private slots:
    void initTestCase()
    {
        m_host = std::make_unique<TestHost>();
        QVERIFY(startComponent(QStringLiteral("controls")));
    }
    void cleanupTestCase()
    {
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
    }

    // The six flags of a row go to Configure in order and are then indexed by the HR_ constants.
    // The n column must equal the number of true flags, because the expected height is worked out
    // from it.
    void headerGeometry_data()
    {
        QTest::addColumn<QList<bool>>("rows");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<int>("n");
        QTest::newRow("write window") << QList<bool>{false, true, true, true, false, true} << true << 4;
        QTest::newRow("read window, no cc")
            << QList<bool>{true, true, false, false, true, true} << false << 4;
        QTest::newRow("read window, all") << QList<bool>{true, true, true, true, true, true} << false << 6;
        QTest::newRow("no rows") << QList<bool>{false, false, false, false, false, false} << false << 0;
    }
    void headerGeometry()
    {
        QFETCH(QList<bool>, rows);
        QFETCH(bool, editable);
        QFETCH(int, n);
        // The parent is declared before the header so that the header is destroyed first; a Qt
        // parent that goes first deletes its children, and this one lives on the stack.
        QWidget parent;
        CMailHeader header;
        header.Configure(rows[0], rows[1], rows[2], rows[3], rows[4], rows[5], editable, false, !editable,
                         editable);
        QVERIFY(header.Create(&parent, 7010));
        // The expected sizes are measured from the bold application font instead of being written
        // down, so they hold whatever font the platform supplies.
        QFont bold = QApplication::font();
        bold.setWeight(QFont::Bold);
        const int labelHeight = QFontMetrics(bold).height();
        QCOMPARE(header.GetRowHeight(), labelHeight + (editable ? 8 : 5));
        // The last row adds only its label height, not a full row pitch, and 20 is the margin of
        // 10 above and below. With a label height of 15 and four editable rows this is 3 * 23 + 15
        // + 20 = 104. Without rows the formula would subtract a pitch, hence the separate 20.
        QCOMPARE(header.GetHeight(), n ? (n - 1) * header.GetRowHeight() + labelHeight + 20 : 20);
        int y = 10;
        for (int row = 0; row < HR_COUNT; ++row) {
            // A hidden row reports -1 and takes no space, so the rows below move up. With a pitch
            // of 23 the write window gives -1, 10, 33, 56, -1, 79.
            QCOMPARE(header.RowPositions()[row], rows[row] ? y : -1);
            if (rows[row])
                y += header.GetRowHeight();
        }
        // Title strip at the left, as wide as the widest label and 13; the fields fill the rest.
        parent.resize(600, 300);
        header.resize(600, header.GetHeight());
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        int widest = 0;
        // All labels are measured, including those of hidden rows, so the strip has the same width
        // in every configuration and the fields do not shift sideways.
        for (std::uint32_t id : kHeaderRowLabelIds)
            widest = std::max(widest, QFontMetrics(bold).horizontalAdvance(CStringTable::Load(id)));
        QCOMPARE(header.TitleWnd()->geometry(), QRect(0, 0, widest + 13, header.GetHeight()));
        // The write window's To, Cc and Bcc buttons exist only when the pane may be shown.
        QCOMPARE(header.TitleWnd()->Button(HR_CC) != nullptr, editable && rows[HR_CC]);
    }

    void appendingEntriesAndText_data()
    {
        QTest::addColumn<QStringList>("adds"); // "A:name|address" or "T:text"
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ranges");
        QTest::newRow("entry then text") << QStringList{"A:Ann|ann@x.org", "T:bob@x.org"} << "Ann; bob@x.org"
                                         << "[0,3)ann@x.org";
        QTest::newRow("after a separator")
            << QStringList{"T:bob@x.org;  ", "A:Ann|ann@x.org"} << "bob@x.org; Ann"
            << "[11,14)ann@x.org";
        QTest::newRow("onto blanks") << QStringList{"T:   ", "A:|cid@x.org"} << "cid@x.org"
                                     << "[0,9)cid@x.org";
        QTest::newRow("two entries") << QStringList{"A:Ann|ann@x.org", "A:Bo|bo@x.org"} << "Ann; Bo"
                                     << "[0,3)ann@x.org [5,7)bo@x.org";
    }
    void appendingEntriesAndText()
    {
        QFETCH(QStringList, adds);
        CAddressRichEditCtrl c;
        c.SetModes(true, true, false, false);
        for (const QString& a : adds) {
            if (a.startsWith("A:")) {
                const QStringList parts = a.mid(2).split('|');
                c.AddAddress(parts[0], parts[1]);
            } else {
                c.AddText(a.mid(2));
            }
        }
        QTEST(c.toPlainText(), "text");
        QTEST(describeRanges(c), "ranges");
        // The write rows show entries bold; the typed text stays plain.
        QTextCursor cursor(c.document());
        // charFormat describes the character before the cursor, so the position must be one past
        // the entry's start; at the start itself it could report the text in front. Every row adds
        // an entry, which front() relies on.
        cursor.setPosition(c.Ranges().front().start + 1);
        QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
    }

    // Both ";" and "," separate, blanks around a piece are trimmed and the empty piece between
    // ",," is dropped. A marked entry keeps name and address; typed text becomes an address if it
    // has an "@", otherwise a name. "c@d" therefore counts as an address here although it has no
    // dot, which LooksLikeAddress would refuse.
    void typedList()
    {
        CAddressRichEditCtrl c;
        c.AddAddress(QStringLiteral("Ann"), QStringLiteral("ann@x.org"));
        c.AddText(QStringLiteral("bob@x.org ,, Some Name ; c@d"));
        QCOMPARE(
            c.GetTypedList(),
            (std::vector<TAddress>{{"Ann", "ann@x.org"}, {"", "bob@x.org"}, {"Some Name", ""}, {"c@d", ""}}));
    }

    void looksLikeAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("address");
        QTest::newRow("plain") << "a@b.org" << true;
        QTest::newRow("no dot after at") << "a@borg" << false;
        QTest::newRow("dot only before at") << "a.b@org" << false;
        QTest::newRow("at first") << "@b.org" << false;
        QTest::newRow("space before at") << "a b@c.org" << false;
        QTest::newRow("space after the dot") << "a@b.o rg" << true;
        QTest::newRow("name") << "Ann Other" << false;
    }
    void looksLikeAddress()
    {
        QFETCH(QString, text);
        QTEST(CAddressRichEditCtrl::LooksLikeAddress(text), "address");
    }

    // A display name wins; without one the part before the "@" is used, or the whole address if it
    // has none. An "@" in first place leaves nothing in front, so the result is empty.
    void nameForAddressBook_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("entry");
        QTest::newRow("display name") << "Ann Other"
                                      << "ann@x.org"
                                      << "Ann Other";
        QTest::newRow("no display name") << ""
                                         << "ann@x.org"
                                         << "ann";
        QTest::newRow("no display name, no at sign") << ""
                                                     << "postmaster"
                                                     << "postmaster";
        QTest::newRow("at sign first") << ""
                                       << "@x.org"
                                       << "";
    }
    void nameForAddressBook()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QTEST(QString::fromStdString(
                  CAddressRichEditCtrl::NameForAddressBook(name.toStdString(), address.toStdString())),
              "entry");
    }

    void readOnlyEntryStandsAsOneCharacter()
    {
        CAddressRichEditCtrl c;
        c.SetModes(false, false, true, true);
        c.AddAddress(QStringLiteral("Ann Other"), QStringLiteral("ann@x.org"));
        c.AddText(QStringLiteral("bob@x.org"));
        QTextCursor cursor(c.document());
        cursor.setPosition(2);
        c.setTextCursor(cursor);
        QCOMPARE(c.textCursor().selectionStart(), 0);
        QCOMPARE(c.textCursor().selectionEnd(), 9);
        QVERIFY(c.SelectedRange());
        // A selection reaching into an entry takes all of it.
        select(c, 12, 4);
        // The caret end at 4 lies inside the entry and is pulled back to 0, while the end at 12 is
        // in typed text and stays. The selection is now more than one entry, so SelectedRange
        // gives null.
        QCOMPARE(c.textCursor().selectionStart(), 0);
        QCOMPARE(c.textCursor().selectionEnd(), 12);
        QVERIFY(!c.SelectedRange());
        // No bold in the read window, and no key changes the text.
        QTextCursor probe(c.document());
        probe.setPosition(3);
        QVERIFY(probe.charFormat().fontWeight() != int(QFont::Bold));
        c.setFocus();
        // Characters 0 to 12 are still selected, so a single key that got through would replace or
        // delete them and show up in the text compared below.
        QTest::keyClicks(&c, "xyz");
        QTest::keyClick(&c, Qt::Key_Backspace);
        QCOMPARE(c.toPlainText(), QStringLiteral("Ann Other; bob@x.org"));
        // Copy gives plain text.
        select(c, 0, 9);
        QVERIFY(c.CanCopy() && !c.CanCut() && !c.CanPaste());
        c.Copy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Ann Other"));
        QVERIFY(!QApplication::clipboard()->mimeData()->hasHtml());
    }

    void contextMenuOffersWhatTheSelectionAllows_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("selectFrom");
        QTest::addColumn<int>("selectTo");
        QTest::addColumn<QString>("menu");
        QTest::newRow("read, nothing selected") << true << 14 << 14 << "6596(off) 6598";
        QTest::newRow("read, one entry") << true << 0 << 3 << "6596 6598 - 6600 6599";
        QTest::newRow("read, typed text") << true << 5 << 8 << "6596 6598";
        QTest::newRow("write, one entry") << false << 0 << 3 << "6595 6596 6597 - 6598 - 6599";
        QTest::newRow("write, nothing selected") << false << 14 << 14 << "6595(off) 6596(off) 6597 - 6598";
    }
    void contextMenuOffersWhatTheSelectionAllows()
    {
        QFETCH(bool, readOnly);
        QFETCH(int, selectFrom);
        QFETCH(int, selectTo);
        // Filled before the menu is built, so the result does not depend on what an earlier test
        // left on the clipboard.
        QApplication::clipboard()->setText(QStringLiteral("someone@x.org"));
        CAddressRichEditCtrl c;
        c.SetModes(!readOnly, !readOnly, readOnly, readOnly);
        c.AddAddress(QStringLiteral("Ann"), QStringLiteral("ann@x.org"));
        c.AddText(QStringLiteral("bob@x.org"));
        select(c, selectFrom, selectTo);
        const std::unique_ptr<QMenu> menu = c.CreateContextMenu();
        QTEST(describeMenu(menu.get()), "menu");
    }

    void entryCommandsReachTheAddressBook()
    {
        CAddressRichEditCtrl c;
        c.SetModes(false, false, true, true);
        c.AddAddress(QString(), QStringLiteral("nameless@example.org"));
        c.AddAddress(QStringLiteral("Ann Other"), QStringLiteral("ann@example.org"));
        select(c, 0, 20);
        QVERIFY(c.SelectedRange());
        c.OnMenuCommand(CAddressRichEditCtrl::ID_ADDRESS_ADD_TO_BOOK);
        PersonID id = INVALID_PERSON_ID;
        QVERIFY(GetAddressBook()->FindPersonByAddress("nameless@example.org", id));
        CPerson p;
        QVERIFY(GetAddressBook()->GetPerson(id, p));
        QCOMPARE(p.GetDisplayName(), std::string("nameless"));
        const std::size_t count = GetAddressBook()->GetPersonCount();
        // Adding the same entry again must find the address already in the book and leave the
        // person count as it was.
        c.OnMenuCommand(CAddressRichEditCtrl::ID_ADDRESS_ADD_TO_BOOK);
        QCOMPARE(GetAddressBook()->GetPersonCount(), count);

        select(c, 22, 31);
        QVERIFY(c.SelectedRange());
        // The answer is queued before the command runs, because the dialog is asked for within it.
        DialogScript::Push(QStringLiteral("PersonProperties"), 1);
        const int asked = DialogScript::TimesAsked(QStringLiteral("PersonProperties"));
        c.OnMenuCommand(CAddressRichEditCtrl::ID_ADDRESS_PROPERTIES);
        QCOMPARE(DialogScript::TimesAsked(QStringLiteral("PersonProperties")), asked + 1);
    }

    // The size is divided by 1024 and rounded down, but never below 1: 2047 bytes give 1 KB, 2048
    // give 2. The last row needs more than 32 bits; 5 GB cut down to 32 bits would be 1 GB and
    // read 1048576 KB.
    void attachmentLineShowsWholeKilobytes_data()
    {
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<QString>("line");
        QTest::newRow("empty") << 0ull << "report.pdf (1 KB)";
        QTest::newRow("500 bytes") << 500ull << "report.pdf (1 KB)";
        QTest::newRow("2047 bytes") << 2047ull << "report.pdf (1 KB)";
        QTest::newRow("2048 bytes") << 2048ull << "report.pdf (2 KB)";
        QTest::newRow("beyond 4 GB") << 5ull * 1024 * 1024 * 1024 << "report.pdf (5242880 KB)";
    }
    void attachmentLineShowsWholeKilobytes()
    {
        QFETCH(qulonglong, bytes);
        QTEST(CAttachListCtrl::LineText(sized(bytes)), "line");
    }

    void attachmentMenuOffersNothingOnEmptySpaceWhenReadOnly()
    {
        CAttachCtrl strip;
        strip.resize(500, CAttachCtrl::kHeight);
        strip.SetReadOnly(true);
        CAttachmentInfo a = sized(10), b = sized(20);
        strip.List()->AddAttachment(&a);
        strip.List()->AddAttachment(&b);
        // The strip must be laid out before the points below mean anything, since itemAt and
        // visualItemRect work from the real geometry.
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        CAttachListCtrl* list = strip.List();
        const QPoint empty(list->viewport()->width() - 5, list->viewport()->height() - 5);
        QVERIFY(!list->itemAt(empty));
        QCOMPARE(describeMenu(list->CreateContextMenu(empty).get()), QStringLiteral("<none>"));
        // With both items selected, asking for the menu on the second narrows the selection to
        // that one, so the commands act on the item under the pointer.
        list->selectAll();
        const QPoint onSecond = list->visualItemRect(list->item(1)).center();
        QCOMPARE(describeMenu(list->CreateContextMenu(onSecond).get()), QStringLiteral("6541 6543"));
        QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{list->item(1)});
        // The write window's strip offers adding there instead.
        strip.SetReadOnly(false);
        QCOMPARE(describeMenu(list->CreateContextMenu(empty).get()), QStringLiteral("6544"));
        QCOMPARE(describeMenu(list->CreateContextMenu(onSecond).get()),
                 QStringLiteral("6541 6543 - 6544 6545"));
    }

    // Uses a stored message, as opening and saving need real content. Its source names the
    // attachments by position, figures-1.pdf with 1500 bytes and figures-2.pdf with 3000, so a
    // name or size tells which item was acted on.
    void doubleClickAsksThenOpensOrSaves()
    {
        const FolderID inbox = GetMailFolderTree()->GetInboxFolderID();
        const MessageID id =
            addMessage(inbox, messageSource("Files", "Alice <alice@example.org>", {}, {1500, 3000}));
        std::vector<CAttachmentInfo> records = GetMessageMgr()->GetAttachments(inbox, id);
        QCOMPARE(records.size(), std::size_t(2));
        CAttachCtrl strip;
        strip.SetReadOnly(true);
        for (CAttachmentInfo& r : records)
            strip.List()->AddAttachment(&r);
        CAttachListCtrl* list = strip.List();

        QStringList launched;
        // Replaces the launcher for the whole process, so no outside program starts and the file
        // name is recorded instead.
        AttachmentActions::SetLauncher([&](const QString& file, const QString&) {
            launched << QFileInfo(file).fileName();
            return AttachmentActions::ELaunchResult::Started;
        });
        const QString script = QString::fromLatin1(COpenAttachmentDlg::kScriptName);
        // The scripted "save" value picks the branch: false opens the file through the launcher,
        // true goes on to the file dialog, which needs an answer of its own.
        DialogScript::Push(script, QDialog::Accepted, {{QStringLiteral("save"), false}});
        emit list->itemDoubleClicked(list->item(1));
        QCOMPARE(launched, QStringList{"figures-2.pdf"});

        const QString target = QDir(QDir::tempPath()).filePath(QStringLiteral("saved.pdf"));
        DialogScript::Push(script, QDialog::Accepted, {{QStringLiteral("save"), true}});
        FileDialogScript::Push(target);
        emit list->itemDoubleClicked(list->item(0));
        // 1500 is the decoded size; the base64 text in the message is 2000 characters, so saving
        // the undecoded part would show here.
        QCOMPARE(QFileInfo(target).size(), 1500);
        QCOMPARE(FileDialogScript::AskedQuestions().last().caption, QStringLiteral("Save Attachment As"));
        QVERIFY(FileDialogScript::AskedQuestions().last().dir.endsWith(QStringLiteral("figures-1.pdf")));

        // Cancelling the question does nothing; cancelling one save stops the rest.
        DialogScript::Push(script, QDialog::Rejected);
        emit list->itemDoubleClicked(list->item(0));
        list->selectAll();
        // An empty list stands for a cancelled file dialog. Two attachments are selected, so asked
        // + 1 rather than asked + 2 shows that the second was not asked about.
        FileDialogScript::Push(QStringList{});
        const qsizetype asked = FileDialogScript::AskedQuestions().size();
        list->OnMenuCommand(CAttachListCtrl::ID_ATTACH_SAVE_AS);
        QCOMPARE(FileDialogScript::AskedQuestions().size(), asked + 1);
        // Still the one launch from the first double click: neither the cancelled question nor the
        // saves opened anything.
        QCOMPARE(launched.size(), 1);
        // The launcher holds a reference to the local list launched, so it has to be taken out
        // before this function returns.
        AttachmentActions::SetLauncher({});
    }
};

QTEST_MAIN(TestHeaderControls)
#include "tst_header_controls.moc"
