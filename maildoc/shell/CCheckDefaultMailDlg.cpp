#include "CCheckDefaultMailDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>


CCheckDefaultMailDlg::CCheckDefaultMailDlg(QWidget* parent) : CVDialog(kDialogId, parent)
{
    setObjectName(QLatin1String(kScriptName));
    setWindowTitle(tr("Check for Default"));
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/maildoc/icons/mailbox.svg")).pixmap(34, 26));
    auto* text = new QLabel(
        QStringLiteral("The Vantoric Mailbox is not your default mail client.  Would you like to make the "
                       "Vantoric Mailbox your default mail program?"),
        this);
    text->setWordWrap(true);
    m_check = new QCheckBox(QStringLiteral("Always check the default mail program when starting Vantoric 5.0"), this);
    m_check->setObjectName(QStringLiteral("alwaysCheck"));
    SetControlId(m_check, kAlwaysCheckId);
    auto* yes = new QPushButton(QStringLiteral("&Yes"), this);
    auto* no = new QPushButton(QStringLiteral("&No"), this);
    yes->setDefault(true);
    SetControlId(yes, kYes);
    SetControlId(no, kNo);
    connect(yes, &QPushButton::clicked, this, [this] { done(kYes); });
    connect(no, &QPushButton::clicked, this, [this] { done(kNo); });

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_check);
    layout->addLayout(buttons);
}

int CCheckDefaultMailDlg::Run(bool alwaysCheck)
{
    m_check->setChecked(alwaysCheck);
    // Closing the window counts as No: nothing is registered without a Yes.
    return exec() == kYes ? kYes : kNo;
}

bool CCheckDefaultMailDlg::AlwaysCheck() const { return m_check->isChecked(); }
