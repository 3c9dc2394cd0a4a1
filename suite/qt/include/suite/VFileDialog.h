#pragma once
// The suite's file choosers. Filters use the toolkit's form ("Text files (*.txt);;All files (*)").
// An empty result means the user cancelled. Tests script the answers instead of showing anything.

#include <QString>
#include <QStringList>

class QWidget;

namespace VFileDialog {
QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir = {},
                        const QString& filter = {}, QString* selectedFilter = nullptr);
// shownFolder, when given, receives the folder the chooser showed last, also when it was cancelled.
QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QString& dir = {},
                             const QString& filter = {}, QString* selectedFilter = nullptr,
                             QString* shownFolder = nullptr);
// dir may name the proposed file. With defaultSuffix ("txt"), a name chosen without a suffix gets
// it before the chooser asks whether to replace an existing file, so "notes" asks about
// "notes.txt". shownFolder as for GetOpenFileNames.
QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir = {},
                        const QString& filter = {}, QString* selectedFilter = nullptr,
                        const QString& defaultSuffix = {}, QString* shownFolder = nullptr);
QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& dir = {});
} // namespace VFileDialog

namespace FileDialogScript {
enum class EKind
{
    Open,
    OpenMany,
    Save,
    Directory,
};
// While answers are queued each chooser returns the next one (an empty list: cancelled; for the
// single-file choosers the first path) and shows nothing. A save answer without a suffix gets the
// chooser's default suffix, as the chooser would add it; the shown folder is the answer's.
void Push(const QStringList& answer);
void Push(const QString& answer);
void Clear();
int Remaining();
struct Asked
{
    EKind kind;
    QString caption, dir, filter;
};
QList<Asked> AskedQuestions();
} // namespace FileDialogScript
