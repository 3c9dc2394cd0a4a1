#pragma once
// Scripted answers for the suite's and the component's own modal dialogs, so tests never block on
// one. The dialog bases (CVDialog, CVWizard) run every modal dialog through Exec: with an answer
// queued under the dialog's object name, the real dialog shows and the answer plays as a user
// would, typing the values into the dialog's controls and pressing the button the result names.
// With none queued the dialog shows and waits for a person.

#include <QString>
#include <QStringList>
#include <QVariantMap>

class QDialog;
class QWidget;

namespace DialogScript {
struct Answer
{
    // The button pressed: a button's control id, else IDOK/QDialog::Accepted (the dialog's OK,
    // or for a wizard Next up to Finish) or IDCANCEL/QDialog::Rejected (its Cancel).
    int result = 0;
    // Keyed by the controls' object names: line edits take text, check and radio buttons booleans, combo
    // boxes the item data (else the index, or the text when editable), spin boxes numbers, list widgets a row
    // or a list of rows; any other control its USER property.
    QVariantMap values;
};
void Push(const QString& dialog, int result, const QVariantMap& values = {});
// True (and the answer) when one is queued for this dialog.
bool Take(const QString& dialog, Answer& answer);
void Clear();
// How many times a dialog of this name was asked for (shown or scripted).
int TimesAsked(const QString& dialog);
void NoteAsked(const QString& dialog);

// Runs the dialog modally (QDialog::exec) and plays the answers queued for its object name. An
// answer the dialog refuses (it stays open) is followed by the next one queued; with none left
// the dialog is cancelled.
int Exec(QDialog& dialog);
// Types the values into the dialog's controls; returns the names that match no control.
QStringList ApplyValues(QWidget* dialog, const QVariantMap& values);
} // namespace DialogScript
