// maileng: the mail engine from the command line, for users, scripts and benchmarks.

#include "config/SuitePaths.h"
#include "engine/cli/CCliSession.h"
#include "engine/cli/CommCommands.h"
#include "engine/cli/Commands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
// A raw string, so "\t" and "\\" reach the user as typed. The text must not contain a closing
// parenthesis directly followed by a double quote, which would end the literal. Commands and exit
// codes are described here by hand and have to be kept in step with FindCommand and EExit.
const char kHelp[] = R"(Usage: maileng [--profile NAME] COMMAND [ARGUMENTS]

Works on the mail store of a profile (default: the signed-on user's name). The store
lives under $XDG_DATA_HOME/vantoric/profiles/NAME and the settings under
$XDG_CONFIG_HOME/vantoric/profiles/NAME; a first use creates the store.

Commands:
  folders
      One line per folder, depth first: id, kind, parent id, name, total, unread.
  import [--folder FOLDER] [--filter] PATH...
      Adds the mail of each PATH to FOLDER (default: the Inbox). A PATH is an mbox
      file, a maildir folder (its new/ and cur/ mail; the S flag means read) or one
      message file (.eml). With --filter every message is filed as newly received
      mail: blocked senders to Junk, then the filter rules. Messages that cannot be
      read or stored are counted and reported; the import goes on.
      Ends with "imported N, failed M".
  list FOLDER
      One line per message, oldest first: id, state, unread (1/0), has attachments
      (1/0), from, to, subject, date (UTC, ISO 8601; the Date header, else the
      sent or received date).
  show FOLDER ID [--text | --html | --source | --attachments]
      The message as readable text (header block and text body); --text the text
      body, --html the HTML body, --source the stored source byte for byte,
      --attachments one line per attachment: index, file name, type, size.
  export FOLDER --mbox FILE
      Writes the folder's messages to a new mbox FILE ("-" for standard output);
      an existing FILE is never replaced. Lines starting with "From " (after any
      number of ">") get one more ">", which import takes off again.
  verify
      Reads the whole store and holds every message and pack file to the
      checksum kept when it was written. One line per problem: "damaged",
      the folder path and the message id; "damaged pack" or "unknown pack"
      (kept: it may hold mail the store no longer names) and the file;
      "integrity" and SQLite's finding. Ends with "N message(s) verified, M
      damaged"; exit 1 when anything was found.

  account add NAME --pop3 HOST:PORT --smtp HOST:PORT --security none|starttls|tls
              --user USER --address ADDRESS [--display-name TEXT]
              [--delete-after-download] [--trust-cert PEMFILE] [--password-stdin]
      Adds an incoming POP3 account NAME and makes --smtp the profile's outgoing
      server (either may be left out). --address is the user's own address (the
      envelope sender), --trust-cert trusts that one certificate of the server
      although the system does not vouch for it. With --password-stdin the
      password is read from standard input and stored in the keyring (never in
      a file); otherwise it is looked up there when needed.
      --auth oauth2 --provider P [--client-id ID] [--client-secret-stdin]
      signs in through the OAuth2 provider P of the providers file instead of a
      password (see "account signin"); --client-id sets this account's client id
      when the providers file has none. A provider that insists on a client
      secret gets it on standard input; it is kept in the keyring.
  account add NAME --auto ADDRESS [--allow-plain] [other options as above]
      Finds the servers of ADDRESS (the domain's autoconfig document over https,
      DNS SRV records, the providers file, then the usual host names), prints
      them and adds the account with them. A server found that speaks plain
      text only is refused unless --allow-plain.
      With --test nothing is added: each server given is logged in to and out of
      with the password from --password-stdin, one line each ("pop3\tok" or the
      reason); --pop3-security and --smtp-security set each server's security.
  account discover ADDRESS
      Only prints what --auto would find for ADDRESS (nothing is changed).
  account signin NAME [--no-browser] [--timeout SECONDS]
      Signs the OAuth2 account NAME in: prints the provider's sign-in address,
      opens it in the browser (not with --no-browser) and waits (default 300 s)
      for the browser to come back to 127.0.0.1. On another machine's browser,
      paste the address it ended on here instead. The refresh token is kept in
      the keyring only; nothing changes unless the sign-in succeeds.
  account list
      One line per account: name, POP3 server, SMTP server, security, user,
      leave/delete (mail on the server after download).
  account remove NAME
  receive [--password-stdin | --password-from-env VARIABLE]
      Downloads new mail of every account into the Inbox (blocked senders and
      filter rules apply). One line per account: name, server, received,
      skipped (too large), available, errors; then a summary line. The
      password comes from the keyring unless given for this run only: read
      from standard input, or taken from the environment VARIABLE (for
      scripts and benchmarks; a password is never a command-line argument).
      The same password is used for every account of the run. Ctrl-C cancels.
  check [--password-stdin | --password-from-env VARIABLE]
      Sends the Outbox, then receives new mail, as the mailbox's Check does.
  send [--password-stdin | --password-from-env VARIABLE]
      Sends every waiting message of the Outbox; sent ones go to Sent, failed
      ones stay with their error. Ends with a summary line.

A FOLDER is a path of names from the top ("Inbox", "Inbox/Work") or a folder id
from "maileng folders"; a name is tried first.

Output is tab-separated; within a field a backslash, tab, line feed and carriage
return appear as \\, \t, \n and \r (other control characters as \xHH).
A progress bar is drawn on standard error when it is a terminal.

Exit status: 0 done; 1 some of the work failed (e.g. messages not imported, a
transfer with errors or canceled);
2 wrong command line; 3 the profile cannot be opened; 4 unknown folder or message.
)";

using Command = int (*)(cli::CCliSession&, const cli::Args&);

// Exact, case-sensitive match on the command word; nullptr when there is none. The lookup touches
// no profile, so main can reject a mistyped command before a session exists. A new command needs
// an entry here and a paragraph in kHelp.
Command FindCommand(const std::string& name)
{
    if (name == "folders")
        return &cli::CmdFolders;
    if (name == "import")
        return &cli::CmdImport;
    if (name == "list")
        return &cli::CmdList;
    if (name == "show")
        return &cli::CmdShow;
    if (name == "export")
        return &cli::CmdExport;
    if (name == "verify")
        return &cli::CmdVerify;
    // The whole account family shares one entry: "add", "list", "signin" and the others arrive as
    // the first word of the arguments.
    if (name == "account")
        return &cli::CmdAccount;
    if (name == "receive")
        return &cli::CmdReceive;
    if (name == "check")
        return &cli::CmdCheck;
    if (name == "send")
        return &cli::CmdSend;
    return nullptr;
}
} // namespace

// Works in a fixed order: options before the command, the command word, a look for --help among
// its arguments, the profile name, then the session. Everything that can fail as a usage error at
// this level is settled before session.Open, because opening a profile for the first time creates
// its store.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string profile;
    // Tells an absent --profile, which falls back to the user's name, from one given with an empty
    // name, which is an error.
    bool profileGiven = false;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The bare word "help" counts only here, ahead of or in place of the command. After a
        // command it is an ordinary argument, so a folder may be called "help".
        if (a == "--help" || a == "-h" || a == "help") {
            std::fputs(kHelp, stdout);
            return cli::EX_OK;
        }
        if (a == "--profile") {
            if (i + 1 >= args.size())
                return cli::UsageError("--profile needs a NAME");
            // The next word is taken whatever it looks like: "--profile --help" names a profile
            // "--help". When the option is repeated, the last one wins.
            profile = args[++i];
            profileGiven = true;
        } else if (a.rfind("--profile=", 0) == 0) {
            // "--profile=" is 10 characters long, so "--profile=work" gives "work" and
            // "--profile=" gives an empty name, refused further down.
            profile = a.substr(10);
            profileGiven = true;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" has size 1 and is not taken for an option; it falls through and is looked
            // up as a command. "--" does land here, since it has no meaning before the command.
            return cli::UsageError("unknown option " + a);
        } else {
            // The first word that is not an option is the command; i stays on it, and what follows
            // belongs to the command.
            break;
        }
    }
    // Reached with i at the end when there were no words at all or only options, as in "maileng
    // --profile work".
    if (i >= args.size())
        return cli::UsageError("no command given");
    const Command command = FindCommand(args[i]);
    if (!command)
        return cli::UsageError("unknown command \"" + args[i] + "\"");
    // The + 1 leaves out the command's own name. With nothing after it the range is empty, and the
    // command gets an empty list.
    cli::Args rest(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    // Help is answered here for every command, before its own parsing, so "import --folder --help"
    // prints the help as well. The scan ends at "--", after which words are plain arguments:
    // "import -- --help" imports a file of that name.
    for (const std::string& a : rest) {
        if (a == "--")
            break;
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return cli::EX_OK;
        }
    }
    // An empty name is never replaced by the default: "--profile= list", perhaps from an unset
    // shell variable, must not end up working on another profile.
    if (!profileGiven)
        profile = SuitePaths::UserName();
    else if (profile.empty())
        return cli::UsageError("--profile needs a NAME");

    cli::CCliSession session;
    // Open's code becomes the exit status as it is, and the command does not run.
    if (const int rc = session.Open(profile); rc != cli::EX_OK)
        return rc;
    const int rc = command(session, rest);
    // Pushes out buffered output while the session still exists; its destructor runs only after rc
    // has been taken for the return.
    std::fflush(stdout);
    return rc;
}
