/*
 * Cuts a URL into scheme, path and name/value pairs by searching for its separators, and builds
 * the recipient lists, subject and body of a mailto link on top of that. ParseMailtoURL lets
 * ParseURL split the raw text first, then decodes each piece and cuts header values at a line
 * break, and last hands the joined recipients to SplitString. That order matters, because decoding
 * before the split would let encoded separators act as real ones. The functions keep no state
 * between calls.
 */
#include "maildoc/frames/MailtoURL.h"

#include <QRegularExpression>
#include <QUrl>

bool MailURL::ParseURL(const QString& url, QString& scheme, QString& path, QList<Parameter>& parameters)
{
    scheme.clear();
    path.clear();
    parameters.clear();
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    // Covers both a missing colon (-1) and an empty scheme (0).
    if (colon <= 0)
        return false;
    scheme = url.left(colon);
    if (colon == url.size() - 1)
        return true;
    const qsizetype query = url.indexOf(QLatin1Char('?'), colon + 1);
    if (query < 0) {
        path = url.mid(colon + 1);
        return true;
    }
    // For "mailto:a@b?cc=c@d" the colon is at 6 and the question mark at 10, so the path is the 3
    // characters from 7, "a@b".
    path = url.mid(colon + 1, query - colon - 1);
    qsizetype pos = query + 1;
    while (pos < url.size()) {
        const qsizetype eq = url.indexOf(QLatin1Char('='), pos);
        if (eq < 0)
            break;
        const QString name = url.mid(pos, eq - pos);
        // An "=" as the last character gives the parameter an empty value and ends the loop.
        if (eq == url.size() - 1) {
            parameters.append({name, QString()});
            break;
        }
        const qsizetype amp = url.indexOf(QLatin1Char('&'), eq + 1);
        if (amp < 0) {
            parameters.append({name, url.mid(eq + 1)});
            break;
        }
        parameters.append({name, url.mid(eq + 1, amp - eq - 1)});
        pos = amp + 1;
    }
    return true;
}

namespace {
// Mailto values are percent-encoded UTF-8 (RFC 6068); decoded only after the URL was split, so an
// encoded "&" or "=" stays part of its value.
QString decoded(const QString& text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// A value ends at its first line break: what follows would become header lines of the message.
QString singleLine(const QString& value)
{
    const qsizetype cut = value.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    return cut < 0 ? value : value.left(cut);
}
} // namespace

bool MailURL::ParseMailtoURL(const QString& url, QStringList& toList, QStringList& ccList, QString& subject,
                             QString& body)
{
    // Cleared before anything can fail, and filled again only after the scheme check, so a false
    // return leaves them empty.
    toList.clear();
    ccList.clear();
    subject.clear();
    body.clear();
    QString scheme, path;
    QList<Parameter> parameters;
    if (!ParseURL(url, scheme, path, parameters) ||
        scheme.compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0)
        return false;
    QString to = singleLine(decoded(path)), cc;
    bool haveTo = false, haveCc = false, haveSubject = false, haveBody = false;
    for (const Parameter& p : parameters) {
        const QString name = decoded(p.first).toLower();
        // Header values stay on one line, also when the break was encoded; the body is text, where
        // line breaks are the user's.
        const QString value =
            name == QLatin1String("body") ? decoded(p.second) : singleLine(decoded(p.second));
        if (name == QLatin1String("to") && !haveTo) {
            haveTo = true;
            // With no address in the path the value stands alone; otherwise a comma joins them for
            // the split below.
            to = to.isEmpty() ? value : to + QLatin1Char(',') + value;
        } else if (name == QLatin1String("cc") && !haveCc) {
            haveCc = true;
            cc = value;
        } else if (name == QLatin1String("subject") && !haveSubject) {
            haveSubject = true;
            subject = value;
        } else if (name == QLatin1String("body") && !haveBody) {
            haveBody = true;
            body = value;
        }
    }
    toList = SplitString(to, QStringLiteral(","));
    ccList = SplitString(cc, QStringLiteral(","));
    return true;
}

// Takes one piece per round from the front of the text. "a,,b" gives "a" and "b", because the
// second comma then leads the rest and is dropped; "a, ,b" gives "a", "" and "b".
QStringList SplitString(const QString& text, const QString& separators)
{
    QStringList pieces;
    QString rest = text.trimmed();
    while (!rest.isEmpty()) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < rest.size(); ++i)
            if (separators.contains(rest.at(i))) {
                at = i;
                break;
            }
        if (at == 0) {
            rest.remove(0, 1);
            continue;
        }
        QString piece;
        if (at > 0) {
            piece = rest.left(at);
            rest = rest.mid(at + 1);
        } else {
            piece = rest;
            rest.clear();
        }
        pieces.append(piece.trimmed());
    }
    return pieces;
}
