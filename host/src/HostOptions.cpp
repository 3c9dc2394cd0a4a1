#include "host/src/HostOptions.h"

THostOptions THostOptions::Parse(const QStringList& args)
{
    THostOptions o;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](const QString& option, QString& into) {
            if (a.startsWith(option + QLatin1Char('='))) {
                into = a.mid(option.size() + 1);
                return true;
            }
            if (a != option)
                return false;
            if (i + 1 < args.size())
                into = args[++i];
            else
                o.error = QStringLiteral("%1 needs a value").arg(option);
            return true;
        };
        if (value(QStringLiteral("--component-dir"), o.componentDir) ||
            value(QStringLiteral("--screenshot"), o.screenshotFile) ||
            value(QStringLiteral("--profile"), o.profile))
            continue;
        QString command;
        if (value(QStringLiteral("--command"), command)) {
            bool ok = false;
            const uint id = command.toUInt(&ok);
            if (ok)
                o.commands << id;
            else if (o.error.isEmpty())
                o.error = QStringLiteral("--command needs a command id, not \"%1\"").arg(command);
            continue;
        }
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            o.help = true;
        else if (a == QLatin1String("--register"))
            o.registerComponent = true;
        else if (a == QLatin1String("--unregister"))
            o.unregisterComponent = true;
        else
            o.componentArgs << a;
    }
    return o;
}

QString THostOptions::Usage()
{
    return QStringLiteral(
        "Usage: vantoric [--component-dir DIR] [--profile NAME] [--screenshot FILE] [--command ID]... [mailto:URL] "
        "[/checkmail]\n"
        "       vantoric [--component-dir DIR] --register | --unregister\n"
        "  --component-dir DIR  load libMailDoc.so from DIR (default: $VANTORIC_COMPONENT_DIR, else the\n"
        "                       suite's library folder of the installed tree, else ../lib beside the program)\n"
        "  --profile NAME       sign on with profile NAME (default: the user's own name)\n"
        "  --screenshot FILE    save a picture of the main window after 2 seconds as FILE, then quit\n"
        "  --command ID         run a command of the component once started (602 MailBox, 605 Write Mail)\n"
        "  --register           record the component's registration (at installation), then quit\n"
        "  --unregister         remove that registration (at removal), then quit\n"
        "  mailto:URL           open a new message for the link (handed to a running instance if any)\n"
        "  /checkmail           check for new mail after start-up\n");
}
