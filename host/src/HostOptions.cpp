/*
 * Turns the command line into a THostOptions in one pass, without printing or exiting. Options are
 * declared in TOptions, read by Parse and described by hand in Usage, so a new one needs all
 * three. Parse fills the fields even after an error, so callers must look at the error text to
 * know whether the line was good.
 */
#include "host/src/HostOptions.h"

#include <QCommandLineParser>

namespace {
// Positional arguments (a mailto link, "/checkmail", "/F", "/o:...") go to the component in order.
// Qt's own options are gone by now: QApplication removed them.
struct TOptions
{
    // The third argument names a value and so makes the option require one; the options without it
    // are plain switches. The descriptions are left empty because Usage has its own text.
    QCommandLineOption componentDir{QStringLiteral("component-dir"), QString(), QStringLiteral("DIR")};
    QCommandLineOption screenshot{QStringLiteral("screenshot"), QString(), QStringLiteral("FILE")};
    QCommandLineOption profile{QStringLiteral("profile"), QString(), QStringLiteral("NAME")};
    QCommandLineOption command{QStringLiteral("command"), QString(), QStringLiteral("ID")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption registerComponent{QStringLiteral("register")};
    QCommandLineOption unregisterComponent{QStringLiteral("unregister")};
};
} // namespace

THostOptions THostOptions::Parse(const QStringList& args)
{
    THostOptions o;
    TOptions opt;
    QCommandLineParser parser;
    // "-abc" is one unknown option, not -a -b -c.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({opt.componentDir, opt.screenshot, opt.profile, opt.command, opt.help,
                       opt.registerComponent, opt.unregisterComponent});
    // The parser skips the first argument as the program's name.
    if (!parser.parse(QStringList{QStringLiteral("vantoric")} + args))
        o.error = parser.errorText();

    // An option that was not given yields an empty string, and one given several times yields its
    // last value.
    o.componentDir = parser.value(opt.componentDir);
    o.screenshotFile = parser.value(opt.screenshot);
    o.profile = parser.value(opt.profile);
    // Unlike the options above, each occurrence counts, and the ids keep the order in which they
    // were given.
    for (const QString& command : parser.values(opt.command)) {
        bool ok = false;
        // Decimal only: "602" is accepted, while "abc", "-1" and an empty value clear ok.
        const uint id = command.toUInt(&ok);
        // A bad id is skipped and the good ones are kept. Only the first error is reported, so a
        // parser error is not overwritten.
        if (ok)
            o.commands << id;
        else if (o.error.isEmpty())
            o.error = QStringLiteral("--command needs a command id, not \"%1\"").arg(command);
    }
    o.help = parser.isSet(opt.help);
    o.registerComponent = parser.isSet(opt.registerComponent);
    o.unregisterComponent = parser.isSet(opt.unregisterComponent);
    // Whatever is neither an option nor an option's value, plus everything after a bare "--", in
    // the original order.
    o.componentArgs = parser.positionalArguments();
    return o;
}

QString THostOptions::Usage()
{
    return QStringLiteral(
        "Usage: vantoric [--component-dir DIR] [--profile NAME] [--screenshot FILE] [--command ID]... "
        "[mailto:URL] "
        "[/checkmail]\n"
        "       vantoric [--component-dir DIR] --register | --unregister\n"
        "  --component-dir DIR  load libMailDoc.so from DIR (default: $VANTORIC_COMPONENT_DIR, else the\n"
        "                       suite's library folder of the installed tree, else ../lib beside the "
        "program)\n"
        "  --profile NAME       sign on with profile NAME (default: the user's own name)\n"
        "  --screenshot FILE    save a picture of the main window after 2 seconds as FILE, then quit\n"
        "  --command ID         run a command of the component once started (602 MailBox, 605 Write Mail)\n"
        "  --register           record the component's registration (at installation), then quit\n"
        "  --unregister         remove that registration (at removal), then quit\n"
        "  mailto:URL           open a new message for the link (handed to a running instance if any)\n"
        "  /checkmail           check for new mail after start-up\n");
}
