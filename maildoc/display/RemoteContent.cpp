/*
 * Decides whether a message may load remote content, from two sources: a count of current showings
 * held in memory for the process, and the sender list of the mail profile. Callers pair
 * ShowingOnce() with NoLongerShowing(), and IsAllowed() accepts either source.
 */
#include "maildoc/display/RemoteContent.h"

#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/display/CHTMLBodyDisplay.h"
#include "maileng/CMessageInfo.h"

#include <QRegularExpression>
#include <map>
#include <utility>

namespace {
std::map<std::pair<FolderID, MessageID>, int>& Showing()
{
    static std::map<std::pair<FolderID, MessageID>, int> showing;
    return showing;
}
} // namespace

bool RemoteContent::AsksForRemoteContent(const QString& html)
{
    // Each alternative needs "//" right after the optional quote and scheme, so "//host/a.png"
    // counts as remote while "cid:1" does not. An href counts only inside a link tag.
    static const QRegularExpression remote(
        QStringLiteral(R"((?:\b(?:src|background|poster|srcset|lowsrc|dynsrc)\s*=\s*["']?\s*(?:https?:)?//)|)"
                       R"((?:url\(\s*["']?\s*(?:https?:)?//)|(?:@import\s+["']\s*(?:https?:)?//)|)"
                       R"((?:<link\b[^>]*\bhref\s*=\s*["']?\s*(?:https?:)?//))"),
        QRegularExpression::CaseInsensitiveOption);
    return remote.match(html).hasMatch();
}

bool RemoteContent::IsAlwaysAllowed(const QString& sender)
{
    const CMail* mail = GetMailProfile();
    return mail && mail->IsRemoteContentSender(sender.trimmed().toStdString());
}

bool RemoteContent::AllowAlways(const QString& sender)
{
    CMail* mail = GetMailProfile();
    const std::string address = sender.trimmed().toStdString();
    if (!mail || address.empty())
        return false;
    // The file may have changed since the profile was read (Mail Settings): only the list changes.
    CMail stored;
    // When the stored profile cannot be loaded nothing is saved, and the profile in memory keeps
    // its old list.
    if (!stored.Load(mail->GetProfileName()))
        return false;
    std::vector<std::string> senders = stored.GetRemoteContentSenders();
    senders.push_back(address);
    stored.SetRemoteContentSenders(senders);
    if (!stored.Save())
        return false;
    // The running profile takes over the list only after the save succeeded, so memory does not
    // get ahead of the file.
    mail->SetRemoteContentSenders(stored.GetRemoteContentSenders());
    return true;
}

void RemoteContent::ShowingOnce(FolderID folder, MessageID message)
{
    // A message not yet in the map starts at 0 and becomes 1.
    ++Showing()[{folder, message}];
}

void RemoteContent::NoLongerShowing(FolderID folder, MessageID message)
{
    const auto it = Showing().find({folder, message});
    // With two displays the count goes from 2 to 1 and the permission stays; the second call
    // erases the entry. It must be erased at zero because IsAllowed() tests only for its presence.
    // A call for an unknown message does nothing.
    if (it != Showing().end() && --it->second <= 0)
        Showing().erase(it);
}

bool RemoteContent::IsAllowed(FolderID folder, MessageID message, const QString& sender)
{
    return Showing().count({folder, message}) != 0 || IsAlwaysAllowed(sender);
}

void RemoteContent::SetDisplayMessage(CHTMLBodyDisplay& display, const CMessageInfo* info)
{
    if (!info) {
        display.SetMessage(INVALID_FOLDER_ID, INVALID_MESSAGE_ID, {});
        return;
    }
    display.SetMessage(info->GetFolderID(), info->GetMessageID(),
                       QString::fromStdString(std::string(info->GetSenderView().address)));
}
