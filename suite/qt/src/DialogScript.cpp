/*
 * Plays a scripted user for dialogs. Push queues answers under a dialog's object name; Exec counts
 * the dialog as asked, takes the oldest answer and starts Play from a timer once the dialog's
 * event loop runs. Play fills in the values, waits for controls that are not ready, and lets Press
 * click a button, double-click a view or close the dialog. If the dialog stays open, the next
 * queued answer is tried, and without one the dialog is rejected. With no answer at the start, the
 * dialog simply waits for a real user.
 */
#include "suite/DialogScript.h"

#include "suite/CVDialog.h"
#include "suite/VMessageBox.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QListWidget>
#include <QMetaProperty>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QWizard>

namespace {
// Guards both tables below. It is released before a dialog is played, so code run by the dialog
// can use the script again.
QMutex g_mutex;
QHash<QString, QList<DialogScript::Answer>> g_answers;
QHash<QString, int> g_asked;

bool SetValue(QWidget* w, const QVariant& v)
{
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(v.toString());
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        t->setPlainText(v.toString());
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        p->setPlainText(v.toString());
    } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
        s->setValue(v.toInt());
    } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable()) {
        b->setChecked(v.toBool());
    } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
        // Item data is matched before the value is taken as a row number. With data 10, 20, 30,
        // the value 20 selects row 1, while 2 matches no data and selects row 2. An editable box
        // takes an unmatched string as its text.
        const int byData = cb->findData(v);
        if (cb->isEditable() && byData < 0 && v.typeId() == QMetaType::QString)
            cb->setCurrentText(v.toString());
        else
            cb->setCurrentIndex(byData >= 0 ? byData : v.toInt());
    } else if (const QMetaProperty user = w ? w->metaObject()->userProperty() : QMetaProperty();
               user.isValid()) {
        // A control filled later (from the engine) may not hold the value yet.
        return user.write(w, v) && user.read(w) == v;
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        // A click on the first row, Ctrl+clicks on the others.
        const QVariantList rows = v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList{v};
        list->clearSelection();
        for (qsizetype i = 0; i < rows.size(); ++i)
            list->setCurrentRow(rows[i].toInt(),
                                i == 0 ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select);
    } else {
        return false;
    }
    return true;
}

// The visible control of this kind with this control id: what the answer presses.
template <typename T> T* ControlWithId(QDialog& dialog, int id)
{
    // QDialog::Rejected is 0, so a plain rejection matches no control here and is left to the
    // caller's fallback.
    if (id <= 0)
        return nullptr;
    for (T* c : dialog.findChildren<T*>())
        if (CVDialog::GetControlId(c) == static_cast<std::uint32_t>(id) && c->isVisible())
            return c;
    return nullptr;
}

QAbstractButton* ButtonWithRole(QDialog& dialog, QDialogButtonBox::ButtonRole role)
{
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == role && b->isVisible())
                return b;
    return nullptr;
}

// A wizard's user presses Next until Finish shows, typing each page's values as it comes.
void PlayWizard(QWizard& wizard, const QVariantMap& values)
{
    // Ends when Finish was clicked, when Next is disabled, or when clicking Next did not change
    // the page. In the last two cases the wizard is still open and Play goes on with the next
    // answer.
    for (;;) {
        DialogScript::ApplyValues(&wizard, values);
        QAbstractButton* finish = wizard.button(QWizard::FinishButton);
        if (finish->isVisible() && finish->isEnabled()) {
            finish->click();
            return;
        }
        QAbstractButton* next = wizard.button(QWizard::NextButton);
        const int page = wizard.currentId();
        if (!next->isEnabled())
            return;
        next->click();
        if (wizard.currentId() == page)
            return;
    }
}

// The button the answer presses, or nullptr for the dialog's own accept()/reject().
QAbstractButton* Target(QDialog& dialog, int result)
{
    // An exact control id wins over the button roles. Failing that, a cancelling result looks for
    // a reject button, and other results take an accept button or else the visible default push
    // button.
    if (QAbstractButton* b = ControlWithId<QAbstractButton>(dialog, result))
        return b;
    if (result == IDCANCEL || result == QDialog::Rejected)
        return ButtonWithRole(dialog, QDialogButtonBox::RejectRole);
    if (QAbstractButton* ok = ButtonWithRole(dialog, QDialogButtonBox::AcceptRole))
        return ok;
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->isDefault() && b->isVisible())
            return b;
    return nullptr;
}

// An item view with the answer's id: its current item is double-clicked.
QAbstractItemView* ViewWithId(QDialog& dialog, int id)
{
    return ControlWithId<QAbstractItemView>(dialog, id);
}

void Press(QDialog& dialog, const DialogScript::Answer& answer)
{
    const bool cancel = answer.result == IDCANCEL || answer.result == QDialog::Rejected;
    if (auto* wizard = qobject_cast<QWizard*>(&dialog)) {
        if (cancel)
            wizard->button(QWizard::CancelButton)->click();
        else
            PlayWizard(*wizard, answer.values);
        return;
    }
    // Views come before buttons, since Target could fall back to the OK button for an id that
    // belongs to a view. A view without a current item gets no double-click, and the dialog stays
    // open.
    if (QAbstractItemView* v = ViewWithId(dialog, answer.result)) {
        if (v->currentIndex().isValid())
            emit v->doubleClicked(v->currentIndex());
    } else if (QAbstractButton* b = Target(dialog, answer.result)) {
        b->click();
    } else if (cancel)
        dialog.reject();
    else if (answer.result == IDOK || answer.result == QDialog::Accepted)
        dialog.accept(); // Enter in a dialog without an OK button
    else
        qWarning("The script for %s presses %d, which the dialog has no button for",
                 qPrintable(dialog.objectName()), answer.result);
}

// How long the scripted user waits for controls the dialog fills later (a folder tree from the
// engine) and for a grayed button to become pressable before pressing anyway.
constexpr int kFillWaitMs = 5000;
constexpr int kGrayedWaitMs = 1000;

// One round of the scripted user. The QPointer is needed because the dialog may be destroyed
// between two rounds or by the press itself.
void Play(QPointer<QDialog> dialog, const DialogScript::Answer& answer, QDeadlineTimer fill,
          QDeadlineTimer grayed)
{
    if (!dialog || !dialog->isVisible())
        return;
    // The deadlines are copied, not restarted, so all rounds share one limit: at 10 ms a round, a
    // fill wait of 5000 ms allows at most about 500 tries. With the dialog as the timer's context,
    // no round runs after it is destroyed.
    auto again = [&] {
        QTimer::singleShot(10, dialog,
                           [dialog, answer, fill, grayed] { Play(dialog, answer, fill, grayed); });
    };
    // Wizards skip this step, because PlayWizard applies the values page by page and a later
    // page's controls may not be there yet.
    if (!qobject_cast<QWizard*>(dialog.data())) {
        const QStringList unknown = DialogScript::ApplyValues(dialog, answer.values);
        if (!unknown.isEmpty() && !fill.hasExpired())
            return again();
        if (!unknown.isEmpty())
            qWarning("The script for %s names no control %s", qPrintable(dialog->objectName()),
                     qPrintable(unknown.join(QLatin1Char(' '))));
        // A view has no grayed state to wait for here, so its id must not be turned into a
        // fallback button.
        if (QAbstractButton* b =
                ViewWithId(*dialog, answer.result) ? nullptr : Target(*dialog, answer.result);
            b && !b->isEnabled() && !grayed.hasExpired())
            return again();
    }
    Press(*dialog, answer);
    if (!dialog || !dialog->isVisible())
        return;
    // Still open: the dialog refused the answer, and the next one is the user's retry.
    DialogScript::Answer next;
    // The retry starts with fresh deadlines. Without another answer the dialog is rejected, so
    // that exec() does not wait for a user who will not come.
    if (DialogScript::Take(dialog->objectName(), next))
        QTimer::singleShot(0, dialog, [dialog, next] {
            Play(dialog, next, QDeadlineTimer(kFillWaitMs), QDeadlineTimer(kGrayedWaitMs));
        });
    else
        dialog->reject();
}
} // namespace

void DialogScript::Push(const QString& dialog, int result, const QVariantMap& values)
{
    QMutexLocker lock(&g_mutex);
    g_answers[dialog].push_back({result, values});
}

bool DialogScript::Take(const QString& dialog, Answer& answer)
{
    QMutexLocker lock(&g_mutex);
    auto it = g_answers.find(dialog);
    // Taking the last answer leaves an empty list under the name, so a missing entry and an empty
    // one both mean that nothing is scripted.
    if (it == g_answers.end() || it->isEmpty())
        return false;
    answer = it->takeFirst();
    return true;
}

void DialogScript::Clear()
{
    QMutexLocker lock(&g_mutex);
    g_answers.clear();
    g_asked.clear();
}

int DialogScript::TimesAsked(const QString& dialog)
{
    QMutexLocker lock(&g_mutex);
    return g_asked.value(dialog);
}

void DialogScript::NoteAsked(const QString& dialog)
{
    QMutexLocker lock(&g_mutex);
    ++g_asked[dialog];
}

int DialogScript::Exec(QDialog& dialog)
{
    const QString name = dialog.objectName();
    NoteAsked(name);
    // The timer is set before exec() blocks and fires inside its event loop, when the dialog is
    // already shown. Calling Play directly would find the dialog invisible and do nothing.
    if (Answer answer; Take(name, answer))
        QTimer::singleShot(0, &dialog, [d = QPointer<QDialog>(&dialog), answer] {
            Play(d, answer, QDeadlineTimer(kFillWaitMs), QDeadlineTimer(kGrayedWaitMs));
        });
    // The qualified call bypasses overrides: CVWizard::exec() comes here, and a virtual call would
    // recurse without end.
    return dialog.QDialog::exec();
}

// Keys are object names of child widgets. The returned keys are those with no such child or whose
// value the control did not take; Play uses them to decide whether to wait.
QStringList DialogScript::ApplyValues(QWidget* dialog, const QVariantMap& values)
{
    QStringList unknown;
    for (auto it = values.begin(); it != values.end(); ++it)
        if (QWidget* w = dialog->findChild<QWidget*>(it.key()); !w || !SetValue(w, it.value()))
            unknown << it.key();
    return unknown;
}
