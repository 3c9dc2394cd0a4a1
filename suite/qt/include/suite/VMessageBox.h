#pragma once
// The suite's message box: text, caption, the usual type flags (buttons | icon), an optional check
// box. Result: the button (IDOK 1, IDCANCEL 2, IDRETRY 4, IDYES 6, IDNO 7), with bit 0x100 set when a check
// box was shown and ticked. Tests script the answers instead of showing anything.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QWidget;

inline constexpr std::uint32_t MB_OK = 0x00, MB_OKCANCEL = 0x01, MB_YESNOCANCEL = 0x03, MB_YESNO = 0x04,
                               MB_RETRYCANCEL = 0x05;
inline constexpr std::uint32_t MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30,
                               MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1, IDCANCEL = 2, IDRETRY = 4, IDYES = 6, IDNO = 7;
inline constexpr int MB_CHECKBOX_TICKED = 0x100;

int VMessageBox(QWidget* parent, const QString& text, const QString& caption, std::uint32_t type,
                const QString& checkBoxText = QString(), int checkBoxInitiallyTicked = 0,
                const QString& detailText = QString());

// Scripted answers: while the script has answers, VMessageBox shows nothing and returns the next one;
// every question asked is recorded. An empty script shows the real dialog.
namespace MessageBoxScript {
void Push(int result);
// As Push; when the answer is taken, onAsked runs first on the asking thread (outside the
// script's lock), for a test that must change the world at the moment the question comes.
void Push(int result, std::function<void()> onAsked);
void Clear();
int Remaining();
struct Asked
{
    QString text, caption, checkBoxText;
    std::uint32_t type = 0;
    bool hadParent = false;
};
QList<Asked> AskedQuestions();
void ClearAsked();
} // namespace MessageBoxScript
