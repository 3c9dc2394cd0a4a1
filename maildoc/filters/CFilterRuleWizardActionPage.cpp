/*
 * Lets the user pick one of six actions, fill in the folder, addresses or reply file it needs, and
 * say whether later rules still run. Load copies the rule into the controls at the end of
 * construction, and OnChoiceChanged then keeps only the chosen row's field and button enabled.
 * OnWizardNext refuses a choice whose field is not filled in, and OnLeave writes the choice back
 * into the rule shared with the other pages. Folders are held as ids in m_moveFolder and
 * m_copyFolder, with the edits showing just their names; addresses and path live in the edits
 * themselves.
 */
#include "maildoc/filters/CFilterRuleWizardActionPage.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/base/MailMessageBox.h"
#include "maildoc/display/FileFilter.h"
#include "maildoc/filters/FilterRuleDescription.h"
#include "maildoc/folders/CSelectFolderDlg.h"
#include "maildoc/people/CPersonSelectDlg.h"
#include "maileng/CFilterRule.h"
#include "maileng/CMailFolderTree.h"
#include "suite/CStringTable.h"
#include "suite/VFileDialog.h"
#include "suite/VMessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr std::uint32_t kFolderGone = 7646;
constexpr std::uint32_t kNoMoveFolder = 7610, kNoCopyFolder = 7611, kNoAddress = 7612, kNoReplyFile = 7613;
constexpr std::uint32_t kFolderCaption = 7647, kFolderPrompt = 7648;
constexpr std::uint32_t kPersonCaption = 7619, kPersonLabel = 7620;
constexpr std::uint32_t kReplyFilter = 7589, kReplyTitle = 7590;

// The position is the choice number: it is also the button's id in the group, its grid row and
// what GetChoice returns. A new or moved entry must therefore agree with kMove to kNothing and
// with kChoiceIds.
const char* const kChoiceCaptions[6] = {
    "Move the message to the folder:",     "Copy the message to the folder:",
    "Permanently delete the message",      "Forward the message to the address(es):",
    "Reply to the message with the file:", "Nothing"};
} // namespace

CFilterRuleWizardActionPage::CFilterRuleWizardActionPage(CFilterRule& rule, QWidget* parent)
    : CFilterRuleWizardPage(rule, kDialogId, QStringLiteral("Filter Rule Wizard - Step 2: Select the Action"),
                            parent),
      m_moveName(new QLineEdit(this)), m_copyName(new QLineEdit(this)), m_addresses(new QLineEdit(this)),
      m_replyFile(new QLineEdit(this)),
      m_stop(new QCheckBox(QStringLiteral("Stop processing rules if message meets conditions"), this))
{
    auto* box = new QGroupBox(
        QStringLiteral("What should be done with messages which meet the conditions you selected?"), this);
    auto* grid = new QGridLayout(box);
    grid->setColumnStretch(1, 1);
    auto* group = new QButtonGroup(this);
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        m_choices[i] = new QRadioButton(QString::fromUtf8(kChoiceCaptions[i]), box);
        SetControlId(m_choices[i], kChoiceIds[i]);
        group->addButton(m_choices[i], int(i));
        grid->addWidget(m_choices[i], int(i), 0);
    }
    // Each change of choice toggles two buttons, the old one off and the new one on; only the
    // second is acted on.
    connect(group, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            OnChoiceChanged();
    });

    // The names are for display only. Were they typed in, they could differ from the folder id
    // that is really saved.
    m_moveName->setReadOnly(true);
    m_copyName->setReadOnly(true);
    // These arrays run in parallel, and m_browse follows the same order: index 2 is the address
    // field, its control ids, its button and the row kForward. OnChoiceChanged and OnWizardNext
    // count on this order too.
    const std::array<QLineEdit*, 4> fields = {m_moveName, m_copyName, m_addresses, m_replyFile};
    const std::array<std::uint32_t, 4> fieldIds = {IDC_MOVE_FOLDER, IDC_COPY_FOLDER, IDC_ADDRESSES,
                                                   IDC_REPLY_FILE};
    const std::array<std::uint32_t, 4> browseIds = {IDC_MOVE_BROWSE, IDC_COPY_BROWSE, IDC_FORWARD_BROWSE,
                                                    IDC_REPLY_BROWSE};
    const std::array<int, 4> rows = {kMove, kCopy, kForward, kReply};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        m_browse[i] = new QPushButton(QStringLiteral("..."), box);
        m_browse[i]->setFixedWidth(32);
        SetControlId(fields[i], fieldIds[i]);
        SetControlId(m_browse[i], browseIds[i]);
        grid->addWidget(fields[i], rows[i], 1);
        grid->addWidget(m_browse[i], rows[i], 2);
    }
    connect(m_browse[0], &QPushButton::clicked, this, [this] { OnBrowseFolder(false); });
    connect(m_browse[1], &QPushButton::clicked, this, [this] { OnBrowseFolder(true); });
    connect(m_browse[2], &QPushButton::clicked, this, &CFilterRuleWizardActionPage::OnBrowseAddresses);
    connect(m_browse[3], &QPushButton::clicked, this, &CFilterRuleWizardActionPage::OnBrowseReplyFile);
    SetControlId(m_stop, IDC_STOP);
    // Tab reads the rows as the eye does: each choice, then its field and its "..." button.
    QWidget* previous = nullptr;
    const auto next = [&previous](QWidget* w) {
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    };
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        next(m_choices[i]);
        // Delete and Nothing match no entry in rows, so Tab goes from them straight to the next
        // choice or to the stop box.
        for (std::size_t f = 0; f < fields.size(); ++f)
            if (rows[f] == int(i)) {
                next(fields[f]);
                next(m_browse[f]);
            }
    }
    next(m_stop);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addSpacing(8);
    layout->addWidget(m_stop);
    layout->addStretch(1);
    Load();
}

void CFilterRuleWizardActionPage::Load()
{
    const CFilterAction& action = m_rule.GetAction();
    // Move is also the fallback for an action the switch does not name.
    int choice = kMove;
    switch (action.GetAction()) {
    case FA_COPY:
        choice = kCopy;
        break;
    case FA_DELETE:
        choice = kDelete;
        break;
    case FA_FORWARD:
        choice = kForward;
        break;
    case FA_REPLY:
        choice = kReply;
        break;
    case FA_NOTHING:
        choice = kNothing;
        break;
    default:
        break;
    }
    if (choice == kMove || choice == kCopy) {
        QString name;
        // When the folder cannot be found its id is dropped, so OnWizardNext refuses the page
        // until another folder is chosen.
        const bool exists = GetFilterFolderName(action.GetTargetFolderID(), name);
        (choice == kCopy ? m_copyFolder : m_moveFolder) =
            exists ? action.GetTargetFolderID() : INVALID_FOLDER_ID;
        GetFolderEdit(choice == kCopy)->setText(name);
    } else if (choice == kForward) {
        m_addresses->setText(QString::fromStdString(action.GetText()));
    } else if (choice == kReply) {
        m_replyFile->setText(QString::fromStdString(action.GetText()));
    }
    // Set before the choice, because OnChoiceChanged may override it: a copy rule keeps its saved
    // value, while a move rule ends up ticked whatever was saved.
    m_stop->setChecked(m_rule.StopIfActionTaken());
    SetChoice(choice);
    // Called directly as well, since checking a button that is already checked sends no toggle
    // signal and the fields would keep their initial state.
    OnChoiceChanged();
}

int CFilterRuleWizardActionPage::GetChoice() const
{
    for (std::size_t i = 0; i < m_choices.size(); ++i)
        if (m_choices[i]->isChecked())
            return int(i);
    return kMove;
}

void CFilterRuleWizardActionPage::SetChoice(int choice)
{
    if (choice >= 0 && choice < int(m_choices.size()))
        m_choices[std::size_t(choice)]->setChecked(true);
}

void CFilterRuleWizardActionPage::OnChoiceChanged()
{
    const int choice = GetChoice();
    // After a move or a delete no later rule could act on the message where it was; "nothing"
    // keeps the box ticked too, so such a rule shields the message from the rules below it.
    if (choice == kMove || choice == kDelete || choice == kNothing) {
        // The tick is not undone later: going from Copy to Move and back to Copy enables the box
        // again but leaves it ticked until the user clears it.
        m_stop->setChecked(true);
        m_stop->setEnabled(false);
    } else {
        m_stop->setEnabled(true);
    }
    const std::array<int, 4> rows = {kMove, kCopy, kForward, kReply};
    const std::array<QLineEdit*, 4> fields = {m_moveName, m_copyName, m_addresses, m_replyFile};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        fields[i]->setEnabled(choice == rows[i]);
        m_browse[i]->setEnabled(choice == rows[i]);
    }
}

bool CFilterRuleWizardActionPage::CanSelectFolder(FolderID folderId)
{
    CMailFolderTree* tree = GetMailFolderTree();
    TFolderInfo info;
    // The tests run from left to right, so the tree is not used when it is null and an id it does
    // not know is refused.
    if (!tree || folderId == INVALID_FOLDER_ID || !tree->GetFolderInfo(folderId, info))
        return false;
    // The root, the inbox and the outbox exist but cannot be the target of a rule.
    return folderId != tree->GetRootFolderID() && folderId != tree->GetInboxFolderID() &&
           folderId != tree->GetOutboxFolderID();
}

void CFilterRuleWizardActionPage::OnBrowseFolder(bool copy)
{
    // A reference, so the same code starts the dialog at the current folder of the right row and
    // stores the new one there.
    FolderID& target = copy ? m_copyFolder : m_moveFolder;
    CSelectFolderDlg dlg(CStringTable::Load(kFolderCaption), CStringTable::Load(kFolderPrompt), target, this,
                         this);
    if (dlg.DoModal() != IDOK)
        return;
    QString name;
    // The name is looked up before anything is stored. If that fails, the former id and name both
    // stay, still matching each other.
    if (!GetFilterFolderName(dlg.GetSelectedFolderID(), name))
        return;
    target = dlg.GetSelectedFolderID();
    GetFolderEdit(copy)->setText(name);
}

void CFilterRuleWizardActionPage::OnBrowseAddresses()
{
    CPersonSelectDlg dlg(CStringTable::Load(kPersonCaption), CStringTable::Load(kPersonLabel),
                         GetAddressBook(), this);
    if (dlg.DoModal() != IDOK)
        return;
    QStringList chosen;
    for (const CPerson& p : dlg.GetSelectedPersons())
        chosen << QString::fromStdString(p.GetAddress());
    if (chosen.isEmpty())
        return;
    // Chosen addresses are added to those already there: "x" with y and z chosen becomes "x; y;
    // z". A blank field gets no separator in front.
    QString text = m_addresses->text();
    if (!text.trimmed().isEmpty())
        text += QStringLiteral("; ");
    m_addresses->setText(text + chosen.join(QStringLiteral("; ")));
}

void CFilterRuleWizardActionPage::OnBrowseReplyFile()
{
    const QString path =
        VFileDialog::GetOpenFileName(this, CStringTable::Load(kReplyTitle), m_replyFile->text(),
                                     FileFilterFromTable(CStringTable::Load(kReplyFilter)));
    // The chooser shows only files that exist; a scripted or vanished one is not taken either.
    if (!path.isEmpty() && QFileInfo(path).isFile())
        m_replyFile->setText(path);
}

void CFilterRuleWizardActionPage::OnSetActive()
{
    // Comes up on each visit while the rule waits for its folder; once OnWizardNext has accepted
    // the page the state is cleared and the message stays away.
    if (m_rule.GetState() == FRS_NEEDS_FOLDER)
        MailMessageBox(this, kFolderGone, MB_OK | MB_ICONWARNING);
}

bool CFilterRuleWizardActionPage::OnWizardNext()
{
    // Refusal and focus are set as a pair, so focus is not null whenever it is used below. For
    // folders it goes to the browse button, because the name field is read-only.
    std::uint32_t refusal = 0;
    QWidget* focus = nullptr;
    switch (GetChoice()) {
    case kMove:
        if (m_moveFolder == INVALID_FOLDER_ID)
            refusal = kNoMoveFolder, focus = m_browse[0];
        break;
    case kCopy:
        if (m_copyFolder == INVALID_FOLDER_ID)
            refusal = kNoCopyFolder, focus = m_browse[1];
        break;
    case kForward:
        if (m_addresses->text().trimmed().isEmpty())
            refusal = kNoAddress, focus = m_addresses;
        break;
    case kReply:
        if (m_replyFile->text().trimmed().isEmpty())
            refusal = kNoReplyFile, focus = m_replyFile;
        break;
    default:
        break;
    }
    if (refusal) {
        MailMessageBox(this, refusal, MB_OK | MB_ICONWARNING);
        focus->setFocus();
        return false;
    }
    // Reached only with a complete choice, so the rule no longer lacks a folder. A rule that was
    // switched off stays off.
    if (m_rule.GetState() == FRS_NEEDS_FOLDER)
        m_rule.SetState(FRS_ENABLED);
    return true;
}

// Stores what the chosen action needs and nothing else: addresses typed before switching to Delete
// remain in their field but do not reach the rule. There is no check here; that is the part of
// OnWizardNext.
void CFilterRuleWizardActionPage::OnLeave()
{
    switch (GetChoice()) {
    case kMove:
        m_rule.SetAction({FA_MOVE, m_moveFolder, {}});
        break;
    case kCopy:
        m_rule.SetAction({FA_COPY, m_copyFolder, {}});
        break;
    case kDelete:
        m_rule.SetAction({FA_DELETE, INVALID_FOLDER_ID, {}});
        break;
    case kForward:
        // Saved as typed, since trimming is used only for the test of emptiness. toStdString
        // writes UTF-8 and fromStdString in Load reads it, so other scripts survive the round
        // trip.
        m_rule.SetAction({FA_FORWARD, INVALID_FOLDER_ID, m_addresses->text().toStdString()});
        break;
    case kReply:
        m_rule.SetAction({FA_REPLY, INVALID_FOLDER_ID, m_replyFile->text().toStdString()});
        break;
    default:
        m_rule.SetAction({FA_NOTHING, INVALID_FOLDER_ID, {}});
        break;
    }
    // Read from the box for every action; OnChoiceChanged has already forced the tick for Move,
    // Delete and Nothing.
    m_rule.SetStopIfActionTaken(m_stop->isChecked());
}
