#pragma once
// Drivers for the component's modal windows in tests. A modal dialog runs its own event loop, so a
// test acts on it from a timer while it is open; message boxes answer from MessageBoxScript and
// keep what they asked.

#include "suite/VMessageBox.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace ModalTest {

// The texts of the component's message boxes asked so far.
inline QStringList AskedTexts()
{
    QStringList texts;
    for (const MessageBoxScript::Asked& a : MessageBoxScript::AskedQuestions())
        texts << a.text;
    return texts;
}

// Runs `act` on the first modal window that is shown, from a timer; `act` must close it.
inline void WhenModalOpens(const std::function<void(QWidget*)>& act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (QWidget* w = QApplication::activeModalWidget(); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

} // namespace ModalTest
