/*
 * Tells whether a text begins with mailto: in any letter case, without checking what follows.
 */
#include "suite/CURL.h"

bool CURL::IsMailTo(const QString& text)
{
    static const QString scheme = QStringLiteral("mailto:");
    return text.size() >= scheme.size() &&
           QStringView(text).left(scheme.size()).compare(scheme, Qt::CaseInsensitive) == 0;
}
