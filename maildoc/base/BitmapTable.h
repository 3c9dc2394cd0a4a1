#pragma once
// Every toolbar and image-list bitmap of the component, by id, with its low-colour twin. The images
// are drawn from the vector icons in the resources; the twin is the same strip reduced to a
// 256-colour palette.

#include <QPixmap>
#include <cstdint>
#include <vector>

namespace BitmapTable {
enum class State
{
    Normal,
    Hot,
    Disabled
};

// One bitmap: a strip of cells drawn from the SVG icons :/maildoc/icons/<name>.svg, left to right,
// with its low-colour twin.
struct Entry
{
    std::uint32_t normalId;
    std::uint32_t lowId;
    int width, height;
    State state;
    std::vector<const char*> icons;
};

// Each window kind adds its rows in a file of its own folder.
void AddHostToolbarRows(std::vector<Entry>& rows);
void AddMailboxRows(std::vector<Entry>& rows);
void AddFolderTreeRows(std::vector<Entry>& rows);
void AddMessageListRows(std::vector<Entry>& rows);
void AddReadWindowRows(std::vector<Entry>& rows);
void AddWriteWindowRows(std::vector<Entry>& rows);
void AddFilterRows(std::vector<Entry>& rows);

// The id to load on this screen: the low-colour twin when the display has 256 colours or fewer.
std::uint32_t ResolveId(std::uint32_t normalId);
std::uint32_t ResolveId(std::uint32_t normalId, bool lowColor);
// The bitmap with this id (normal or low-colour); a null pixmap for an unknown id. It is drawn for
// the screens' pixel density (QGuiApplication::devicePixelRatio, or the given ratio), so it stays
// sharp where one logical pixel is several: Size(id) in logical pixels, that times the ratio in
// device pixels. Cut cells out of it with Cell, which counts in logical pixels.
QPixmap Load(std::uint32_t id);
QPixmap Load(std::uint32_t id, qreal ratio);
// The part of a strip at these logical coordinates, at the strip's pixel density.
QPixmap Cell(const QPixmap& strip, int x, int y, int width, int height);
// Its size in pixels, as the table gives it; an empty size for an unknown id.
QSize Size(std::uint32_t id);
} // namespace BitmapTable
