#pragma once
// Scripted answers for the suite's and the component's own modal dialogs, so tests never block on
// one. A dialog asks for its next answer by name before it shows itself; with none queued it shows.

#include <QString>
#include <QVariantMap>

namespace DialogScript {
struct Answer
{
    int result = 0;
    QVariantMap values;  // the dialog's fields as the scripted user left them
};
void Push(const QString& dialog, int result, const QVariantMap& values = {});
// True (and the answer) when one is queued for this dialog.
bool Take(const QString& dialog, Answer& answer);
void Clear();
// How many times a dialog of this name was asked for (shown or scripted).
int TimesAsked(const QString& dialog);
void NoteAsked(const QString& dialog);
}  // namespace DialogScript
