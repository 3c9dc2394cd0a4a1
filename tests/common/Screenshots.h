#pragma once
// Pictures tests take of what they build: always drawn (so drawing runs under the test), kept only
// when MB_SCREENSHOT_DIR names a folder to keep them in. MB_SCREENSHOT_THEME=dark takes them in the
// Fusion style with a dark palette, switched on before the first picture as a desktop changing its
// theme would (with QT_SCALE_FACTOR=2 they show a high-density screen).

#include "Palettes.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QStyleFactory>
#include <QWidget>

namespace Screenshots {
inline void ApplyTheme()
{
    static bool applied = false;
    if (applied || qEnvironmentVariable("MB_SCREENSHOT_THEME") != QLatin1String("dark"))
        return;
    applied = true;
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(Palettes::Dark());
    QApplication::processEvents();
}

// False when the widget drew nothing or the picture could not be kept.
inline bool Keep(QWidget& w, const QString& name)
{
    ApplyTheme();
    const QPixmap shot = w.grab();
    if (shot.isNull())
        return false;
    const QString dir = qEnvironmentVariable("MB_SCREENSHOT_DIR");
    return dir.isEmpty() || shot.save(QDir(dir).filePath(name));
}
} // namespace Screenshots
