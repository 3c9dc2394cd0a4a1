#include "suite/VFileDialog.h"

#include "suite/WaitCursor.h"

#include <QFileDialog>
#include <QMutex>

#include <deque>
#include <optional>

namespace {
QMutex g_mutex;
std::deque<QStringList> g_script;
QList<FileDialogScript::Asked> g_asked;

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
}  // namespace

QString VFileDialog::GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter, QString* selectedFilter)
{
    const CWaitCursor::CPause noWaitCursor;
    if (auto a = scripted(FileDialogScript::EKind::Open, caption, dir, filter))
        return a->value(0);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, selectedFilter);
}

QStringList VFileDialog::GetOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                          const QString& filter, QString* selectedFilter)
{
    const CWaitCursor::CPause noWaitCursor;
    if (auto a = scripted(FileDialogScript::EKind::OpenMany, caption, dir, filter))
        return *a;
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter, selectedFilter);
}

QString VFileDialog::GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter, QString* selectedFilter)
{
    const CWaitCursor::CPause noWaitCursor;
    if (auto a = scripted(FileDialogScript::EKind::Save, caption, dir, filter))
        return a->value(0);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter);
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
void Push(const QString& answer) { Push(answer.isEmpty() ? QStringList() : QStringList{answer}); }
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
QList<Asked> AskedQuestions()
{
    QMutexLocker lock(&g_mutex);
    return g_asked;
}
}  // namespace FileDialogScript
