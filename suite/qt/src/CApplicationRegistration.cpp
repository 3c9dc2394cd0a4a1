#include "suite/CApplicationRegistration.h"

#include "suite/CRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

namespace {

QMutex g_xdgMutex;
QString g_xdgMimeProgram;

constexpr int kProcessTimeoutMs = 10000;

bool validScheme(const QString& p)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
    return re.match(p).hasMatch();
}

QString xdgMimeProgram()
{
    QString chosen;
    {
        QMutexLocker lock(&g_xdgMutex);
        chosen = g_xdgMimeProgram;
    }
    if (chosen == QLatin1String("-"))
        return {};
    return chosen.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("xdg-mime")) : chosen;
}

// Runs the program without a shell; the trimmed standard output, or nullopt when it fails.
std::optional<QString> run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    if (!p.waitForStarted(kProcessTimeoutMs))
        return std::nullopt;
    p.closeWriteChannel();
    if (!p.waitForFinished(kProcessTimeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString configHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString userApplicationsDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
}

// --- desktop entry format -------------------------------------------------------------------

// The reserved characters of an Exec argument (the desktop entry format's list).
bool needsQuoting(const QString& arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    if (arg.isEmpty())
        return true;
    for (QChar c : arg)
        if (reserved.contains(c))
            return true;
    return false;
}

QString quoteExecArg(const QString& arg)
{
    if (!needsQuoting(arg))
        return arg;
    QString out = QStringLiteral("\"");
    for (QChar c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// String-level escapes of a desktop entry value.
QString escapeValue(const QString& s)
{
    QString out;
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

QString unescapeValue(const QString& s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const QChar c = s[++i];
        switch (c.unicode()) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out += '\\'; out += c;
        }
    }
    return out;
}

// A key of the [Desktop Entry] group, string escapes resolved; empty when missing.
QString desktopEntryValue(const QString& file, const QString& key, bool* readable = nullptr)
{
    QFile f(file);
    if (readable)
        *readable = false;
    if (!f.open(QIODevice::ReadOnly))
        return {};
    if (readable)
        *readable = true;
    bool inEntry = false;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith('[')) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || line.startsWith('#'))
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && line.left(eq).trimmed() == key)
            return unescapeValue(line.mid(eq + 1).trimmed());
    }
    return {};
}

// Desktop file ids name files below an applications folder with '/' turned into '-'.
QString findDesktopFile(const QString& id)
{
    if (id.isEmpty() || id.contains('/') || id.startsWith('.'))
        return {};
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        QString rel = id;
        while (true) {
            QString candidate = dir + '/' + rel;
            if (QFileInfo(candidate).isFile())
                return candidate;
            const qsizetype dash = rel.indexOf('-');
            if (dash < 0)
                break;
            rel[dash] = '/';
        }
    }
    return {};
}

// --- mimeapps.list, for desktops without xdg-mime --------------------------------------------

QStringList mimeappsFiles()
{
    QStringList files;
    files << configHome() + QStringLiteral("/mimeapps.list");
    for (const QString& d : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation).mid(1))
        files << d + QStringLiteral("/mimeapps.list");
    for (const QString& d : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        files << d + QStringLiteral("/mimeapps.list");
    return files;
}

QStringList defaultsIn(const QString& file, const QString& mimeType,
                       const QLatin1String group = QLatin1String("[Default Applications]"))
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    bool inDefaults = false;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith('[')) {
            inDefaults = line == group;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (inDefaults && eq > 0 && line.left(eq).trimmed() == mimeType)
            return line.mid(eq + 1).split(';', Qt::SkipEmptyParts);
    }
    return {};
}

// The default chosen in a mimeapps.list, the first whose desktop file is installed.
QString chosenDefault(const QString& mimeType)
{
    for (const QString& file : mimeappsFiles())
        for (const QString& id : defaultsIn(file, mimeType))
            if (!findDesktopFile(id.trimmed()).isEmpty())
                return id.trimmed();
    return {};
}

// No chosen default: the first installed program that says it handles the type.
QString cachedHandler(const QString& mimeType)
{
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        for (const QString& id : defaultsIn(dir + QStringLiteral("/mimeinfo.cache"), mimeType,
                                            QLatin1String("[MIME Cache]")))
            if (!findDesktopFile(id.trimmed()).isEmpty())
                return id.trimmed();
    return {};
}

bool setMimeapps(const QString& mimeType, const QString& id)
{
    const QString file = configHome() + QStringLiteral("/mimeapps.list");
    QStringList lines;
    {
        QFile f(file);
        if (f.exists() && !f.open(QIODevice::ReadOnly))
            return false;  // never overwrite what could not be read
        if (f.isOpen())
            lines = QString::fromUtf8(f.readAll()).split('\n');
    }
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    const QString entry = mimeType + '=' + id + ';';
    qsizetype section = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed() == QLatin1String("[Default Applications]"))
            section = i;
    if (section < 0) {
        lines << QStringLiteral("[Default Applications]") << entry;
    } else {
        qsizetype i = section + 1;
        bool replaced = false;
        for (; i < lines.size() && !lines[i].trimmed().startsWith('['); ++i) {
            const qsizetype eq = lines[i].indexOf('=');
            if (eq > 0 && lines[i].left(eq).trimmed() == mimeType) {
                lines[i] = entry;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            lines.insert(section + 1, entry);
    }
    if (!QDir().mkpath(configHome()))
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = (lines.join('\n') + '\n').toUtf8();
    return out.write(bytes) == bytes.size() && out.commit();
}

// --- the command-line form -----------------------------------------------------------------

struct TToken
{
    QString text;
    bool quoted = false;  // some part of it was in double quotes
};

// Blanks separate arguments; double quotes group (a \" inside stands for a quote).
QList<TToken> tokenise(const QString& cmd)
{
    QList<TToken> out;
    qsizetype i = 0;
    while (true) {
        while (i < cmd.size() && cmd[i].isSpace())
            ++i;
        if (i >= cmd.size())
            break;
        TToken t;
        bool inQuotes = false;
        for (; i < cmd.size() && (inQuotes || !cmd[i].isSpace()); ++i) {
            if (cmd[i] == '\\' && i + 1 < cmd.size() && cmd[i + 1] == '"') {
                t.text += '"';
                ++i;
            } else if (cmd[i] == '"') {
                inQuotes = !inQuotes;
                t.quoted = true;
            } else {
                t.text += cmd[i];
            }
        }
        out << t;
    }
    return out;
}

QString fieldCodes(const QString& arg)
{
    QString out;
    for (qsizetype i = 0; i < arg.size(); ++i) {
        if (arg[i] == '%' && i + 1 < arg.size() && arg[i + 1] == '1') {
            out += QLatin1String("%u");
            ++i;
        } else if (arg[i] == '%') {
            out += QLatin1String("%%");
        } else {
            out += arg[i];
        }
    }
    return out;
}

#ifndef MB_APP_DESKTOP_ID
#define MB_APP_DESKTOP_ID "org.vantoric.Vantoric.desktop"
#endif

// The desktop entry that an installation of the suite carries for mail links, when the desktop
// can find it and it starts this very program. Another copy's entry (a second installation, or
// this program running from a build tree) is not ours to make the default.
QString installedDesktopFile(const QString& protocol)
{
    if (protocol != QLatin1String("mailto"))
        return {};
    const QString path = findDesktopFile(QStringLiteral(MB_APP_DESKTOP_ID));
    if (path.isEmpty())
        return {};
    const QList<TToken> exec = tokenise(desktopEntryValue(path, QStringLiteral("Exec")));
    if (exec.isEmpty())
        return {};
    const QString program = QFileInfo(exec.front().text).isAbsolute()
                                ? exec.front().text
                                : QStandardPaths::findExecutable(exec.front().text);
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return !program.isEmpty() && QFileInfo(program).canonicalFilePath() == self ? path : QString();
}

}  // namespace

CApplicationRegistration::CApplicationRegistration(const QString& protocol)
    : m_protocol(validScheme(protocol) ? protocol.toLower() : QString())
{
}

QString CApplicationRegistration::DesktopFileId() const
{
    if (m_protocol.isEmpty())
        return {};
    if (UsesInstalledDesktopFile())
        return QStringLiteral(MB_APP_DESKTOP_ID);
    return m_protocol == QLatin1String("mailto") ? QStringLiteral("vantoric-mail.desktop")
                                                  : QStringLiteral("vantoric-%1.desktop").arg(m_protocol);
}

bool CApplicationRegistration::UsesInstalledDesktopFile() const
{
    return !installedDesktopFile(m_protocol).isEmpty();
}

QString CApplicationRegistration::DesktopFilePath() const
{
    if (QString installed = installedDesktopFile(m_protocol); !installed.isEmpty())
        return installed;
    const QString dir = userApplicationsDir();
    return m_protocol.isEmpty() || dir.isEmpty() ? QString() : dir + '/' + DesktopFileId();
}

QString CApplicationRegistration::RecordKey(const QString& sub) const
{
    return sub.isEmpty() ? m_protocol : m_protocol + '\\' + sub;
}

QString CApplicationRegistration::CurrentHandler() const
{
    if (m_protocol.isEmpty())
        return {};
    const QString mimeType = QStringLiteral("x-scheme-handler/") + m_protocol;
    // The choice written in mimeapps.list comes first, as the desktop entry rules say. xdg-mime's
    // generic lookup would skip a choice whose program path has a blank in it (it takes the
    // Exec line's first word for the program).
    QString chosen = chosenDefault(mimeType);
    if (!chosen.isEmpty())
        return chosen;
    const QString xdg = xdgMimeProgram();
    if (!xdg.isEmpty()) {
        if (auto answer = run(xdg, {QStringLiteral("query"), QStringLiteral("default"), mimeType}))
            return answer->section('\n', 0, 0).trimmed();
    }
    return cachedHandler(mimeType);
}

bool CApplicationRegistration::IsApplicationRegistered(const QString& appName) const
{
    if (m_protocol.isEmpty())
        return false;
    CRegistry reg;
    QString recorded;
    if (!reg.Connect(CRegistry::keyClassesRoot) ||
        !reg.OpenKey(RecordKey(QStringLiteral("shell\\open\\ddeexec\\Application")), CRegistry::kRead) ||
        !reg.QueryValue(QString(), recorded) || recorded.compare(appName, Qt::CaseInsensitive) != 0)
        return false;
    return CurrentHandler() == DesktopFileId();
}

QString CApplicationRegistration::GetOpenCommand() const
{
    const QString handler = CurrentHandler();
    if (handler.isEmpty())
        return {};
    bool readable = false;
    QString exec = desktopEntryValue(findDesktopFile(handler), QStringLiteral("Exec"), &readable);
    if (readable || handler != DesktopFileId())
        return exec;
    CRegistry reg;
    QString recorded;
    if (reg.Connect(CRegistry::keyClassesRoot) &&
        reg.OpenKey(RecordKey(QStringLiteral("shell\\open\\command")), CRegistry::kRead))
        reg.QueryValue(QString(), recorded);
    return recorded;
}

bool CApplicationRegistration::RegisterApplication(const QString& openCommand, const QString& ddeCommand,
                                                   const QString& ddeApplication, const QString& ddeTopic)
{
    if (m_protocol.isEmpty() || DesktopFilePath().isEmpty())
        return false;
    CRegistry reg;
    if (!reg.Connect(CRegistry::keyClassesRoot))
        return false;
    bool ok = reg.CreateKey(RecordKey()) && reg.SetValue(QString(), QStringLiteral("URL:%1 Protocol").arg(m_protocol)) &&
              reg.SetValue(QStringLiteral("URL Protocol"), QString());
    ok = ok && reg.CreateKey(RecordKey(QStringLiteral("shell\\open\\command"))) && reg.SetValue(QString(), openCommand);
    ok = ok && reg.CreateKey(RecordKey(QStringLiteral("shell\\open\\ddeexec"))) && reg.SetValue(QString(), ddeCommand);
    ok = ok && reg.CreateKey(RecordKey(QStringLiteral("shell\\open\\ddeexec\\Application"))) &&
         reg.SetValue(QString(), ddeApplication);
    ok = ok && reg.CreateKey(RecordKey(QStringLiteral("shell\\open\\ddeexec\\Topic"))) &&
         reg.SetValue(QString(), ddeTopic);
    if (!ok || (!UsesInstalledDesktopFile() && !WriteDesktopFile()))
        return false;

    const QString mimeType = QStringLiteral("x-scheme-handler/") + m_protocol;
    const QString xdg = xdgMimeProgram();
    if (!xdg.isEmpty() && run(xdg, {QStringLiteral("default"), DesktopFileId(), mimeType}))
        return true;
    // Without a working xdg-mime, do what it does on a desktop of no particular kind.
    return setMimeapps(mimeType, DesktopFileId());
}

bool CApplicationRegistration::SetDefaultIcon(const QString& iconPath)
{
    if (m_protocol.isEmpty())
        return false;
    CRegistry reg;
    if (!reg.Connect(CRegistry::keyClassesRoot) || !reg.CreateKey(RecordKey(QStringLiteral("DefaultIcon"))) ||
        !reg.SetValue(QString(), iconPath))
        return false;
    // The file appears with the registration; until then the record is enough. An installed entry
    // names the installed icon and is the package's, never rewritten.
    return UsesInstalledDesktopFile() || !QFileInfo::exists(DesktopFilePath()) || WriteDesktopFile();
}

bool CApplicationRegistration::WriteDesktopFile() const
{
    CRegistry reg;
    if (!reg.Connect(CRegistry::keyClassesRoot))
        return false;
    auto recorded = [&](const QString& key) {
        QString v;
        if (reg.OpenKey(RecordKey(key), CRegistry::kRead))
            reg.QueryValue(QString(), v);
        return v;
    };
    const QString exec = ExecFromOpenCommand(recorded(QStringLiteral("shell\\open\\command")));
    if (exec.isEmpty())
        return false;

    // "path,index" names an icon inside a program file; only an image file can be a desktop icon.
    QString icon = recorded(QStringLiteral("DefaultIcon"));
    static const QRegularExpression index(QStringLiteral(",-?\\d+$"));
    icon.remove(index);
    static const QRegularExpression image(QStringLiteral("\\.(png|svg|svgz|xpm)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (!image.match(icon).hasMatch() || !QFileInfo(icon).isAbsolute())
        icon = QStringLiteral("internet-mail");

    QString text;
    text += QLatin1String("[Desktop Entry]\n");
    text += QLatin1String("Type=Application\n");
    text += QLatin1String("Name=Vantoric Mail\n");
    text += QLatin1String("Comment=Read and write e-mail\n");
    text += QLatin1String("Exec=") + escapeValue(exec) + '\n';
    text += QLatin1String("Icon=") + escapeValue(icon) + '\n';
    text += QLatin1String("Terminal=false\n");
    text += QLatin1String("NoDisplay=true\n");
    text += QLatin1String("Categories=Network;Email;\n");
    text += QLatin1String("MimeType=x-scheme-handler/") + m_protocol + QLatin1String(";\n");

    const QString path = DesktopFilePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    return f.write(bytes) == bytes.size() && f.commit();
}

QString CApplicationRegistration::ExecFromOpenCommand(const QString& openCommand)
{
    const QString cmd = openCommand.trimmed();
    const QList<TToken> tokens = tokenise(cmd);
    if (tokens.isEmpty())
        return {};

    QString program;
    qsizetype firstArg = 1;
    if (cmd.startsWith('"')) {
        program = tokens.front().text;
    } else {
        // An unquoted program path may contain blanks: the leading plain words are the path, the
        // longest run of them naming an existing file when there is one.
        qsizetype plain = 0;
        while (plain < tokens.size() && !tokens[plain].quoted && !tokens[plain].text.startsWith('%') &&
               !tokens[plain].text.startsWith('-'))
            ++plain;
        plain = std::max<qsizetype>(plain, 1);
        firstArg = plain;
        for (qsizetype n = plain; n >= 1; --n) {
            QStringList words;
            for (qsizetype k = 0; k < n; ++k)
                words << tokens[k].text;
            if (QFileInfo(words.join(' ')).isFile()) {
                firstArg = n;
                break;
            }
        }
        QStringList words;
        for (qsizetype k = 0; k < firstArg; ++k)
            words << tokens[k].text;
        program = words.join(' ');
    }
    if (program.isEmpty())
        return {};

    QStringList parts;
    parts << quoteExecArg(QString(program).replace('%', QLatin1String("%%")));
    for (qsizetype k = firstArg; k < tokens.size(); ++k) {
        const QString& arg = tokens[k].text;
        if (arg == QLatin1String("%1"))
            parts << QStringLiteral("%u");  // field codes stand alone, never inside quotes
        else
            parts << quoteExecArg(fieldCodes(arg));
    }
    return parts.join(' ');
}

QStringList CApplicationRegistration::SplitExec(const QString& exec)
{
    QStringList out;
    qsizetype i = 0;
    while (true) {
        while (i < exec.size() && exec[i].isSpace())
            ++i;
        if (i >= exec.size())
            break;
        QString arg;
        if (exec[i] == '"') {
            for (++i; i < exec.size() && exec[i] != '"'; ++i) {
                if (exec[i] == '\\' && i + 1 < exec.size())
                    ++i;
                arg += exec[i];
            }
            ++i;
        } else {
            for (; i < exec.size() && !exec[i].isSpace(); ++i)
                arg += exec[i];
        }
        out << arg;
    }
    return out;
}

void CApplicationRegistration::SetXdgMimeProgram(const QString& program)
{
    QMutexLocker lock(&g_xdgMutex);
    g_xdgMimeProgram = program;
}
