/*
 * Shows the file choosers, or answers for them from a script. The four dialog methods first ask
 * scripted(), which records the question and takes the oldest queued answer; only when the queue
 * is empty does a real chooser open. An empty answer stands for a cancelled chooser. The mutex
 * guards the queue and the record, which FileDialogScript fills, reads and clears.
 */
#include "suite/VFileDialog.h"

#include "suite/WaitCursor.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMutex>
#include <deque>
#include <optional>

namespace {
QMutex g_mutex;
std::deque<QStringList> g_script;
QList<FileDialogScript::Asked> g_asked;

// No value means that nothing is scripted and the real chooser must open, while an empty list is a
// scripted cancel. The question is recorded in both cases.
std::optional<QStringList> scripted(FileDialogScript::EKind kind, const QString& caption, const QString& dir,
                                    const QString& filter)
{
    QMutexLocker lock(&g_mutex);
    g_asked.push_back({kind, caption, dir, filter});
    if (g_script.empty())
        return std::nullopt;
    QStringList answer = g_script.front();
    g_script.pop_front();
    return answer;
}
} // namespace

QString VFileDialog::GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter, QString* selectedFilter)
{
    const CWaitCursor::CPause noWaitCursor;
    // value(0) turns an empty list into an empty string, which is also what a cancelled real
    // chooser returns.
    if (auto a = scripted(FileDialogScript::EKind::Open, caption, dir, filter))
        return a->value(0);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, selectedFilter);
}

namespace {
// A scripted cancel shows no folder, so the caller's string keeps its value.
void noteFolder(QString* shownFolder, const QStringList& answer)
{
    if (shownFolder && !answer.isEmpty())
        *shownFolder = QFileInfo(answer.first()).absolutePath();
}

// The chooser itself rather than the toolkit's one-call forms, which say nothing of the folder a
// cancelled chooser showed and cannot take a default suffix.
QStringList runChooser(QFileDialog& dlg, QString* selectedFilter, QString* shownFolder)
{
    if (selectedFilter && !selectedFilter->isEmpty())
        dlg.selectNameFilter(*selectedFilter);
    const bool ok = dlg.exec() == QDialog::Accepted;
    // Set before the result is checked, so the caller learns the folder of a cancelled chooser
    // too. The selected filter, in contrast, changes only on acceptance.
    if (shownFolder)
        *shownFolder = dlg.directory().absolutePath();
    if (!ok)
        return {};
    if (selectedFilter)
        *selectedFilter = dlg.selectedNameFilter();
    return dlg.selectedFiles();
}
} // namespace

QStringList VFileDialog::GetOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                          const QString& filter, QString* selectedFilter,
                                          QString* shownFolder)
{
    const CWaitCursor::CPause noWaitCursor;
    if (auto a = scripted(FileDialogScript::EKind::OpenMany, caption, dir, filter)) {
        noteFolder(shownFolder, *a);
        return *a;
    }
    QFileDialog dlg(parent, caption, dir, filter);
    dlg.setFileMode(QFileDialog::ExistingFiles);
    return runChooser(dlg, selectedFilter, shownFolder);
}

QString VFileDialog::GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter, QString* selectedFilter,
                                     const QString& defaultSuffix, QString* shownFolder)
{
    const CWaitCursor::CPause noWaitCursor;
    if (auto a = scripted(FileDialogScript::EKind::Save, caption, dir, filter)) {
        QString path = a->value(0);
        // Does for a scripted path what the chooser's default suffix does: with "txt", "notes"
        // becomes "notes.txt" and "notes.md" stays. An empty path must stay empty, or a cancel
        // would turn into a file named ".txt".
        if (!path.isEmpty() && !defaultSuffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QLatin1Char('.') + defaultSuffix;
        noteFolder(shownFolder, path.isEmpty() ? QStringList() : QStringList{path});
        return path;
    }
    QFileDialog dlg(parent, caption, dir, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    if (!defaultSuffix.isEmpty()) {
        dlg.setDefaultSuffix(defaultSuffix);
        // A system chooser asks about the name as typed and only then gets the suffix added: it
        // would replace "notes.txt" without a word. The suite's own chooser asks about the full name.
        dlg.setOption(QFileDialog::DontUseNativeDialog);
    }
    // After a cancel the list is empty, and value(0) gives an empty string.
    return runChooser(dlg, selectedFilter, shownFolder).value(0);
}

QString VFileDialog::GetExistingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    const CWaitCursor::CPause noWaitCursor;
    if (auto a = scripted(FileDialogScript::EKind::Directory, caption, dir, QString()))
        return a->value(0);
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

namespace FileDialogScript {
void Push(const QStringList& answer)
{
    QMutexLocker lock(&g_mutex);
    g_script.push_back(answer);
}
// An empty string is queued as an empty list, so that it reads as a cancel in GetOpenFileNames
// too. The other overload takes the lock; locking here as well would deadlock.
void Push(const QString& answer)
{
    Push(answer.isEmpty() ? QStringList() : QStringList{answer});
}
void Clear()
{
    QMutexLocker lock(&g_mutex);
    g_script.clear();
    g_asked.clear();
}
int Remaining()
{
    QMutexLocker lock(&g_mutex);
    return static_cast<int>(g_script.size());
}
// Returns a copy, so the caller can read it without the lock while further questions are recorded.
QList<Asked> AskedQuestions()
{
    QMutexLocker lock(&g_mutex);
    return g_asked;
}
} // namespace FileDialogScript
