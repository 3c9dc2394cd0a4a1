/*
 * Sorts a link by its scheme and passes it to one of two replaceable handlers; with no handler
 * set, a web link goes to the desktop's opener.
 */
#include "maildoc/display/BodyLinks.h"

#include <QDesktopServices>

namespace {
BodyLinks::Opener& opener()
{
    static BodyLinks::Opener o;
    return o;
}
BodyLinks::Opener& mailtoRoute()
{
    static BodyLinks::Opener r;
    return r;
}
} // namespace

namespace BodyLinks {

bool IsHandedOn(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

bool HandOn(const QUrl& url)
{
    if (!IsHandedOn(url))
        return false;
    // Returns in either case, so a mailto link without a route never falls through to the web
    // opener below.
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
        return mailtoRoute() && mailtoRoute()(url);
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void SetOpener(Opener o)
{
    opener() = std::move(o);
}
void SetMailtoRoute(Opener route)
{
    mailtoRoute() = std::move(route);
}

} // namespace BodyLinks
