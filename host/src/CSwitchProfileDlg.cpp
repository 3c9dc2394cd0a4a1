/*
 * Lets the user pick or type a profile name and closes with OK only when CSignOn accepts it. The
 * check sits in accept, so Run returns true only with a name that passed. Creating the profile and
 * switching to it are left to the caller.
 */
#include "host/src/CSwitchProfileDlg.h"

#include "host/src/CSignOn.h"
#include "host/src/HostStrings.h"
#include "suite/CStringTable.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

CSwitchProfileDlg::CSwitchProfileDlg(const QStringList& profiles, const QString& current, QWidget* parent)
    : CVDialog(0, parent), m_name(new QComboBox(this)), m_error(new QLabel(this))
{
    setObjectName(QLatin1String(kScriptName));
    setWindowTitle(CStringTable::Load(HostStr::SwitchProfileTitle));
    m_name->setObjectName(QStringLiteral("profile"));
    m_name->setEditable(true);
    // A typed name stays in the edit field and is not added to the list when the user presses
    // Enter.
    m_name->setInsertPolicy(QComboBox::NoInsert);
    m_name->addItems(profiles);
    // Works for a name outside the list too, but only because the box was made editable first.
    m_name->setCurrentText(current);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->hide();

    auto* prompt = new QLabel(CStringTable::Load(HostStr::SwitchProfilePrompt), this);
    prompt->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(CStringTable::Load(HostStr::ProfileLabel), m_name);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept is virtual, so this reaches the checking version below.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addLayout(form);
    layout->addWidget(m_error);
    layout->addWidget(buttons);
}

QString CSwitchProfileDlg::Name() const
{
    // The check and the caller both see the trimmed name: " anna " is tested and returned as
    // "anna".
    return m_name->currentText().trimmed();
}

void CSwitchProfileDlg::accept()
{
    if (!CSignOn::IsValidName(Name())) {
        m_error->setText(CStringTable::Load(HostStr::BadProfileName).arg(Name()));
        m_error->show();
        // Returning without the base call keeps the dialog open, with the message shown, for
        // another try.
        return;
    }
    CVDialog::accept();
}

bool CSwitchProfileDlg::Run()
{
    return exec() == QDialog::Accepted;
}
