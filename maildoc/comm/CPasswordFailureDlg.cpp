#include "maildoc/comm/CPasswordFailureDlg.h"

#include "maildoc/comm/TextFormat.h"
#include "suite/CStringTable.h"
#include "suite/VMessageBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CPasswordFailureDlg::CPasswordFailureDlg(const QString& account, const QString& server, QWidget* parent)
    : CVDialog(kDialogId, parent)
{
    setObjectName(QLatin1String(kScriptName));
    setWindowTitle(CStringTable::Load(kDialogId));
    SetHelpInfo(QStringLiteral("MAILBOX.HLP"), kDialogId);

    m_prompt = new QLabel(FormatString(7815, {account, server}), this);
    m_prompt->setWordWrap(true);
    // Room for a typical account and host on one line; longer ones wrap.
    m_prompt->setMinimumWidth(340);
    SetControlId(m_prompt, kIdPrompt);
    m_edit = new QLineEdit(this);
    m_edit->setEchoMode(QLineEdit::Password);
    SetControlId(m_edit, kIdPassword);
    m_edit->setObjectName(QStringLiteral("password"));
    m_saveBox = new QCheckBox(CStringTable::Load(kIdSavePassword), this);
    SetControlId(m_saveBox, kIdSavePassword);
    m_saveBox->setObjectName(QStringLiteral("save"));
    // A password typed here is kept once the communication is over; the box is the way out of that.
    m_saveBox->setChecked(true);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    SetControlId(ok, IDOK);
    SetControlId(cancel, IDCANCEL);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPasswordFailureDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPasswordFailureDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_edit);
    layout->addWidget(m_saveBox);
    layout->addWidget(buttons);
    m_edit->setFocus();
}

QString CPasswordFailureDlg::GetPromptText() const { return m_prompt->text(); }

void CPasswordFailureDlg::accept()
{
    m_password = m_edit->text();
    m_save = m_saveBox->isChecked();
    QDialog::accept();
}

int CPasswordFailureDlg::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }
