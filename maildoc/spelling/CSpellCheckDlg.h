#pragma once
// "Check Spelling": shows each problem the checker reports in the texts a source hands out, with
// the right label and suggestions, passes the user's decisions back to the checker, and makes the
// checker's corrections in the text control. Ends with IDOK only when the end of the last text was
// reached; Cancel, Escape or closing leave the check incomplete (corrections made stay made).
// User-interface thread.

#include "maildoc/spelling/CWSpell.h"
#include "suite/CVDialog.h"

#include <QString>
#include <cstdint>

class CSpellCheckSource;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

class CSpellCheckDlg : public CVDialog
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kDialogId = 130;
    enum : std::uint32_t
    {
        IDC_SPELL = 1000,
        IDC_PROBLEM_LABEL = 1006,
        IDC_PROBLEM_WORD = 1007,
        IDC_CHANGE = 1008,
        IDC_CHANGE_ALL = 1009,
        IDC_ADD = 1010,
        IDC_SUGGESTIONS = 1011,
        IDC_IGNORE = 1013,
        IDC_IGNORE_ALL = 1014,
        IDC_UNDO = 1018,
        IDC_REPLACEMENT = 7043,
    };
    // The dialog's object name; "Change to:" is "replacement", the suggestions "suggestion".
    static constexpr const char* kScriptName = "SpellCheckDlg";

    CSpellCheckDlg(CSpellCheckSource* source, QWidget* parent = nullptr);
    ~CSpellCheckDlg() override;

    // Initialises (which may already end the check) and shows the dialog modally: IDOK or IDCANCEL.
    int DoModal();
    // The initialisation alone, for a caller that drives the dialog itself: false when the check
    // ended already (no problem at all, or no dictionary).
    bool Init();
    bool IsEnded() const { return m_ended; }
    bool IsProblemFound() const { return m_problemFound; }
    CWSpell& Spell() { return m_spell; }

public slots:
    void reject() override;

private:
    void BuildLayout();
    void OnSpellEvent(int eventId, qint32 param);
    void ShowProblem(int eventId);
    void FillSuggestions();
    void UpdateButtons();
    void ReplaceRange(qsizetype offset, qsizetype length, const QString& text);
    void OnEndOfText();
    void EndCheck(int result);

    void OnIgnore();
    void OnIgnoreAll();
    void OnChange();
    void OnChangeAll();
    void OnUndo();
    void OnAdd();
    void OnReplacementChanged(const QString& text);
    void OnSuggestionSelected(int row);
    void OnSuggestionActivated();

    CWSpell m_spell;
    QTextEdit* m_textCtrl = nullptr;
    bool m_doubleWordMode = false;
    CSpellCheckSource* m_source;
    QString m_userDictionary;
    bool m_problemFound = false;

    bool m_begun = false;
    bool m_ended = false;
    QLabel* m_problemLabel;
    QLineEdit* m_wordEdit;
    QLineEdit* m_replacementEdit;
    QListWidget* m_suggestions;
    QPushButton* m_ignore;
    QPushButton* m_ignoreAll;
    QPushButton* m_change;
    QPushButton* m_changeAll;
    QPushButton* m_undo;
    QPushButton* m_add;
    QPushButton* m_cancel;
};
