#pragma once
// Splitting URLs and lists of addresses, for mailto links (command line, DDE, links in a header)
// and for printing. ParseURL takes text as it stands (no percent-decoding, no trimming);
// ParseMailtoURL decodes the mailto parts it uses.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace MailURL {
using Parameter = QPair<QString, QString>;

// "scheme:path?name=value&name=value". False when there is no ":" or it is the first character;
// the outputs are emptied first either way.
bool ParseURL(const QString& url, QString& scheme, QString& path, QList<Parameter>& parameters);

// A mailto URL into its To and Cc lists, subject and body. The path and every "to" parameter
// (path first) make the To list; only the first "cc", "subject" and "body" count. Any other
// parameter, "attach" and "attachment" among them, is ignored: a link must never make us attach a
// local file. Names and values are percent-decoded (UTF-8); a header value is then cut at its
// first line break, so that a link cannot add header lines of its own. False (outputs empty) for anything
// that is not a mailto URL.
bool ParseMailtoURL(const QString& url, QStringList& to, QStringList& cc, QString& subject, QString& body);
} // namespace MailURL

// The text cut at any of the separator characters into trimmed pieces; empty pieces between two
// separators in a row are skipped, a piece of white space only is kept as an empty string.
QStringList SplitString(const QString& text, const QString& separators);
