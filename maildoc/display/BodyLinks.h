#pragma once
// Where a link clicked in a message body goes: web links to the user's browser, mailto links to a
// new message of our own. Every other scheme (file, javascript, data, custom ones) is refused, so a
// message can neither open local files nor start programs. User-interface thread.

#include <QUrl>
#include <functional>

namespace BodyLinks {
// Opens a web link outside the component; true when it was handed over.
using Opener = std::function<bool(const QUrl&)>;

// True for the schemes that are handed on: http, https, mailto.
bool IsHandedOn(const QUrl& url);
// Hands the link on. False when refused (another scheme, an invalid URL) or when nobody took it.
bool HandOn(const QUrl& url);
// Replaces the browser launcher (QDesktopServices::openUrl); an empty function restores it.
// For tests and for hosts that route links themselves.
void SetOpener(Opener opener);
// Where mailto links go: the message frame manager lays this road when the component loads, so
// the body displays need not know the windows above them. Without one a mailto link is refused.
void SetMailtoRoute(Opener route);
} // namespace BodyLinks
