/*
 * Builds a two-way choice between opening and saving, and records the answer as the dialog ends.
 * Run shows it; accept or reject stores the choice before the base class closes the window, so
 * GetChoice is valid once Run returns.
 */
#include "maildoc/display/COpenAttachmentDlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

COpenAttachmentDlg::COpenAttachmentDlg(QWidget* parent) : CVDialog(kDialogId, parent)
{
    setObjectName(QLatin1String(kScriptName));
    setWindowTitle(QStringLiteral("Open Attachment"));
    SetHelpInfo(QStringLiteral("MAILBOX.HLP"), kDialogId);

    auto* question = new QLabel(QStringLiteral("What would you like to do with this attachment?"), this);
    m_open = new QRadioButton(
        QStringLiteral("Open a temporary copy of the attachment using the associated viewer"), this);
    m_save = new QRadioButton(QStringLiteral("Save this attachment"), this);
    // A button group is exclusive by default, so checking one option clears the other. Its ids 0
    // and 1 are not the kChoice values, which are 1 for open and 2 for save.
    auto* group = new QButtonGroup(this);
    group->addButton(m_open, 0);
    group->addButton(m_save, 1);
    SetControlId(m_open, 7040);
    SetControlId(m_save, 7041);
    m_save->setObjectName(QStringLiteral("save"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    ok->setDefault(true);
    SetControlId(ok, 1);
    SetControlId(cancel, 2);
    SetControlId(help, 6029);
    connect(buttons, &QDialogButtonBox::accepted, this, &COpenAttachmentDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COpenAttachmentDlg::reject);
    ConnectHelpButton(help);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question);
    auto* options = new QVBoxLayout;
    options->setContentsMargins(12, 4, 0, 8);
    options->addWidget(m_open);
    options->addWidget(m_save);
    layout->addLayout(options);
    layout->addWidget(buttons);

    EnableToolTips(true);
    m_open->setChecked(true);
}

int COpenAttachmentDlg::Run()
{
    // A dialog run again after "Save" starts at "Open" once more.
    m_open->setChecked(true);
    return exec();
}

void COpenAttachmentDlg::accept()
{
    // One option is checked at all times, so testing the save button settles both cases.
    m_choice = m_save->isChecked() ? kChoiceSave : kChoiceOpen;
    CVDialog::accept();
}

void COpenAttachmentDlg::reject()
{
    // Escape and the window's close button also end here, which clears the choice left by an
    // earlier run.
    m_choice = kChoiceNone;
    CVDialog::reject();
}
