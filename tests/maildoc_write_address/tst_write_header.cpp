// The write window's header: four rows, the address-book pane with the title strip's buttons,
// people added from the pane, edit commands routed to the pane, and resolution by row.

#include "WriteTestUtil.h"
#include "maildoc/frames/CAddressRichEditCtrl.h"
#include "maildoc/frames/CMailHeaderAddressWnd.h"
#include "maildoc/frames/CMailHeaderEntryWnd.h"
#include "maildoc/frames/CMailHeaderTitleWnd.h"
#include "maildoc/frames/HeaderMessages.h"
#include "maildoc/people/CPersonListCtrl.h"
#include "maildoc/people/PersonMessages.h"
#include "maildoc/write/CMailWriteHeader.h"
#include "suite/CStringTable.h"

#include <QApplication>
#include <QPushButton>

using namespace WriteTest;

namespace {
QString names(const std::vector<TAddress>& list)
{
    QStringList out;
    for (const TAddress& a : list)
        out << QString::fromStdString(a.name) + "<" + QString::fromStdString(a.address) + ">";
    return out.join(", ");
}

} // namespace

// The tests share one host and one address book, filled once with three people. Each test builds
// its own window, but a person added to the book stays there for the tests that follow unless it
// is deleted again.
class TestWriteHeader : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;

    struct THeaderWindow
    {
        QWidget parent;
        CMailWriteHeader* header = new CMailWriteHeader;
        // The header is configured before Create, and its height is read only after that. The
        // parent takes the same 640 pixels of width and the same height, so the header fills it
        // exactly.
        explicit THeaderWindow(bool pane)
        {
            header->ConfigureForWrite(pane);
            header->Create(&parent, 7010);
            parent.resize(640, header->GetHeight());
            header->setGeometry(0, 0, 640, header->GetHeight());
            parent.show();
        }
    };

private slots:
    void initTestCase()
    {
        m_host = std::make_unique<TestHost>();
        QVERIFY(startComponent(QStringLiteral("write-header")));
        // The names are already in alphabetical order, so Ann, Bob and Carol are rows 0, 1 and 2
        // of the pane's list. Tests that select by row number depend on this.
        for (const auto& [name, address] :
             std::vector<std::pair<std::string, std::string>>{{"Ann Other", "ann@other.org"},
                                                              {"Bob Builder", "bob@build.org"},
                                                              {"Carol Singer", "carol@sing.org"}})
            QVERIFY(addPerson(name, address) != INVALID_PERSON_ID);
    }
    void cleanupTestCase()
    {
        m_host.reset();
        MailDocComponent::ShutdownDocComponent();
    }
    void init() { resetScripts(); }

    void layoutWithAndWithoutThePane_data()
    {
        QTest::addColumn<bool>("pane");
        QTest::newRow("labels") << false;
        QTest::newRow("buttons and the address book") << true;
    }
    void layoutWithAndWithoutThePane()
    {
        QFETCH(bool, pane);
        THeaderWindow w(pane);
        QVERIFY(QTest::qWaitForWindowExposed(&w.parent));
        CMailWriteHeader& h = *w.header;
        // The expected height is not four equal rows: three count at the row height, and the
        // remainder is one line of bold text plus 20 pixels.
        QFont bold = QApplication::font();
        bold.setWeight(QFont::Bold);
        // To, Cc, Bcc and Subject.
        QCOMPARE(h.GetHeight(), 3 * h.GetRowHeight() + QFontMetrics(bold).height() + 20);
        // A position of -1 marks a row that this header does not have.
        QCOMPARE(h.RowPositions()[HR_FROM], -1);
        QCOMPARE(h.RowPositions()[HR_DATE], -1);
        QVERIFY(h.AddressCtrl(HR_BCC) && h.EditCtrl(HR_SUBJECT) && !h.AddressCtrl(HR_FROM));
        QCOMPARE(h.IsPaneShown(), pane);
        QCOMPARE(h.TitleWnd()->ButtonsShown(), pane);
        for (int row : {HR_TO, HR_CC, HR_BCC})
            QCOMPARE(h.TitleWnd()->Button(row)->isVisible(), pane);
        // The columns run pane, titles, entries from left to right, and a hidden pane counts as
        // zero width. QRect::right() is left + width - 1, so entries reaching the edge of a 640
        // pixel window end at 639.
        const int pw = pane ? h.AddressPane()->GetWidth() : 0;
        QCOMPARE(h.TitleWnd()->geometry().left(), pw);
        QCOMPARE(h.EntryWnd()->geometry().left(), pw + h.TitleWnd()->GetWidth());
        QCOMPARE(h.EntryWnd()->geometry().right(), 639);
        if (pane) {
            const CMailHeaderAddressWnd* p = h.AddressPane();
            // The extra 10 pixels are the list's margins of 5 on the left and right. Above and
            // below it the margin is 10, hence the height less 20.
            QCOMPARE(p->geometry(), QRect(0, 0, p->GetListWidth() + 10, h.GetHeight()));
            QCOMPARE(p->GetListWidth(),
                     QFontMetrics(QApplication::font()).horizontalAdvance(QString(16, 'M')));
            QCOMPARE(p->List()->geometry(), QRect(5, 10, p->GetListWidth(), h.GetHeight() - 20));
            // The first person starts selected and focused.
            QCOMPARE(p->List()->GetSelectedRows(), QList<int>{0});
            QCOMPARE(p->List()->GetFocusedRow(), 0);
        }
        h.AddTo(QStringLiteral("Ann Other"), QStringLiteral("ann@other.org"));
        h.AddCcText(QStringLiteral("bob b"));
        h.SetSubject(QStringLiteral("Quarterly figures"));
        keepPicture(w.parent, pane ? "write-header-pane.png" : "write-header.png");
    }

    void togglingThePane()
    {
        THeaderWindow w(false);
        CMailWriteHeader& h = *w.header;
        const QRect entryAlone = h.EntryWnd()->geometry();
        QVERIFY(ShowHeaderAddressPane(&h, true));
        // The result tells whether anything changed, so asking for a pane that is already shown
        // gives false.
        QVERIFY(!ShowHeaderAddressPane(&h, true));
        QVERIFY(h.AddressPane() && h.AddressPane()->isVisible());
        QVERIFY(h.TitleWnd()->Button(HR_CC)->isVisible());
        QCOMPARE(h.EntryWnd()->geometry().left(), entryAlone.left() + h.AddressPane()->GetWidth());
        QVERIFY(ShowHeaderAddressPane(&h, false));
        // Hiding leaves no pane behind to ask for, so a pointer fetched while it was shown must
        // not be kept across this call.
        QVERIFY(!h.AddressPane());
        QVERIFY(!h.TitleWnd()->Button(HR_CC)->isVisible());
        QCOMPARE(h.EntryWnd()->geometry(), entryAlone);

        // The read window's header has no pane to show.
        QWidget parent;
        // Declared after its parent so that it is destroyed first. A QWidget deletes the children
        // it still has, which must not happen to an object on the stack.
        CMailHeader read;
        read.Configure(true, true, false, false, true, true, false, false, true, false);
        QVERIFY(read.Create(&parent, 7010));
        QVERIFY(!ShowHeaderAddressPane(&read, true));
        QVERIFY(!read.AddressPane());
    }

    void buttonsAddThePanesSelectionInListOrder()
    {
        THeaderWindow w(true);
        CMailWriteHeader& h = *w.header;
        CPersonListCtrl* list = h.AddressPane()->List();
        // Rows sort by name: Ann, Bob, Carol.
        list->SelectRow(2);
        // The false keeps row 2 selected. Carol is picked before Ann on purpose: the expected text
        // has Ann first, so list order decides and not the order of selection.
        list->SelectRow(0, false);
        h.TitleWnd()->Button(HR_CC)->click();
        // QTRY_COMPARE keeps processing events until the values match, so the row may be filled
        // after click() has returned.
        QTRY_COMPARE(h.AddressCtrl(HR_CC)->toPlainText(), QStringLiteral("Ann Other; Carol Singer"));
        QCOMPARE(names(h.GetTypedCc()),
                 QStringLiteral("Ann Other<ann@other.org>, Carol Singer<carol@sing.org>"));
        QCOMPARE(h.AddressCtrl(HR_CC)->Ranges().size(), std::size_t(2));

        // Without the second argument the earlier selection is replaced, so only Bob goes to Bcc.
        list->SelectRow(1);
        h.TitleWnd()->Button(HR_BCC)->click();
        QTRY_COMPARE(h.AddressCtrl(HR_BCC)->toPlainText(), QStringLiteral("Bob Builder"));
        // A double-click adds to To.
        SendWindowMessage(h.AddressPane(), WM_MBX_PERSON_DBLCLK);
        // The message names no person; what arrives in To is the row that is still selected, Bob.
        QTRY_COMPARE(h.AddressCtrl(HR_TO)->toPlainText(), QStringLiteral("Bob Builder"));
    }

    void paneAnswersTheListsRequests()
    {
        THeaderWindow w(true);
        CMailHeaderAddressWnd* pane = w.header->AddressPane();
        DialogScript::Push(QStringLiteral("EditPerson"), IDOK,
                           {{"name", "Dora Explorer"}, {"address", "dora@x.org"}});
        // The count is taken before the call and compared as a difference, so earlier uses of the
        // same dialog do not matter.
        const int asked = DialogScript::TimesAsked(QStringLiteral("EditPerson"));
        pane->List()->OnAdd();
        QCOMPARE(DialogScript::TimesAsked(QStringLiteral("EditPerson")), asked + 1);
        PersonID id = INVALID_PERSON_ID;
        QVERIFY(GetAddressBook()->FindPersonByAddress("dora@x.org", id));
        QCOMPARE(SendWindowMessage(pane, WM_MBX_PERSON_DELETE_QUERY), std::intptr_t(1));
        // Dora is taken out again because the book is shared, and other tests expect exactly three
        // rows.
        QVERIFY(GetAddressBook()->DeletePerson(id));
    }

    void editCommandsGoToThePaneWhenItHasTheFocus()
    {
        THeaderWindow w(true);
        QVERIFY(QTest::qWaitForWindowExposed(&w.parent));
        CMailWriteHeader& h = *w.header;
        h.AddToText(QStringLiteral("someone@x.org"));
        h.AddressCtrl(HR_TO)->setFocus();
        QTRY_VERIFY(h.AddressCtrl(HR_TO)->hasFocus());
        h.AddressCtrl(HR_TO)->SelectAll();
        QVERIFY(h.CanCopy() && h.CanCut());
        CPersonListCtrl* list = h.AddressPane()->List();
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        QVERIFY(h.HasFocusWithin());
        // The selected text in To could be copied a moment ago. With the focus in the list the
        // same questions are answered for the pane, which offers only Select All.
        QVERIFY(!h.CanCut() && !h.CanCopy() && !h.CanPaste());
        QVERIFY(h.CanSelectAll());
        h.SelectAll();
        QCOMPARE(list->GetSelectedRows().size(), list->topLevelItemCount());
    }

    void resolvingByRow()
    {
        THeaderWindow w(false);
        CMailWriteHeader& h = *w.header;
        h.AddToText(QStringLiteral("ann, zed@zoo.org"));
        // The stale entry shows that resolving replaces the contents of the list instead of
        // appending to them.
        std::vector<TAddress> list{{"stale", "x@y.org"}};
        QVERIFY(ResolveHeaderRecipients(&h, HR_TO, list));
        QCOMPARE(names(list), QStringLiteral("Ann Other<ann@other.org>, <zed@zoo.org>"));
        // An empty row counts as resolved: the result is true with no recipients, unlike a row
        // that the header lacks.
        QVERIFY(h.GetResolvedCc(list));
        QVERIFY(list.empty());
        h.AddBccText(QStringLiteral("nobody known"));
        // A name that matches nobody raises a question, and answering No makes the whole
        // resolution fail.
        MessageBoxScript::Push(IDNO);
        QVERIFY(!h.GetResolvedBcc(list));
        // Rows a header does not have resolve to nothing, and say so.
        list = {{"stale", "x@y.org"}};
        QVERIFY(!ResolveHeaderRecipients(&h, HR_FROM, list));
        QVERIFY(list.empty());
    }
};

QTEST_MAIN(TestWriteHeader)
#include "tst_write_header.moc"
