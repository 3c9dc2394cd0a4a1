/*
 * Builds a small form of two selectable text rows plus an OK button, runs it modally and reports
 * the same answer however it was closed.
 */
#include "maildoc/people/CPersonPropertiesDlg.h"

#include "maildoc/people/CEditPersonDlg.h"
#include "suite/VMessageBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>

CPersonPropertiesDlg::CPersonPropertiesDlg(const QString& caption, const QString& displayName,
                                           const QString& address, QWidget* parent)
    : CVDialog(kDialogId, parent)
{
    setObjectName(QLatin1String(kScriptName));
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Person Properties") : caption);
    SetHelpInfo(QStringLiteral("MAILBOX.HLP"), kDialogId);
    // Makes one value row. Plain text is forced because a QLabel left to detect the format would
    // render a name that looks like markup. The control ids are those of the edit dialog's
    // matching fields.
    auto value = [this](const QString& text, std::uint32_t id) {
        auto* label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText); // names come from received mail
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setMinimumWidth(260);
        SetControlId(label, id);
        return label;
    };
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Display Name:"), value(displayName, CEditPersonDlg::IDC_DISPLAY_NAME));
    form->addRow(QStringLiteral("Email Address:"), value(address, CEditPersonDlg::IDC_ADDRESS));
    EnableToolTips(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(IDOK); });
    form->addRow(buttons);
}

int CPersonPropertiesDlg::DoModal()
{
    // The result of exec is dropped: closing with Esc also yields IDOK, since nothing here can be
    // cancelled.
    exec();
    return IDOK;
}
