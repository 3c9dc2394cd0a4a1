#pragma once
// Which program the desktop opens a URL protocol (a scheme such as "mailto") with, and making this
// suite that program. The desktop's choice lives in .desktop files and mimeapps.list, reached with
// xdg-mime when it is installed; the suite also keeps its own record of what it registered (the
// open command, the DDE application and topic, the icon) in the registration store (CRegistry).
// No shell is involved anywhere: programs run with argument lists, and paths are quoted in the
// .desktop file's Exec line as the desktop entry format wants. User-interface thread.

#include <QString>
#include <QStringList>

class CApplicationRegistration
{
public:
    explicit CApplicationRegistration(const QString& protocol);

    const QString& GetProtocol() const { return m_protocol; }

    // True when the suite's record names appName as the DDE application of the protocol and the
    // desktop's current handler of the protocol is the suite's own .desktop file.
    bool IsApplicationRegistered(const QString& appName) const;
    // The Exec line of the desktop's current handler of the protocol; the open command of the
    // suite's record when that handler is the suite's own file and the file is unreadable; empty
    // when the desktop names no handler.
    QString GetOpenCommand() const;
    // Writes the suite's .desktop file for the protocol (Exec from openCommand, "%1" becoming the
    // URL), makes it the desktop's handler, and records the four values. False when the file or the
    // record cannot be written or the handler cannot be set.
    bool RegisterApplication(const QString& openCommand, const QString& ddeCommand,
                             const QString& ddeApplication, const QString& ddeTopic);
    // "path" or "path,index". The .desktop file's Icon names the file when it is an image, else a
    // themed mail icon. False when nothing can be written.
    bool SetDefaultIcon(const QString& iconPath);

    // The desktop file id of the suite's handler of this protocol: for mailto the installed
    // "org.vantoric.Vantoric.desktop" when the program runs installed (UsesInstalledDesktopFile),
    // else the generated "vantoric-mail.desktop".
    QString DesktopFileId() const;
    // The installed entry, or where the generated one is written: $XDG_DATA_HOME/applications/<id>.
    QString DesktopFilePath() const;
    // True when the desktop finds the installed suite's entry for this protocol and it starts this
    // very program; registering then only makes that entry the default and writes no file.
    bool UsesInstalledDesktopFile() const;
    // The desktop file id of the current handler, or empty.
    QString CurrentHandler() const;

    // An open command in the command-line form (`/path/to/program "%1"`, an unquoted program path
    // that may contain blanks, or a quoted one) as a desktop entry Exec value: every argument quoted
    // where the format asks for it, "%1" as the URL field code %u, other percent signs doubled.
    static QString ExecFromOpenCommand(const QString& openCommand);
    // The arguments of an Exec value (quotes and escapes removed); field codes are kept as they are.
    static QStringList SplitExec(const QString& exec);

    // Tests choose the xdg-mime program: a path, or "-" for none (the suite then reads and writes
    // mimeapps.list itself). Empty (the default) looks for xdg-mime on PATH.
    static void SetXdgMimeProgram(const QString& program);

private:
    QString RecordKey(const QString& sub = {}) const;
    bool WriteDesktopFile() const;

    QString m_protocol;
};
