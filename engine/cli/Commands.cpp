/*
 * Implements the commands that read a mail store: listing folders and messages, showing one
 * message, exporting a folder to an mbox file and verifying the store. Each command checks its
 * arguments first, then resolves the folder if it takes one, reads through the session's folder
 * and message managers and returns an exit code. Listings are tab-separated lines gathered in a
 * string before they are written. Messages are fetched one by one after their ids were enumerated,
 * so list and export skip those that have vanished in between.
 */
#include "engine/cli/Commands.h"

#include "config/FileUtil.h"
#include "engine/cli/CCliSession.h"
#include "engine/cli/CliText.h"
#include "engine/cli/MailSource.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageMgr.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {
namespace {
// The word in the second column of the folder list; kinds without a case of their own show as
// "ordinary".
const char* KindName(std::uint32_t kind)
{
    switch (kind) {
    case FK_ROOT:
        return "root";
    case FK_INBOX:
        return "inbox";
    case FK_OUTBOX:
        return "outbox";
    case FK_TRASH:
        return "trash";
    case FK_DRAFTS:
        return "drafts";
    case FK_SENT:
        return "sent";
    case FK_JUNK:
        return "junk";
    default:
        return "ordinary";
    }
}

// Here "ordinary" is a state of its own, so an unlisted value gives "unknown", unlike in KindName.
const char* StateName(std::uint32_t state)
{
    switch (state) {
    case MS_ORDINARY:
        return "ordinary";
    case MS_DRAFT:
        return "draft";
    case MS_WAITING:
        return "waiting";
    case MS_LOCKED:
        return "locked";
    default:
        return "unknown";
    }
}

// The date a list shows: what the message says of itself, else when it was sent or received.
MailDate ShownDate(const CMessageInfo& info)
{
    for (MailDate d : {info.GetHeaderDate(), info.GetSentDate(), info.GetReceivedDate()})
        if (IsRealMailDate(d))
            return d;
    // With no real date among the three the null date is returned, and callers have to cope with
    // it.
    return NULL_MAIL_DATE;
}

// Appends the row of f and then, by recursion, those of its children, so a parent's row comes
// before the rows below it. The counts start at 0 because a failed count is ignored.
void FolderRows(CCliSession& s, const TFolderInfo& f, std::string& out)
{
    std::uint32_t total = 0, unread = 0;
    (void)s.Folders().GetMessageCounts(f.id, total, unread); // unreadable counts list as 0
    out += std::to_string(f.id) + '\t' + KindName(f.kind) + '\t' +
           (f.parentId == INVALID_FOLDER_ID ? std::string() : std::to_string(f.parentId)) + '\t' +
           TsvField(f.name) + '\t' + std::to_string(total) + '\t' + std::to_string(unread) + '\n';
    for (const TFolderInfo& child : s.Folders().GetChildFolders(f.id))
        FolderRows(s, child, out);
}

// The path of names FindFolderByPath takes back ("Inbox/Work"); the id when the tree is broken.
std::string FolderPath(CCliSession& s, FolderID id)
{
    std::string path;
    TFolderInfo f;
    // Climbs from the folder towards the root and puts each name in front: "Work" first, then
    // "Inbox/Work". The root's own name is left out. The limit of 1000 steps ends the walk if the
    // parent links form a loop.
    for (int depth = 0; depth < 1000 && s.Folders().GetFolderInfo(id, f) && f.kind != FK_ROOT; ++depth) {
        if (!path.empty())
            f.name += '/' + path;
        path = std::move(f.name);
        id = f.parentId;
    }
    // An empty path means that the first lookup failed or that id is the root itself; the number
    // then stands in for it.
    return path.empty() ? std::to_string(id) : path;
}

// Leaves id untouched on failure. The digit test comes first because stoull would accept leading
// blanks and signs and throws on text without a number.
bool ParseMessageId(const std::string& text, MessageID& id)
{
    if (!IsNumber(text))
        return false;
    const unsigned long long n = std::stoull(text);
    // INVALID_MESSAGE_ID marks "no message", so it is refused along with everything above it,
    // which also keeps the cast below from being given a larger value.
    if (n >= INVALID_MESSAGE_ID)
        return false;
    id = static_cast<MessageID>(n);
    return true;
}
} // namespace

// Returns the usage exit code so that a caller can report and leave in one statement.
int UsageError(const std::string& text)
{
    PrintError(text + " (see \"maileng --help\")");
    return EX_USAGE;
}

int CmdFolders(CCliSession& s, const Args& args)
{
    if (!args.empty())
        return UsageError("folders takes no arguments");
    TFolderInfo root;
    // The recursion needs a starting row, so a store without a readable root is an error and not
    // an empty list.
    if (!s.Folders().GetFolderInfo(s.Folders().GetRootFolderID(), root)) {
        PrintError("the store has no root folder");
        return EX_FAILED;
    }
    std::string out;
    FolderRows(s, root, out);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return EX_OK;
}

int CmdList(CCliSession& s, const Args& args)
{
    if (args.size() != 1)
        return UsageError("list needs one FOLDER");
    FolderID folder = INVALID_FOLDER_ID;
    if (!s.ResolveFolder(args[0], folder))
        return EX_NOT_FOUND;
    std::string out;
    // The ids are a snapshot, and each one is looked up again before its row is built. The columns
    // are id, state, unread, attachments, sender, recipients, subject and date.
    for (MessageID id : s.EnumerateMessages(folder)) {
        auto info = s.Messages().GetMessageInfo(folder, id);
        if (!info)
            continue; // removed since the enumeration
        out += std::to_string(id);
        out += '\t';
        out += StateName(info->GetState());
        out += info->GetUnread() ? "\t1\t" : "\t0\t";
        out += info->GetHasAttachments() ? "1\t" : "0\t";
        out += TsvField(info->HasSender() ? AddressText(info->GetSenderView()) : std::string());
        out += '\t';
        out += TsvField(AddressListText(*info, RL_TO));
        out += '\t';
        out += TsvField(info->GetSubject());
        out += '\t';
        out += IsoDate(ShownDate(*info));
        out += '\n';
        // Writes out whenever more than 65536 bytes have gathered, so a large folder does not have
        // to fit in memory as one string. The check comes after a full row, so rows are not split
        // between writes by this code.
        if (out.size() > (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return EX_OK;
}

int CmdShow(CCliSession& s, const Args& args)
{
    std::vector<std::string> positional;
    std::string form;
    for (const std::string& a : args) {
        if (a == "--text" || a == "--html" || a == "--source" || a == "--attachments") {
            // The form options exclude one another, and giving the same one twice is refused as
            // well.
            if (!form.empty())
                return UsageError("show takes one of --text, --html, --source, --attachments");
            // Options may stand before, between or after FOLDER and ID, as the other words are
            // gathered separately. A lone "-" counts as such a word, since the option test below
            // asks for more than one character.
            form = a;
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError("show: unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2)
        return UsageError("show needs FOLDER and ID");
    FolderID folder = INVALID_FOLDER_ID;
    if (!s.ResolveFolder(positional[0], folder))
        return EX_NOT_FOUND;
    MessageID id = INVALID_MESSAGE_ID;
    if (!ParseMessageId(positional[1], id))
        return UsageError("show: \"" + positional[1] + "\" is not a message id");
    CMessageMgr& mgr = s.Messages();
    // Looked up first so that a missing message gives EX_NOT_FOUND, apart from the EX_FAILED for
    // one that exists but cannot be read.
    if (!mgr.GetMessageInfo(folder, id)) {
        PrintError("no message " + positional[1] + " in folder \"" + positional[0] + "\"");
        return EX_NOT_FOUND;
    }

    std::string out;
    if (form == "--source") {
        if (!mgr.GetRawMessage(folder, id, out)) {
            PrintError("the source of message " + positional[1] + " cannot be read");
            return EX_FAILED;
        }
    } else if (form == "--text") {
        out = mgr.GetMessageBody(folder, id, 2);
    } else if (form == "--html") {
        out = mgr.GetMessageBody(folder, id, 1);
    } else if (form == "--attachments") {
        for (const CAttachmentInfo& a : mgr.GetAttachments(folder, id))
            out += std::to_string(a.GetIndex()) + '\t' + TsvField(a.GetFileName()) + '\t' +
                   TsvField(a.GetMimeType()) + '\t' + std::to_string(a.GetSize()) + '\n';
    } else {
        // The engine's own readable form (the one "save as text" writes).
        const std::string path = mgr.GetTempRoot() + "/show-" + std::to_string(id) + ".txt";
        // The root is tested before saving, because an empty one would turn the path into
        // "/show-7.txt" for message 7, at the top of the file system.
        const bool ok = !mgr.GetTempRoot().empty() && mgr.SaveMessageAsText(folder, id, path);
        if (!ok || !FileUtil::ReadFile(path, out)) {
            PrintError("message " + positional[1] + " cannot be rendered as text");
            return EX_FAILED;
        }
        ::unlink(path.c_str());
    }
    // Writes to the descriptor and checks the result, so a closed pipe or a full disk ends in
    // EX_FAILED.
    if (!FileUtil::WriteAll(STDOUT_FILENO, out)) {
        PrintError(std::string("cannot write the output: ") + std::strerror(errno));
        return EX_FAILED;
    }
    return EX_OK;
}

// Writes a folder's messages as one mbox, to a file or, for "-", to standard output. For a file
// the order matters: write the temporary, fsync it, link it to the final name, then remove the
// temporary name.
int CmdExport(CCliSession& s, const Args& args)
{
    std::vector<std::string> positional;
    std::string file;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--mbox") {
            if (i + 1 >= args.size())
                return UsageError("export: --mbox needs a FILE");
            // The next word is taken whatever it looks like, which is how "--mbox -" selects
            // standard output.
            file = args[++i];
        } else if (args[i].rfind("--mbox=", 0) == 0) {
            // 7 is the length of "--mbox=". Nothing after it leaves file empty, which the check
            // below rejects.
            file = args[i].substr(7);
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            return UsageError("export: unknown option " + args[i]);
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 1 || file.empty())
        return UsageError("export needs FOLDER and --mbox FILE");
    FolderID folder = INVALID_FOLDER_ID;
    if (!s.ResolveFolder(positional[0], folder))
        return EX_NOT_FOUND;

    // Written beside the target and linked into place at the end: a failed export leaves no
    // half file, and an existing file is never replaced (link fails instead).
    const bool toStdout = file == "-";
    std::string tmp;
    int fd = STDOUT_FILENO;
    if (!toStdout) {
        struct stat sb
        {
        };
        // lstat does not follow links, so a symbolic link whose target is missing also counts as
        // existing. This early test spares a long export; the link call at the end is what
        // decides.
        if (::lstat(file.c_str(), &sb) == 0) {
            PrintError(file + " exists; export does not replace files");
            return EX_FAILED;
        }
        // The same directory as the target, since a hard link cannot cross file systems. mkstemp
        // replaces the X characters in place, so tmp then holds the real name.
        tmp = file + ".maileng-XXXXXX";
        fd = ::mkstemp(tmp.data());
        if (fd < 0) {
            PrintError(file + ": " + std::strerror(errno));
            return EX_FAILED;
        }
        ::fchmod(fd, 0600);
    }
    // Ends a failed export: prints the reason and, for a file, closes and deletes the temporary.
    // Callers build the text from errno before the call, so the cleanup cannot change the reason.
    // Standard output is left open, and what was already written there stays.
    auto abandon = [&](const std::string& why) {
        PrintError(why);
        if (!toStdout) {
            ::close(fd);
            ::unlink(tmp.c_str());
        }
        return EX_FAILED;
    };

    CMessageMgr& mgr = s.Messages();
    std::size_t count = 0;
    std::string buffer, raw;
    for (MessageID id : s.EnumerateMessages(folder)) {
        auto info = mgr.GetMessageInfo(folder, id);
        if (!info || !mgr.GetRawMessage(folder, id, raw))
            continue; // removed while the export ran
        // An mbox entry is dated by its arrival; without a real received date the date of the list
        // is used.
        const MailDate when =
            IsRealMailDate(info->GetReceivedDate()) ? info->GetReceivedDate() : ShownDate(*info);
        buffer += MboxEntry(raw, info->GetSenderView().address, when);
        ++count;
        // Flushes in pieces of about 1 MiB. One large message can push the buffer well past that,
        // because entries are added whole.
        if (buffer.size() >= (1u << 20)) {
            if (!FileUtil::WriteAll(fd, buffer))
                return abandon(file + ": " + std::strerror(errno));
            buffer.clear();
        }
    }
    // Writes what is left after the last full piece; for an empty folder that is nothing, and the
    // export still succeeds with a count of 0.
    if (!FileUtil::WriteAll(fd, buffer))
        return abandon((toStdout ? std::string("stdout") : file) + ": " + std::strerror(errno));
    if (!toStdout) {
        // Synced before the link, so the final name does not appear ahead of the data it stands
        // for.
        if (::fsync(fd) != 0)
            return abandon(file + ": " + std::strerror(errno));
        ::close(fd);
        if (::link(tmp.c_str(), file.c_str()) != 0) {
            // Saved at once, as the unlink below may overwrite errno.
            const int e = errno;
            ::unlink(tmp.c_str());
            PrintError(file + ": " + std::strerror(e));
            return EX_FAILED;
        }
        ::unlink(tmp.c_str());
    }
    // When the mbox itself goes to standard output the count moves to standard error, or it would
    // end up inside the mail data.
    std::fprintf(toStdout ? stderr : stdout, "exported %zu\n", count);
    return EX_OK;
}

// Prints one line per finding and a closing count. A store that cannot be read gives no report at
// all, while damage gives the full report and still EX_FAILED.
int CmdVerify(CCliSession& s, const Args& args)
{
    if (!args.empty())
        return UsageError("verify takes no arguments");
    TStoreVerification v;
    if (!s.Engine().VerifyMailStore(v)) {
        PrintError("the store cannot be read");
        return EX_FAILED;
    }
    std::string out;
    // A line "ok" is no finding and is left out, so a sound store prints just the closing count.
    for (const std::string& line : v.integrity)
        if (line != "ok")
            out += "integrity\t" + TsvField(line) + '\n';
    for (const auto& d : v.damaged)
        out += "damaged\t" + TsvField(FolderPath(s, d.folder)) + '\t' + std::to_string(d.message) + '\n';
    for (std::int64_t pack : v.damagedPacks)
        out += "damaged pack\tpacks/" + std::to_string(pack) + ".pack\n";
    for (std::int64_t pack : v.unknownPacks)
        out += "unknown pack\tpacks/" + std::to_string(pack) + ".pack\n";
    // The number of damaged counts messages; damaged and unknown packs have their own lines above
    // and are not added in.
    out += std::to_string(v.messages) + " message(s) verified, " + std::to_string(v.damaged.size()) +
           " damaged\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    // The exit code rests on Sound(), not on whether any lines were printed.
    return v.Sound() ? EX_OK : EX_FAILED;
}
} // namespace cli
