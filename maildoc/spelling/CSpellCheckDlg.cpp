/*
 * Runs an interactive spelling check over the text controls a source hands out, one after another.
 * The plain text of each control goes to the CWSpell engine, whose events come back through
 * OnSpellEvent as a problem to show, an edit to repeat in the control, or the end of the text.
 * Button handlers perform one engine action and then call Continue to move on to the next event.
 * m_begun and m_ended make sure that a source told of the beginning is told of the end once,
 * however the dialog closes.
 */
#include "maildoc/spelling/CSpellCheckDlg.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/base/MailMessageBox.h"
#include "maildoc/spelling/CSpellCheckSource.h"
#include "maildoc/spelling/SpellDictionaries.h"
#include "maileng/CMailEngine.h"
#include "suite/CStringTable.h"
#include "suite/VMessageBox.h"
#include "suite/WaitCursor.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextCursor>
#include <QTextEdit>

namespace {
constexpr std::uint32_t kNoDictionary = 7985;
constexpr std::uint32_t kWordNotSaved = 7986;
const QString kSupplementLexicon = QStringLiteral("vtrlsupl.tlx");

// Words not in the dictionary have no case of their own and get the default text, which is also
// the label's first text.
std::uint32_t LabelText(int eventId)
{
    switch (eventId) {
    case CWSpell::SE_CONTAINS_DIGITS:
        return 7664;
    case CWSpell::SE_MIXED_CASE:
        return 7663;
    case CWSpell::SE_DOUBLE_WORD:
        return 7662;
    case CWSpell::SE_CAPITALIZATION:
        return 7660;
    case CWSpell::SE_CONSIDER_CHANGING:
        return 7661;
    default:
        return 7659;
    }
}
} // namespace

CSpellCheckDlg::CSpellCheckDlg(CSpellCheckSource* source, QWidget* parent)
    : CVDialog(kDialogId, parent), m_spell(SpellDictionaries::SearchDirs()), m_source(source),
      m_problemLabel(new QLabel(CStringTable::Load(7659), this)), m_wordEdit(new QLineEdit(this)),
      m_replacementEdit(new QLineEdit(this)), m_suggestions(new QListWidget(this)),
      m_ignore(new QPushButton(QStringLiteral("Ignore"), this)),
      m_ignoreAll(new QPushButton(QStringLiteral("Ignore All"), this)),
      m_change(new QPushButton(QStringLiteral("Change"), this)),
      m_changeAll(new QPushButton(QStringLiteral("Change All"), this)),
      m_undo(new QPushButton(QStringLiteral("Undo"), this)),
      m_add(new QPushButton(QStringLiteral("Add To Dictionary"), this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QLatin1String(kScriptName));
    m_replacementEdit->setObjectName(QStringLiteral("replacement"));
    m_suggestions->setObjectName(QStringLiteral("suggestion"));
    setWindowTitle(CStringTable::Load(kDialogId));
    SetHelpInfo(QStringLiteral("MAILBOX.HLP"), kDialogId);
    m_wordEdit->setReadOnly(true);
    BuildLayout();

    // Connected before Init starts the engine, as the first event can arrive during Start.
    connect(&m_spell, &CWSpell::Event, this, &CSpellCheckDlg::OnSpellEvent);
    connect(m_ignore, &QPushButton::clicked, this, &CSpellCheckDlg::OnIgnore);
    connect(m_ignoreAll, &QPushButton::clicked, this, &CSpellCheckDlg::OnIgnoreAll);
    connect(m_change, &QPushButton::clicked, this, &CSpellCheckDlg::OnChange);
    connect(m_changeAll, &QPushButton::clicked, this, &CSpellCheckDlg::OnChangeAll);
    connect(m_undo, &QPushButton::clicked, this, &CSpellCheckDlg::OnUndo);
    connect(m_add, &QPushButton::clicked, this, &CSpellCheckDlg::OnAdd);
    connect(m_cancel, &QPushButton::clicked, this, &CSpellCheckDlg::reject);
    // textChanged also fires for setText, unlike textEdited. That is how a suggestion or a word
    // filled in by code reaches the engine without a separate call.
    connect(m_replacementEdit, &QLineEdit::textChanged, this, &CSpellCheckDlg::OnReplacementChanged);
    connect(m_wordEdit, &QLineEdit::textChanged, this, &CSpellCheckDlg::UpdateButtons);
    connect(m_suggestions, &QListWidget::currentRowChanged, this, &CSpellCheckDlg::OnSuggestionSelected);
    connect(m_suggestions, &QListWidget::itemDoubleClicked, this, &CSpellCheckDlg::OnSuggestionActivated);
}

CSpellCheckDlg::~CSpellCheckDlg()
{
    // A dialog destroyed in the middle of a check still tells its source that the check is over.
    if (m_begun && !m_ended && m_source)
        m_source->EndSpellCheck();
}

void CSpellCheckDlg::BuildLayout()
{
    auto* changeTo = new QLabel(QStringLiteral("Change to:"), this);
    changeTo->setBuddy(m_replacementEdit);
    auto* suggestionsLabel = new QLabel(QStringLiteral("Suggestions:"), this);
    suggestionsLabel->setBuddy(m_suggestions);

    SetControlId(m_problemLabel, IDC_PROBLEM_LABEL);
    SetControlId(m_wordEdit, IDC_PROBLEM_WORD);
    SetControlId(m_replacementEdit, IDC_REPLACEMENT);
    SetControlId(m_suggestions, IDC_SUGGESTIONS);
    SetControlId(m_ignore, IDC_IGNORE);
    SetControlId(m_ignoreAll, IDC_IGNORE_ALL);
    SetControlId(m_change, IDC_CHANGE);
    SetControlId(m_changeAll, IDC_CHANGE_ALL);
    SetControlId(m_undo, IDC_UNDO);
    SetControlId(m_add, IDC_ADD);
    SetControlId(m_cancel, IDCANCEL);
    // An auto-default button would take over the Enter key on getting the focus; with this off,
    // Change keeps it.
    for (QPushButton* b : {m_ignore, m_ignoreAll, m_changeAll, m_undo, m_add, m_cancel})
        b->setAutoDefault(false);
    m_change->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_problemLabel, 0, 0);
    grid->addWidget(m_wordEdit, 1, 0);
    grid->addWidget(changeTo, 2, 0);
    grid->addWidget(m_replacementEdit, 3, 0);
    grid->addWidget(suggestionsLabel, 4, 0);
    // The list spans rows 5 to 8 beside the lower buttons. Row 7 takes the spare height, so those
    // buttons stay together at the top.
    grid->addWidget(m_suggestions, 5, 0, 4, 1);
    grid->addWidget(m_ignore, 1, 1);
    grid->addWidget(m_ignoreAll, 1, 2);
    grid->addWidget(m_change, 3, 1);
    grid->addWidget(m_changeAll, 3, 2);
    grid->addWidget(m_add, 5, 1, 1, 2);
    grid->addWidget(m_undo, 6, 1);
    grid->addWidget(m_cancel, 6, 2);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(0, 1);
    m_suggestions->setMinimumHeight(90);
    setMinimumWidth(460);
}

// Answers true only if the dialog still has something to show. A missing dictionary, a source
// without controls or a text without problems can all finish the check here.
bool CSpellCheckDlg::Init()
{
    if (!m_spell.HasDictionary()) {
        MailMessageBox(parentWidget(), kNoDictionary, MB_OK | MB_ICONWARNING);
        // Marked as ended without having begun: the source has not been told of a check, so it
        // must not be told of an end.
        m_ended = true;
        setResult(IDCANCEL);
        return false;
    }
    m_begun = true;
    m_source->BeginSpellCheck();
    m_textCtrl = m_source->GetNextSpellCheckControl();
    EnableToolTips(true);
    m_problemFound = false;
    m_userDictionary = QString::fromStdString(GetMailEngine().GetUserDictionaryPath());
    // The engine takes its lexicons as one comma-separated list, the user's own dictionary first.
    m_spell.SetUserLexiconFiles(m_userDictionary + QLatin1Char(',') + kSupplementLexicon);
    UpdateButtons();
    if (!m_textCtrl) {
        // Nothing to check counts as a completed check, not as a cancelled one.
        EndCheck(IDOK);
    } else {
        m_spell.SetText(m_textCtrl->toPlainText());
        m_spell.Start();
    }
    return !m_ended;
}

int CSpellCheckDlg::DoModal()
{
    // A check already over must not reach exec: the earlier done would have no effect on it and
    // the dialog would stay open. The result set by Init or EndCheck is used instead.
    if (!Init())
        return result() == IDOK ? IDOK : IDCANCEL;
    return exec() == IDOK ? IDOK : IDCANCEL;
}

// The engine works on its own copy of the text, so each edit it reports is repeated in the control
// to keep later offsets valid. Events not listed are problems that wait for the user.
void CSpellCheckDlg::OnSpellEvent(int eventId, qint32 param)
{
    switch (eventId) {
    case CWSpell::SE_END_OF_TEXT:
        OnEndOfText();
        break;
    case CWSpell::SE_REPLACE_TEXT:
        ReplaceRange(m_spell.GetReplacedOffset(), m_spell.GetReplacedText().size(),
                     m_spell.GetReplacementText());
        break;
    case CWSpell::SE_REPLACE_PROBLEM_WORD:
        ReplaceRange(m_spell.GetProblemOffset(), m_spell.GetProblemWord().size(),
                     m_spell.GetReplacementWord());
        break;
    case CWSpell::SE_DELETE_WORD:
        // The place to delete comes with the event; only the length is taken from the problem
        // word.
        ReplaceRange(param, m_spell.GetProblemWord().size(), QString());
        break;
    default:
        ShowProblem(eventId);
        break;
    }
}

void CSpellCheckDlg::ShowProblem(int eventId)
{
    m_problemFound = true;
    // Every problem starts out of double-word mode, so the buttons a doubled word disables come
    // back for the next problem however the doubled word was dealt with.
    m_doubleWordMode = false;
    m_problemLabel->setText(CStringTable::Load(LabelText(eventId)));
    m_wordEdit->setText(m_spell.GetProblemWord());
    if (eventId == CWSpell::SE_DOUBLE_WORD) {
        // An empty replacement turns the Change button into Delete, which is the remedy for a
        // doubled word.
        m_replacementEdit->clear();
        // Suggestions for the word before would only mislead here.
        m_suggestions->clear();
        m_doubleWordMode = true;
    } else {
        // Goes back to the engine through OnReplacementChanged. FillSuggestions may then overwrite
        // it with the first suggestion.
        m_replacementEdit->setText(m_spell.GetReplacementWord());
        if (eventId == CWSpell::SE_NOT_IN_DICTIONARY || eventId == CWSpell::SE_CONTAINS_DIGITS)
            FillSuggestions();
        else
            m_suggestions->clear();
    }
    UpdateButtons();
    if (m_textCtrl) {
        // Selects the word in the control: a word of 4 letters at offset 20 puts the anchor at 20
        // and the cursor at 24.
        QTextCursor c = m_textCtrl->textCursor();
        c.setPosition(m_spell.GetProblemOffset());
        c.setPosition(static_cast<int>(m_spell.GetProblemOffset() + m_spell.GetProblemWord().size()),
                      QTextCursor::KeepAnchor);
        m_textCtrl->setTextCursor(c);
        m_textCtrl->ensureCursorVisible();
    }
}

void CSpellCheckDlg::FillSuggestions()
{
    const CWaitCursor wait;
    // Keeps the list from calling OnSuggestionSelected while it is refilled. The replacement box
    // is not blocked, so the text set below still reaches the engine.
    QSignalBlocker block(m_suggestions);
    m_suggestions->clear();
    m_spell.Suggest();
    for (short i = 0; i < m_spell.GetSuggestionCount(); ++i)
        m_suggestions->addItem(m_spell.GetSuggestion(i));
    // Without suggestions the box keeps the word ShowProblem put there.
    if (m_suggestions->count() > 0) {
        m_suggestions->setCurrentRow(0);
        m_replacementEdit->setText(m_suggestions->item(0)->text());
    }
}

// Works out every button afresh from the two boxes, the double-word mode and the engine's undo
// state, so it must run after a change to any of them.
void CSpellCheckDlg::UpdateButtons()
{
    const bool word = !m_wordEdit->text().isEmpty();
    const bool replacement = !m_replacementEdit->text().isEmpty();
    m_change->setEnabled(word);
    // The caption follows the same test OnChange uses to choose between deleting and replacing.
    m_change->setText(replacement ? QStringLiteral("Change") : QStringLiteral("Delete"));
    m_changeAll->setEnabled(replacement && !m_doubleWordMode);
    m_add->setEnabled(word && !m_doubleWordMode);
    m_ignoreAll->setEnabled(!m_doubleWordMode);
    m_undo->setEnabled(m_spell.GetCanUndo());
}

// The length is that of the old text, not the new: replacing "teh" at offset 10 selects 10 to 13,
// whatever goes in. An empty text simply removes the selection.
void CSpellCheckDlg::ReplaceRange(qsizetype offset, qsizetype length, const QString& text)
{
    if (!m_textCtrl)
        return;
    // One step of the editor's own undo history: the user can still take back what was typed
    // before, which switching undo off for the correction would throw away.
    QTextCursor c(m_textCtrl->document());
    c.setPosition(int(offset));
    c.setPosition(int(offset + length), QTextCursor::KeepAnchor);
    c.insertText(text);
    m_textCtrl->setTextCursor(c);
}

// Moves on to the source's next control and restarts the engine on it; the check is complete only
// when the source answers null.
void CSpellCheckDlg::OnEndOfText()
{
    m_textCtrl = m_source->GetNextSpellCheckControl();
    if (m_textCtrl) {
        m_spell.SetText(m_textCtrl->toPlainText());
        m_spell.Start();
        return;
    }
    EndCheck(IDOK);
}

void CSpellCheckDlg::EndCheck(int result)
{
    if (m_ended)
        return;
    // Set before the source and done are called, so that a second call arriving meanwhile returns
    // at once.
    m_ended = true;
    if (m_begun)
        m_source->EndSpellCheck();
    done(result);
}

// Escape and closing the window arrive here as well as the Cancel button, so the source hears of
// the end in each case. Corrections already made stay in the text.
void CSpellCheckDlg::reject()
{
    EndCheck(IDCANCEL);
}

void CSpellCheckDlg::OnIgnore()
{
    // Has to come before Continue, which may already show the next problem; a reset after it would
    // wipe out the mode set for that one.
    m_doubleWordMode = false;
    UpdateButtons();
    m_spell.Ignore();
    m_spell.Continue();
}

// No mode to reset here, as this button is disabled while a doubled word is shown.
void CSpellCheckDlg::OnIgnoreAll()
{
    m_spell.IgnoreAll();
    m_spell.Continue();
}

void CSpellCheckDlg::OnChange()
{
    if (m_replacementEdit->text().isEmpty()) {
        m_spell.DeleteWord();
        m_doubleWordMode = false;
        UpdateButtons();
    } else {
        // Uses the word last passed on by OnReplacementChanged, so the box's text needs no handing
        // over.
        m_spell.Change();
    }
    m_spell.Continue();
}

void CSpellCheckDlg::OnChangeAll()
{
    m_spell.ChangeAll();
    m_spell.Continue();
}

// Touches only the engine; the text in the control changes when the engine reports an edit to
// OnSpellEvent.
void CSpellCheckDlg::OnUndo()
{
    m_spell.Undo();
    m_doubleWordMode = false;
    UpdateButtons();
    m_spell.Continue();
}

void CSpellCheckDlg::OnAdd()
{
    const short r =
        m_spell.AddToLexicon(m_userDictionary, m_spell.GetProblemWord(), CWSpell::kActionIgnore, QString());
    // A failed save only warns, and the check goes on to the next problem either way.
    if (r == CWSpell::kCannotSave)
        MailMessageBox(this, kWordNotSaved, MB_OK | MB_ICONWARNING);
    UpdateButtons();
    m_spell.Continue();
}

void CSpellCheckDlg::OnReplacementChanged(const QString& text)
{
    m_spell.SetReplacementWord(text);
    UpdateButtons();
}

void CSpellCheckDlg::OnSuggestionSelected(int row)
{
    // Row -1, when nothing is selected, has no item, and the replacement box is left as it is.
    if (QListWidgetItem* item = m_suggestions->item(row))
        m_replacementEdit->setText(item->text());
}

void CSpellCheckDlg::OnSuggestionActivated()
{
    // Copied again because double-clicking the row already selected raises no row change, and the
    // user may have typed something else in the box since.
    OnSuggestionSelected(m_suggestions->currentRow());
    m_spell.Change();
    m_spell.Continue();
}
