#pragma once
// The host's command line: its own options, and the arguments meant for the component (a mailto
// URL, "/checkmail", "/F", "/o:..."), kept in order.

#include <QString>
#include <QStringList>

struct THostOptions
{
    QString componentDir;   // --component-dir DIR
    QString screenshotFile; // --screenshot FILE: grab the main window after 2 s and quit
    QString profile;        // --profile NAME: sign on with this profile instead of the user's own
    QList<uint> commands;   // --command ID: run the command at start (with --screenshot: shows a window)
    bool help = false;      // --help, -h
    bool registerComponent = false;   // --register: record the component's registration, then quit
    bool unregisterComponent = false; // --unregister: remove it, then quit
    QStringList componentArgs;
    QString error; // a host option without its value

    // args: without the program name (and without Qt's own options, which QApplication removes).
    static THostOptions Parse(const QStringList& args);
    static QString Usage();
};
