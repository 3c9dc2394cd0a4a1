#include "CCheckDefaultMailDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "suite/DialogScript.h"

CCheckDefaultMailDlg::CCheckDefaultMailDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CheckDefaultMailDlg"));
    setWindowTitle(tr("Check for Default"));
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/maildoc/icons/mailbox.svg")).pixmap(34, 26));
    auto* text = new QLabel(
        QStringLiteral("The Vantoric Mailbox is not your default mail client.  Would you like to make the "
                       "Vantoric Mailbox your default mail program?"),
        this);
    text->setWordWrap(true);
    m_check = new QCheckBox(QStringLiteral("Always check the default mail program when starting Vantoric 5.0"), this);
    m_check->setProperty("controlId", kAlwaysCheckId);
    auto* yes = new QPushButton(QStringLiteral("&Yes"), this);
    auto* no = new QPushButton(QStringLiteral("&No"), this);
    yes->setDefault(true);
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
    DialogScript::NoteAsked(QLatin1String(kScriptName));
    m_check->setChecked(alwaysCheck);
    DialogScript::Answer scripted;
    if (DialogScript::Take(QLatin1String(kScriptName), scripted)) {
        m_check->setChecked(scripted.values.value(QStringLiteral("alwaysCheck"), alwaysCheck).toBool());
        return scripted.result == kYes ? kYes : kNo;
    }
    const int r = exec();
    // Closing the window counts as No: nothing is registered without a Yes.
    return r == kYes ? kYes : kNo;
}

bool CCheckDefaultMailDlg::AlwaysCheck() const { return m_check->isChecked(); }
