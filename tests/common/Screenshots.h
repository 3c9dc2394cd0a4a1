#pragma once
// Pictures tests take of what they build: always drawn (so drawing runs under the test), kept only
// when MB_SCREENSHOT_DIR names a folder to keep them in.

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace Screenshots {
// False when the widget drew nothing or the picture could not be kept.
inline bool Keep(QWidget& w, const QString& name)
{
    const QPixmap shot = w.grab();
    if (shot.isNull())
        return false;
    const QString dir = qEnvironmentVariable("MB_SCREENSHOT_DIR");
    return dir.isEmpty() || shot.save(QDir(dir).filePath(name));
}
}  // namespace Screenshots
