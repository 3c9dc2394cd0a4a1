#include "suite/DialogScript.h"

#include <QHash>
#include <QList>
#include <QMutex>

namespace {
QMutex g_mutex;
QHash<QString, QList<DialogScript::Answer>> g_answers;
QHash<QString, int> g_asked;
}  // namespace

void DialogScript::Push(const QString& dialog, int result, const QVariantMap& values)
{
    QMutexLocker lock(&g_mutex);
    g_answers[dialog].push_back({result, values});
}

bool DialogScript::Take(const QString& dialog, Answer& answer)
{
    QMutexLocker lock(&g_mutex);
    auto it = g_answers.find(dialog);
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
