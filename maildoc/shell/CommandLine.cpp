// mailto links and the check-mail option, from the host's command line and from a second instance.

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/frames/CMailMessageFrameMgr.h"
#include "maildoc/shell/MailDocComponent.h"
#include "maileng/CMailCommunicator.h"
#include "suite/CStringParser.h"
#include "suite/CURL.h"

#include <algorithm>

namespace {
QString trimQuotes(const QString& text)
{
    return CStringParser::TrimRight(CStringParser::TrimLeft(text, QChar('"')), QChar('"'));
}
} // namespace

namespace MailDocComponent {

int HandleDDECommand(const char* command)
{
    QString argument;
    const QString text = QString::fromUtf8(command ? command : "");
    // Room for the whole argument: a link with a long body would otherwise open nothing at all.
    if (!CStringParser::GetDDEOpenCommand(text, argument, std::max<int>(2048, static_cast<int>(text.size()))))
        return 0;
    const QString url = trimQuotes(argument);
    if (!CURL::IsMailTo(url))
        return 0;
    GetMessageFrameMgr().NewMessageFromMailto(url);
    return 1;
}

int ProcessCommandLineArgument(const char* argument)
{
    const QString copy = trimQuotes(QString::fromUtf8(argument ? argument : ""));
    bool handedOff = false;
    if (CURL::IsMailTo(copy)) {
        GetMessageFrameMgr().NewMessageFromMailto(copy);
        handedOff = true;
    }
    if (copy.toLower().contains(QLatin1String("/checkmail"))) {
        CMailCommunicator* comm = GetMailCommunicator();
        // Refused only when nothing is set up to receive from: /checkmail then has nothing to do.
        if (comm && comm->IsConnectedToInternet() && !comm->IsCommunicating())
            (void)comm->ReceiveNow(false, false);
    }
    return handedOff ? 1 : 0;
}

} // namespace MailDocComponent
