#pragma once
// Whether a message's remote content (pictures, styles and fonts on the network) may load: never by
// default; for this showing once the user asked ("Show once"), and always for a sender on the
// profile's list ("Always for this sender"). A print of a message follows what its preview shows.
// User-interface thread.

#include "maileng/Types.h"

#include <QString>

class CMessageInfo;
class CHTMLBodyDisplay;

namespace RemoteContent {
// Does the HTML ask for anything from the network (img/background/poster/srcset, stylesheet links,
// CSS url())? Links to follow do not count.
bool AsksForRemoteContent(const QString& html);

// The signed-on profile lists the sender.
bool IsAlwaysAllowed(const QString& sender);
// Adds the sender to the profile's list and saves the profile; false when it cannot be saved.
bool AllowAlways(const QString& sender);

// A display shows the message with its remote content now; each Show needs its Hide.
void ShowingOnce(FolderID folder, MessageID message);
void NoLongerShowing(FolderID folder, MessageID message);
// Either of the above allows the message's remote content.
bool IsAllowed(FolderID folder, MessageID message, const QString& sender);

// Tells the display which message (null: none) it shows next.
void SetDisplayMessage(CHTMLBodyDisplay& display, const CMessageInfo* info);
} // namespace RemoteContent
