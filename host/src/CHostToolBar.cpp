/*
 * Turns the component's description of its main toolbar into Qt actions. Build() gets six image
 * strips and a table of buttons in one call, cuts each button's icons out of the strips by index
 * and keeps the command id in the action's data, which ButtonFor() and SetButtonVisible() search
 * by. The large and small icon sizes come with the same answer, so switching between them later
 * needs no new call to the component.
 */
#include "host/src/CHostToolBar.h"

#include "host/src/CHostCmdUI.h"
#include "host/src/MailDocApi.h"
#include "suite/CStringTable.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <array>
#include <memory>

namespace {
// The room offered to the component for buttons. A larger count in its answer is cut to this
// before the table is read.
constexpr int kCapacity = 16;

// The three strips of one size: normal, hot (under the mouse) and disabled images.
struct TStrips
{
    std::unique_ptr<QPixmap> normal, hot, disabled;
};

// Copies one image out of a strip. The result is null when there is no strip or the image does not
// lie wholly inside it, and callers test for that.
QPixmap cell(const QPixmap* strip, int index, QSize size)
{
    if (!strip || strip->isNull() || size.isEmpty())
        return {};
    // The component draws its strips for the screen's pixel density; the sizes are logical.
    const qreal ratio = strip->devicePixelRatio();
    // From logical to device pixels: size 34 x 26 at ratio 2 with index 3 gives x = 204, width 68
    // and height 52.
    const QRect r =
        QRectF(index * size.width() * ratio, 0, size.width() * ratio, size.height() * ratio).toRect();
    // QRect::right() is the last column inside the rectangle, so an exactly fitting strip passes:
    // 204 + 68 - 1 = 271 in a strip 272 wide.
    if (r.right() >= strip->width() || r.bottom() >= strip->height())
        return {};
    QPixmap cell = strip->copy(r);
    cell.setDevicePixelRatio(ratio);
    return cell;
}

void addCells(QIcon& icon, const TStrips& strips, int index, QSize size)
{
    const QPixmap normal = cell(strips.normal.get(), index, size);
    // Without a normal image this size adds nothing, even if the other two strips have one. A
    // missing hot or disabled image is left to QIcon, which makes do with what it has.
    if (normal.isNull())
        return;
    icon.addPixmap(normal, QIcon::Normal);
    const QPixmap hot = cell(strips.hot.get(), index, size);
    if (!hot.isNull())
        icon.addPixmap(hot, QIcon::Active);
    const QPixmap disabled = cell(strips.disabled.get(), index, size);
    if (!disabled.isNull())
        icon.addPixmap(disabled, QIcon::Disabled);
}
} // namespace

CHostToolBar::CHostToolBar(const TMailDocApi* api, QWidget* parent) : QToolBar(parent), m_api(api)
{
    setObjectName(QStringLiteral("HostMainToolBar"));
    setMovable(false);
    SetLabelsShown(true);
}

bool CHostToolBar::Build()
{
    clear();
    if (!m_api || !m_api->GetMainToolBarInfo)
        return false;

    std::array<MBBITMAP, 6> bitmaps{};
    std::array<TMainToolBarButton, kCapacity> buttons{};
    int count = 0, lw = 0, lh = 0, sw = 0, sh = 0;
    const MBBOOL ok =
        m_api->GetMainToolBarInfo(&bitmaps[0], &bitmaps[1], &bitmaps[2], &bitmaps[3], &bitmaps[4],
                                  &bitmaps[5], buttons.data(), kCapacity, &count, &lw, &lh, &sw, &sh);
    // The host owns whatever came back, also after a failure.
    TStrips large{std::unique_ptr<QPixmap>(static_cast<QPixmap*>(bitmaps[0])),
                  std::unique_ptr<QPixmap>(static_cast<QPixmap*>(bitmaps[1])),
                  std::unique_ptr<QPixmap>(static_cast<QPixmap*>(bitmaps[2]))};
    TStrips small{std::unique_ptr<QPixmap>(static_cast<QPixmap*>(bitmaps[3])),
                  std::unique_ptr<QPixmap>(static_cast<QPixmap*>(bitmaps[4])),
                  std::unique_ptr<QPixmap>(static_cast<QPixmap*>(bitmaps[5]))};
    // The strips already belong to the unique_ptrs above, so this early return frees them too.
    if (!ok || count <= 0)
        return false;
    m_largeSize = QSize(lw, lh);
    m_smallSize = QSize(sw, sh);

    for (int i = 0; i < std::min(count, kCapacity); ++i) {
        const TMainToolBarButton& b = buttons[static_cast<size_t>(i)];
        QIcon icon;
        addCells(icon, large, b.imageIndex, m_largeSize);
        addCells(icon, small, b.imageIndex, m_smallSize);
        const QString text = CStringTable::Load(static_cast<std::uint32_t>(b.textId));
        QAction* action = addAction(icon, text);
        action->setData(static_cast<uint>(b.commandId));
        action->setToolTip(text);
        action->setVisible(b.visible != 0);
        const auto id = static_cast<unsigned>(b.commandId);
        const TMailDocApi* api = m_api;
        // The lambda holds the table's address and looks the entry up at each click, so the table
        // must stay in place as long as the buttons do.
        connect(action, &QAction::triggered, this, [api, id] {
            if (api->ProcessCommandID)
                api->ProcessCommandID(id);
        });
    }
    ApplyIconSize();
    UpdateCommandUI();
    return true;
}

void CHostToolBar::SetLargeButtons(bool large)
{
    m_large = large;
    ApplyIconSize();
}

void CHostToolBar::SetLabelsShown(bool shown)
{
    m_labels = shown;
    setToolButtonStyle(shown ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

void CHostToolBar::ApplyIconSize()
{
    setIconSize(m_large ? m_largeSize : m_smallSize);
}

QAction* CHostToolBar::ButtonFor(std::uint32_t commandId) const
{
    // A separator has no data, which reads as 0, so without the first test it would match command
    // id 0.
    for (QAction* a : actions())
        if (!a->isSeparator() && a->data().toUInt() == commandId)
            return a;
    return nullptr;
}

bool CHostToolBar::SetButtonVisible(std::uint32_t commandId, bool visible)
{
    QAction* a = ButtonFor(commandId);
    if (!a)
        return false;
    a->setVisible(visible);
    return true;
}

void CHostToolBar::UpdateCommandUI()
{
    if (!m_api)
        return;
    for (QAction* a : actions())
        CHostCmdUI::Update(*m_api, a);
}
