#pragma once
// These tests delete and rewrite the suite's configuration folders; they refuse to run anywhere but
// inside the private world tests/run-test.sh builds.

#include "config/SuitePaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

inline QString TestWorld()
{
    return qEnvironmentVariable("MB_TEST_TMP");
}

inline bool InPrivateWorld()
{
    const QString world = TestWorld();
    return !world.isEmpty() && QString::fromStdString(SuitePaths::ConfigHome()).startsWith(world + '/') &&
           QString::fromStdString(SuitePaths::DataHome()).startsWith(world + '/');
}

#define REQUIRE_PRIVATE_WORLD()                                                                              \
    QVERIFY2(InPrivateWorld(), "run this test through tests/run-test.sh (ctest does)")

inline void WipeSuiteFolders()
{
    QDir(QString::fromStdString(SuitePaths::ConfigHome())).removeRecursively();
    QDir(QString::fromStdString(SuitePaths::DataHome())).removeRecursively();
}

inline QByteArray ReadWhole(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteWhole(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}

// Every file under the test's private world whose bytes contain needle (the keyring daemon's own
// store is encrypted, so a secret found anywhere is a leak).
inline QStringList FilesContaining(const QByteArray& needle)
{
    QStringList hits;
    QDirIterator it(TestWorld(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).isFile() && ReadWhole(path).contains(needle))
            hits << path;
    }
    return hits;
}
