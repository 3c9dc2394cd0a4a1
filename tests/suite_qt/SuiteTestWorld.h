#pragma once
// Helpers of the suite library's tests: the private world check and answering modal dialogs.

#include "config/SuitePaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

inline QString TestWorld()
{
    return qEnvironmentVariable("MB_TEST_TMP");
}

inline bool InPrivateWorld()
{
    const QString world = TestWorld();
    return !world.isEmpty() && QString::fromStdString(SuitePaths::ConfigHome()).startsWith(world + '/');
}

// These tests write the suite's configuration files; only inside tests/run-test.sh's world.
#define REQUIRE_PRIVATE_WORLD()                                                                              \
    QVERIFY2(InPrivateWorld(), "run this test through tests/run-test.sh (ctest does)")

inline QByteArray ReadWhole(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteWhole(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Waits (polling) for the next modal widget of type T and hands it to answer, which must close it.
// Gives up after a few seconds so a broken dialog fails the test instead of hanging it.
template <typename T> void AnswerNextModal(std::function<void(T*)> answer)
{
    auto* poll = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, answer] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            poll->stop();
            answer(w);
        } else if (++*tries > 500) {
            poll->stop();
            poll->deleteLater();
            if (QWidget* any = QApplication::activeModalWidget())
                any->close();
        }
    });
    poll->start(10);
}
