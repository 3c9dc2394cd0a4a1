#pragma once
// The suite's dialog base: controls known by their ids, tooltips whose text is the string with the
// control's id, and help (F1 or a Help button) through HelpViewer at context 0x20000 + help id.

#include "suite/WaitCursor.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

class QAbstractButton;
class QDialogButtonBox;

class CVDialog : public QDialog
{
    Q_OBJECT
public:
    ~CVDialog() override;
    static constexpr std::uint32_t kHelpContextBase = 0x20000;

    explicit CVDialog(std::uint32_t dialogId, QWidget* parent = nullptr);

    std::uint32_t GetDialogId() const { return m_dialogId; }

    // Runs modally through DialogScript::Exec, so tests answer with the dialog's own controls.
    // The dialog's object name is the name answers are queued under.
    int exec() override;

    // Help file (for example "MAILBOX.HLP") and help id; the context is kHelpContextBase + help id.
    // The help id starts as the dialog id.
    void SetHelpInfo(const QString& helpFile, std::uint32_t helpId);
    const QString& GetHelpFile() const { return m_helpFile; }
    std::uint32_t GetHelpContext() const { return kHelpContextBase + m_helpId; }
    // Opens the help page; false when the dialog has no help file or the page cannot be opened.
    virtual bool OnHelp();
    // Makes the button (a box's Help button) open the help.
    void ConnectHelpButton(QAbstractButton* button);
    void ConnectHelpButton(QDialogButtonBox* box);

    // Gives the control its id; with tooltips on, its tooltip becomes the string with that id (the
    // part after a newline when the string has one, as command strings do).
    void SetControlId(QWidget* control, std::uint32_t id);
    QWidget* GetDlgItem(std::uint32_t id) const;
    static std::uint32_t GetControlId(const QWidget* control);
    void EnableToolTips(bool on = true);
    bool ToolTipsEnabled() const { return m_toolTips; }

protected:
    // No wait cursor while the dialog is on the screen.
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void ApplyToolTip(QWidget* control) const;

    std::unique_ptr<CWaitCursor::CPause> m_noWaitCursor;
    std::uint32_t m_dialogId;
    QString m_helpFile;
    std::uint32_t m_helpId;
    bool m_toolTips = false;
};
