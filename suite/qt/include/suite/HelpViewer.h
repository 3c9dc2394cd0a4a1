#pragma once
// Help for the suite's windows. A help file name of the Windows form ("MAILBOX.HLP") and a context
// id map to a page bundled with the program; the page is copied to the cache folder and opened in
// the desktop's browser as a file URL, at the anchor "ctx-<context in hex>" when the page has one.
// Pages are looked up as the resource ":/help/<name>.html" (a component's own) and then
// ":/suite/help/<name>.html", <name> being the file's base name in lower case.

#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>

namespace HelpViewer {
// False when there is no page for the file or it could not be opened.
bool Open(const QString& helpFile, std::uint32_t contextId);
// The URL Open would open (after copying the page out), or an empty URL.
QUrl PageUrl(const QString& helpFile, std::uint32_t contextId);
// Tests (and hosts with a help window of their own) replace the browser; null restores it.
void SetOpener(std::function<bool(const QUrl&)> opener);
} // namespace HelpViewer
