#include "suite/CApplicationRegistration.h"

#include "suite/CRegistry.h"

// GLib names a struct member "signals", which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <glib.h>
#pragma pop_macro("signals")

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <optional>
#include <vector>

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

// Owns a GKeyFile: the reader and writer of .desktop files and mimeapps.list, as the desktop's own.
struct TKeyFile
{
    GKeyFile* kf = g_key_file_new();
    TKeyFile() = default;
    TKeyFile(const TKeyFile&) = delete;
    TKeyFile& operator=(const TKeyFile&) = delete;
    ~TKeyFile() { g_key_file_free(kf); }

    // False when the file is missing, unreadable or not in the key-file format.
    bool Load(const QString& file, GKeyFileFlags flags = G_KEY_FILE_NONE)
    {
        return !file.isEmpty() &&
               g_key_file_load_from_file(kf, QFile::encodeName(file).constData(), flags, nullptr);
    }
    // The string value (escapes resolved), empty when missing or not a valid string.
    QString Value(const char* group, const QString& key) const
    {
        gchar* v = g_key_file_get_string(kf, group, key.toUtf8().constData(), nullptr);
        QString out = QString::fromUtf8(v);
        g_free(v);
        return out;
    }
    QStringList List(const char* group, const QString& key) const
    {
        gsize n = 0;
        gchar** v = g_key_file_get_string_list(kf, group, key.toUtf8().constData(), &n, nullptr);
        QStringList out;
        for (gsize i = 0; i < n; ++i)
            out << QString::fromUtf8(v[i]);
        g_strfreev(v);
        return out;
    }
    void Set(const char* group, const char* key, const QString& value)
    {
        g_key_file_set_string(kf, group, key, value.toUtf8().constData());
    }
    void SetList(const char* group, const QString& key, const QStringList& values)
    {
        QList<QByteArray> bytes;
        std::vector<const gchar*> ptrs;
        for (const QString& v : values)
            bytes << v.toUtf8();
        for (const QByteArray& b : bytes)
            ptrs.push_back(b.constData());
        g_key_file_set_string_list(kf, group, key.toUtf8().constData(), ptrs.data(), ptrs.size());
    }
    // Replaces the file atomically.
    bool Save(const QString& file) const
    {
        return g_key_file_save_to_file(kf, QFile::encodeName(file).constData(), nullptr);
    }
};

// A key of the [Desktop Entry] group, string escapes resolved; empty when missing.
QString desktopEntryValue(const QString& file, const QString& key, bool* readable = nullptr)
{
    TKeyFile f;
    const bool loaded = f.Load(file);
    if (readable)
        *readable = loaded;
    return loaded ? f.Value(G_KEY_FILE_DESKTOP_GROUP, key) : QString();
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
                       const char* group = "Default Applications")
{
    TKeyFile f;
    return f.Load(file) ? f.List(group, mimeType) : QStringList();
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
        for (const QString& id : defaultsIn(dir + QStringLiteral("/mimeinfo.cache"), mimeType, "MIME Cache"))
            if (!findDesktopFile(id.trimmed()).isEmpty())
                return id.trimmed();
    return {};
}

// The default, as xdg-mime writes it on a desktop of no particular kind. Not through
// g_app_info_set_as_default_for_type: its cache of the applications folders is refreshed behind a
// file monitor, so it may not yet know the entry written a moment ago.
bool setMimeapps(const QString& mimeType, const QString& id)
{
    const QString file = configHome() + QStringLiteral("/mimeapps.list");
    TKeyFile list;
    // Never overwrite what could not be read.
    if (QFileInfo::exists(file) &&
        !list.Load(file, GKeyFileFlags(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS)))
        return false;
    list.SetList("Default Applications", mimeType, {id});
    return QDir().mkpath(configHome()) && list.Save(file);
}

// --- the command-line form -----------------------------------------------------------------

struct TToken
{
    QString text;
    bool quoted = false; // some part of it was in double quotes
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

} // namespace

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
    bool ok = reg.CreateKey(RecordKey()) &&
              reg.SetValue(QString(), QStringLiteral("URL:%1 Protocol").arg(m_protocol)) &&
              reg.SetValue(QStringLiteral("URL Protocol"), QString());
    ok = ok && reg.CreateKey(RecordKey(QStringLiteral("shell\\open\\command"))) &&
         reg.SetValue(QString(), openCommand);
    ok = ok && reg.CreateKey(RecordKey(QStringLiteral("shell\\open\\ddeexec"))) &&
         reg.SetValue(QString(), ddeCommand);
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

    TKeyFile entry;
    entry.Set(G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TYPE,
              QStringLiteral(G_KEY_FILE_DESKTOP_TYPE_APPLICATION));
    entry.Set(G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_NAME, QStringLiteral("Vantoric Mail"));
    entry.Set(G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_COMMENT,
              QStringLiteral("Read and write e-mail"));
    entry.Set(G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, exec);
    entry.Set(G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_ICON, icon);
    entry.Set(G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TERMINAL, QStringLiteral("false"));
    entry.Set(G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_NO_DISPLAY, QStringLiteral("true"));
    entry.SetList(G_KEY_FILE_DESKTOP_GROUP, QStringLiteral(G_KEY_FILE_DESKTOP_KEY_CATEGORIES),
                  {QStringLiteral("Network"), QStringLiteral("Email")});
    entry.SetList(G_KEY_FILE_DESKTOP_GROUP, QStringLiteral(G_KEY_FILE_DESKTOP_KEY_MIME_TYPE),
                  {QStringLiteral("x-scheme-handler/") + m_protocol});

    const QString path = DesktopFilePath();
    return QDir().mkpath(QFileInfo(path).absolutePath()) && entry.Save(path);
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
            parts << QStringLiteral("%u"); // field codes stand alone, never inside quotes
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
