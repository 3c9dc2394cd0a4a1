/*
 * Prompts for one line of text and closes with OK only when the entry passes a check. OK reaches
 * accept, which hands the edit's text to TakeEntry; that either stores it trimmed or shows a
 * warning. Run starts the modal loop and reports how it ended.
 */
#include "maildoc/messagelist/CFindMessageDlg.h"

#include "maildoc/base/MailMessageBox.h"
#include "suite/VMessageBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr std::uint32_t kEmptyEntryText = 7669;
}

CFindMessageDlg::CFindMessageDlg(const QString& initialText, QWidget* parent) : CVDialog(kDialogId, parent)
{
    setObjectName(QLatin1String(kScriptName));
    setWindowTitle(QStringLiteral("Find Message"));
    SetHelpInfo(QStringLiteral("MAILBOX.HLP"), kDialogId);
    auto* label = new QLabel(QStringLiteral("Enter the text to look for:"), this);
    m_edit = new QLineEdit(initialText, this);
    SetControlId(m_edit, kEditId);
    m_edit->setObjectName(QStringLiteral("text"));
    label->setBuddy(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFindMessageDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFindMessageDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    // Selecting the initial text lets typing replace it at once.
    m_edit->selectAll();
    setMinimumWidth(320);
}

bool CFindMessageDlg::TakeEntry(const QString& entry)
{
    const QString trimmed = entry.trimmed();
    if (trimmed.isEmpty()) {
        MailMessageBox(this, kEmptyEntryText, MB_OK | MB_ICONWARNING);
        return false;
    }
    // Set only on success, so a refused entry leaves the previous text in place.
    m_text = trimmed;
    return true;
}

void CFindMessageDlg::accept()
{
    // The base accept is what ends exec(), so skipping it keeps the dialog open.
    if (TakeEntry(m_edit->text()))
        CVDialog::accept();
    else
        m_edit->setFocus();
}

bool CFindMessageDlg::Run()
{
    return exec() == QDialog::Accepted;
}
