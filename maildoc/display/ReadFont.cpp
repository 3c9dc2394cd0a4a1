/*
 * Builds the font from the mail settings, taking the configured name and size only as a pair,
 * while the style flags apply even to the fallback.
 */
#include "maildoc/display/ReadFont.h"

#include "config/CMail.h"

#include <QFontDatabase>

namespace {
constexpr int kFallbackSize = 100;
constexpr int kMaxSize = 16380;
} // namespace

QFont MakeReadPlaintextFont(const CMail* mail)
{
    QString name = QStringLiteral("Courier New");
    int size = kFallbackSize;
    int flags = 0;
    if (mail) {
        const QString configured = QString::fromStdString(mail->GetReadPlaintextFontName());
        const int configuredSize = mail->GetReadPlaintextFontSize();
        flags = mail->GetReadPlaintextFontStyleFlags();
        // One failed condition rejects both values: an unknown family with a size of 140 still
        // gives the fallback at 10 points.
        if (!configured.isEmpty() && configuredSize > 0 && configuredSize <= kMaxSize &&
            QFontDatabase::hasFamily(configured)) {
            name = configured;
            size = configuredSize;
        }
    }
    QFont font(name);
    // Sizes are in tenths, so 105 becomes 10.5 points.
    font.setPointSizeF(size / 10.0);
    font.setStyleHint(QFont::TypeWriter);
    font.setBold(flags & 1);
    font.setItalic(flags & 2);
    font.setUnderline(flags & 4);
    font.setStrikeOut(flags & 8);
    return font;
}
