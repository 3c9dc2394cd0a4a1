// Tab walks every dialog of the component and of the suite in the order the eye reads it: top to
// bottom, left to right within a row, and past every control that takes the keyboard.

#include "ComponentStart.h"
#include "FocusOrder.h"
#include "TestHost.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/comm/CCommunicationStatusDlg.h"
#include "maildoc/comm/CPasswordFailureDlg.h"
#include "maildoc/display/COpenAttachmentDlg.h"
#include "maildoc/display/CViewMessageSourceDlg.h"
#include "maildoc/filters/CFilterEditorDlg.h"
#include "maildoc/filters/CFilterRuleWizard.h"
#include "maildoc/folders/CNewFolderDlg.h"
#include "maildoc/folders/CRenameFolderDlg.h"
#include "maildoc/folders/CSelectFolderDlg.h"
#include "maildoc/frames/CMultipleMatchesFoundDlg.h"
#include "maildoc/frames/CSuggestionsDlg.h"
#include "maildoc/messagelist/CFindMessageDlg.h"
#include "maildoc/people/CEditPersonDlg.h"
#include "maildoc/people/CPersonListEditorDlg.h"
#include "maildoc/people/CPersonPropertiesDlg.h"
#include "maildoc/people/CPersonSelectDlg.h"
#include "maildoc/shell/CCheckDefaultMailDlg.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maildoc/spelling/CSpellCheckDlg.h"
#include "maildoc/spelling/CSpellCheckSource.h"
#include "maileng/CFilterRules.h"
#include "maileng/CMailEngine.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CPersonList.h"
#include "suite/CAlwaysShowDlg.h"
#include "suite/VTips.h"

#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>
#include <functional>
#include <memory>
#include <utility>

namespace {
using TMake = std::function<std::unique_ptr<QWidget>()>;

// The one text the spelling check looks at.
class COneText : public CSpellCheckSource
{
public:
    // Borrows the text: the caller keeps it alive for as long as this source is used.
    explicit COneText(QTextEdit* text) : m_text(text) {}
    // Rewinds the source, so that a second check over the same object is given the text again
    // instead of an immediate end.
    void BeginSpellCheck() override { m_given = false; }
    // The exchange returns the old flag and sets it in one step: the first call sees false and
    // hands out the text, the second sees true and returns null, which ends the walk.
    QTextEdit* GetNextSpellCheckControl() override { return std::exchange(m_given, true) ? nullptr : m_text; }
    void EndSpellCheck() override {}

private:
    QTextEdit* m_text;
    bool m_given = false;
};
} // namespace
// Needed for addColumn and QFETCH to carry a TMake. The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(TMake)

class TestDialogFocus : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestHost> m_host;
    // Lives as long as the test object, so the file written for the Message Source row is still
    // there when that row runs.
    QTemporaryDir m_dir;
    std::unique_ptr<CFilterRules> m_rules;
    std::unique_ptr<QTextEdit> m_text;
    std::unique_ptr<COneText> m_spellSource;

private slots:
    void initTestCase()
    {
        SetVTipsEnabled(false);
        m_host = std::make_unique<TestHost>();
        // The address book and the engine used below belong to the running component, so this has
        // to come first.
        QVERIFY(StartComponentOnProfile("focus"));
        PersonID id = INVALID_PERSON_ID;
        QVERIFY(GetAddressBook()->AddPerson("Ann Archer", "ann@example.org", id));
        CFilterRules* rules = nullptr;
        QVERIFY(GetMailEngine().OpenFilterRules(rules));
        // The engine hands the rules out through a raw pointer; from here on the member owns them.
        m_rules.reset(rules);
        m_text = std::make_unique<QTextEdit>();
        // The misspelled "recieve" is deliberate: it gives the spelling check a word to stop at.
        m_text->setPlainText(QStringLiteral("I recieve the mail"));
        m_spellSource = std::make_unique<COneText>(m_text.get());
    }
    void cleanupTestCase()
    {
        // The order matters: the rules go while the engine still runs, the spelling source goes
        // before the text it points to, and the component shuts down while its host still exists.
        m_rules.reset();
        m_spellSource.reset();
        m_text.reset();
        MailDocComponent::ShutdownDocComponent();
        m_host.reset();
    }

    // The rows hold factories, not widgets. Each dialog is built when its own row runs, so no two
    // rows share a window or its focus state.
    void tabFollowsTheReadingOrder_data()
    {
        QTest::addColumn<TMake>("make");
        // Taking a TMake lets each lambda return its own dialog type; std::function converts the
        // result to a unique_ptr to QWidget.
        const auto row = [](const char* name, const TMake& make) { QTest::newRow(name) << make; };
        const QString source = m_dir.filePath("source.eml");
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("From: ann@example.org\r\nSubject: hi\r\n\r\nhello\r\n");
        f.close();
        // The lambdas copy these plain pointers; the members keep the objects alive until
        // cleanupTestCase.
        CFilterRules* rules = m_rules.get();
        COneText* spelling = m_spellSource.get();

        row("Rename Folder", [] { return std::make_unique<CRenameFolderDlg>("Projects", true); });
        row("New Folder", [] { return std::make_unique<CNewFolderDlg>(); });
        row("Select Folder", [] {
            return std::make_unique<CSelectFolderDlg>(
                "Move", "Select a folder:", GetMailFolderTree()->GetInboxFolderID(), nullptr);
        });
        row("Open Attachment", [] { return std::make_unique<COpenAttachmentDlg>(); });
        // The path is captured by value because the lambda runs after this function has returned.
        // The same holds for the people list below.
        row("Message Source", [source] { return std::make_unique<CViewMessageSourceDlg>(source); });
        row("Find Message", [] { return std::make_unique<CFindMessageDlg>("report"); });
        row("Default Mail Client", [] { return std::make_unique<CCheckDefaultMailDlg>(nullptr); });
        const std::vector<CPerson> people{{1, "Ann Archer", "ann@example.org"},
                                          {2, "Anna Bell", "anna@example.org"}};
        row("Multiple Matches Found",
            [people] { return std::make_unique<CMultipleMatchesFoundDlg>("ann", people); });
        row("Name Not Found",
            [people] { return std::make_unique<CSuggestionsDlg>("anne", people, GetAddressBook()); });
        row("Filter Editor", [rules] { return std::make_unique<CFilterEditorDlg>(rules); });
        // One row for each page, since each has its own controls to walk. The row name counts from
        // one, so a page id of 1 reads "page 2".
        for (int page :
             {CFilterRuleWizard::kConditionPage, CFilterRuleWizard::kActionPage, CFilterRuleWizard::kAddPage})
            QTest::newRow(qPrintable(QStringLiteral("Filter Rule Wizard page %1").arg(page + 1)))
                << TMake([page] {
                       CFilterRule rule;
                       rule.SetRuleName("Reports");
                       rule.AddCondition({FT_USER, FF_SUBJECT, FC_CONTAINS, "report"});
                       rule.SetAction(
                           {FA_FORWARD, INVALID_FOLDER_ID, "ann@example.org"}); // a field and its "..."
                       auto w = std::make_unique<CFilterRuleWizard>(&rule);
                       // A wizard has no current page until it is shown, so show() must come
                       // before the stepping.
                       w->show();
                       // Steps forward as a user would. The loop ends only when next() reaches the
                       // wanted id, so page ids must rise along the way and the rule must be
                       // complete enough for each earlier page to let go.
                       while (w->currentId() < page)
                           w->next();
                       return w;
                   });
        row("Check Spelling", [spelling] {
            auto dlg = std::make_unique<CSpellCheckDlg>(spelling);
            // A failed Init() becomes a null widget, which the test function reports as a failure
            // of this row.
            return dlg->Init() ? std::move(dlg) : nullptr;
        });
        row("Communication Status", [] { return std::make_unique<CCommunicationStatusDlg>(nullptr); });
        row("Password Failure",
            [] { return std::make_unique<CPasswordFailureDlg>("Ann", "pop.example.org"); });
        row("Edit Person",
            [] { return std::make_unique<CEditPersonDlg>("Add", "Ann Archer", "ann@example.org"); });
        row("Person Properties", [] {
            return std::make_unique<CPersonPropertiesDlg>("Properties", "Ann Archer", "ann@example.org");
        });
        row("Select Persons",
            [] { return std::make_unique<CPersonSelectDlg>("Select", "Addresses:", GetAddressBook()); });
        row("Address Book", [] {
            return std::make_unique<CPersonListEditorDlg>(CPersonListEditorDlg::AddressBookUse(),
                                                          GetAddressBook());
        });
        row("Always Show note", [] {
            return std::make_unique<CAlwaysShowDlg>(
                6003, "Note", "Something to know.", "Always show this",
                std::vector<std::pair<int, QString>>{{1, "Yes"}, {2, "No"}});
        });
    }
    void tabFollowsTheReadingOrder()
    {
        QFETCH(TMake, make);
        // Owned by this call, so the dialog is destroyed before the next row builds its own.
        const std::unique_ptr<QWidget> w = make();
        QVERIFY(w);
        // An empty string means the order is right; otherwise the text describes the mismatch and
        // becomes the failure message.
        const QString wrong = FocusOrder::Check(*w);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

// Creates the QApplication that widgets need. The moc include after it is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDialogFocus)
#include "tst_dialogfocus.moc"
