/*
 * Shows a message box described by MB_ flags and returns an ID result, or answers from a script
 * without showing one. The question is recorded first; then the oldest scripted result, if there
 * is one, is returned as it stands. Otherwise the flags are turned into an icon and a button
 * table, which also gives the default button, the Escape button and the result. MessageBoxScript
 * fills and reads the shared queue and record under the mutex.
 */
#include "suite/VMessageBox.h"

#include "suite/WaitCursor.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <deque>

namespace {
QMutex g_mutex;
struct TScripted
{
    int result;
    std::function<void()> onAsked;
};
std::deque<TScripted> g_script;
QList<MessageBoxScript::Asked> g_asked;
} // namespace

int VMessageBox(QWidget* parent, const QString& text, const QString& caption, std::uint32_t type,
                const QString& checkBoxText, int checkBoxInitiallyTicked, const QString& detailText)
{
    const CWaitCursor::CPause noWaitCursor;
    {
        QMutexLocker lock(&g_mutex);
        g_asked.push_back({text, caption, checkBoxText, type, parent != nullptr});
        if (!g_script.empty()) {
            TScripted next = std::move(g_script.front());
            g_script.pop_front();
            // Unlocked before the callback, which may push another answer or open another message
            // box; both take this mutex, and it is not recursive.
            lock.unlock();
            if (next.onAsked)
                next.onAsked();
            return next.result;
        }
    }

    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    if (!detailText.isEmpty())
        box.setInformativeText(detailText);
    // The two low hex digits of the type are read apart: the higher one picks the icon, the lower
    // one the buttons. Unknown values give no icon and a lone OK.
    switch (type & 0xF0) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct Button
    {
        QMessageBox::StandardButton std;
        int result;
    };
    // The order in these tables matters: the first button is the default, and the last one answers
    // Escape when there is no Cancel.
    std::vector<Button> buttons;
    switch (type & 0x0F) {
    case MB_OKCANCEL:
        buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    case MB_RETRYCANCEL:
        buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    default:
        buttons = {{QMessageBox::Ok, IDOK}};
        break;
    }
    QMessageBox::StandardButtons set;
    for (const Button& b : buttons)
        set |= b.std;
    box.setStandardButtons(set);
    box.setDefaultButton(buttons.front().std);
    // Escape answers Cancel where there is one, else the only "safe" button.
    const bool hasCancel =
        (type & 0x0F) == MB_OKCANCEL || (type & 0x0F) == MB_YESNOCANCEL || (type & 0x0F) == MB_RETRYCANCEL;
    box.setEscapeButton(hasCancel ? QMessageBox::Cancel : buttons.back().std);
    QCheckBox* check = nullptr;
    if (!checkBoxText.isEmpty()) {
        check = new QCheckBox(checkBoxText, &box);
        check->setChecked(checkBoxInitiallyTicked != 0);
        box.setCheckBox(check);
    }
    box.exec();
    // Stands when no button of the table was clicked: a Yes/No box then answers IDNO.
    int result = hasCancel ? IDCANCEL : buttons.back().result;
    const auto clicked = box.standardButton(box.clickedButton());
    for (const Button& b : buttons)
        if (b.std == clicked)
            result = b.result;
    // The tick is added to whatever button was chosen, Cancel included, so a caller offering a
    // check box must mask this bit off before comparing the result.
    if (check && check->isChecked())
        result |= MB_CHECKBOX_TICKED;
    return result;
}

namespace MessageBoxScript {
void Push(int result)
{
    Push(result, {});
}
void Push(int result, std::function<void()> onAsked)
{
    QMutexLocker lock(&g_mutex);
    g_script.push_back({result, std::move(onAsked)});
}
// Drops only the queued answers; the recorded questions stay until ClearAsked().
void Clear()
{
    QMutexLocker lock(&g_mutex);
    g_script.clear();
}
int Remaining()
{
    QMutexLocker lock(&g_mutex);
    return static_cast<int>(g_script.size());
}
QList<Asked> AskedQuestions()
{
    QMutexLocker lock(&g_mutex);
    return g_asked;
}
void ClearAsked()
{
    QMutexLocker lock(&g_mutex);
    g_asked.clear();
}
} // namespace MessageBoxScript
