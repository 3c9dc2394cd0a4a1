/*
 * Shows a name and an address in a small modal form with read-only fields and an OK button. It
 * first notes the request with DialogScript, and a scripted answer makes it return before any
 * window is built.
 */
#include "AddressProperties.h"

#include "suite/CVDialog.h"
#include "suite/DialogScript.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace {
constexpr std::uint32_t kPersonPropertiesDialog = 6055;
}

__attribute__((weak)) void ShowAddressProperties(QWidget* parent, const QString& title, const QString& displayName,
                                                 const QString& address)
{
    DialogScript::NoteAsked(QStringLiteral("PersonProperties"));
    DialogScript::Answer scripted;
    if (DialogScript::Take(QStringLiteral("PersonProperties"), scripted))
        return;
    // The dialog lives on the stack and its fields and buttons are parented to it, so they are
    // destroyed with it once exec has returned.
    CVDialog dlg(kPersonPropertiesDialog, parent);
    dlg.setWindowTitle(title);
    dlg.SetHelpInfo(QStringLiteral("MAILBOX.HLP"), kPersonPropertiesDialog);
    auto* form = new QFormLayout(&dlg);
    auto field = [&](const QString& text) {
        auto* edit = new QLineEdit(text, &dlg);
        edit->setReadOnly(true);
        edit->setMinimumWidth(260);
        return edit;
    };
    form->addRow(QStringLiteral("Name:"), field(displayName));
    form->addRow(QStringLiteral("Address:"), field(address));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    form->addRow(buttons);
    dlg.exec();
}
