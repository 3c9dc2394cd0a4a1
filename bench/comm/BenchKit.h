#pragma once
// What the receive benchmarks share: the seeded mail and the raw pipelined POP3 read that gives
// the ceiling for the server and the machine.

#include <QByteArray>
#include <QList>
#include <QString>
#include <string>

// n messages of 2 KB to 200 KB (about 44 KB on average: 5,000 make about 220 MB), a third of
// them large, every fifth with a base64 attachment, each with a few dot-stuffed lines.
QList<QByteArray> BenchMessages(int n, qint64& totalBytes);

// RETR + DELE of every message, 16 commands in flight, nothing stored, then QUIT. False with
// the reason in error.
bool RawPipelinedRead(int port, const std::string& user, const std::string& password, double& seconds,
                      std::string& error);
