#pragma once
// Where Tab takes the keyboard in a window, and whether that follows what the eye reads: top to
// bottom, and left to right within a row. Controls side by side in one row (a field and its "..."
// button, the buttons of a button row) count as a row; a tall control (a list) shares its rows with
// the controls beside it, and a column of buttons right of the fields comes after the fields.

#include <QApplication>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <algorithm>

namespace FocusOrder {

inline bool TakesTab(const QWidget* w, const QWidget* window)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisibleTo(window) &&
           !w->focusProxy();
}

inline QString Name(const QWidget* w)
{
    QString text = w->property("text").toString();
    if (text.isEmpty())
        text = w->accessibleName();
    text.remove(QLatin1Char('&'));
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), text.left(30));
}

inline QRect Place(const QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// Side by side: their heights overlap by at least half the smaller one; beside a tall control (a
// list twice the other's height) any overlap will do, as the buttons of a column beside a list
// start level with the list's caption.
inline bool SameRow(const QRect& a, const QRect& b)
{
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
    const int small = std::min(a.height(), b.height()), tall = std::max(a.height(), b.height());
    return overlap * 2 >= small || (overlap > 0 && tall >= 2 * small);
}

// The widgets Tab visits, from the first one in the window that takes Tab, by real Tab presses to
// the focused widget, until the focus comes round again. A widget that keeps Tab ends the walk.
inline QList<QWidget*> TabWalk(QWidget* window)
{
    QList<QWidget*> walk;
    // The first field: the control nearest the top left (the chain is a ring; where the eye
    // starts is where the walk starts).
    QWidget* first = nullptr;
    const auto before = [](const QWidget* a, const QWidget* b) {
        const QRect ra = Place(a), rb = Place(b);
        return SameRow(ra, rb) ? ra.left() < rb.left() : ra.top() < rb.top();
    };
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if (TakesTab(w, window) && !(w->inherits("QRadioButton") && !w->property("checked").toBool()) &&
            (!first || before(w, first)))
            first = w;
    if (!first)
        return walk;
    window->activateWindow();
    first->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 80; ++i) {
        QWidget* now = QApplication::focusWidget();
        if (!now || (!walk.isEmpty() && now == walk.front()))
            break;
        if (walk.contains(now)) { // a loop that does not pass the first again
            walk << now;
            break;
        }
        walk << now;
        QTest::keyClick(now, Qt::Key_Tab);
        if (QApplication::focusWidget() == now)
            break; // kept the Tab
    }
    return walk;
}

// The first step of the walk that goes against the reading order, or empty when none does; also
// a walk that misses a control which takes Tab.
inline QString OutOfOrder(QList<QWidget*> walk, QWidget* window)
{
    // Tab goes round a ring: read it from the control the eye starts at.
    qsizetype start = 0;
    for (qsizetype i = 1; i < walk.size(); ++i) {
        const QRect ri = Place(walk[i]), rs = Place(walk[start]);
        if (SameRow(ri, rs) ? ri.left() < rs.left() : ri.top() < rs.top())
            start = i;
    }
    std::rotate(walk.begin(), walk.begin() + start, walk.end());
    for (qsizetype i = 1; i < walk.size(); ++i) {
        const QRect a = Place(walk[i - 1]), b = Place(walk[i]);
        // Up is allowed only into a column wholly to the right: a column of buttons beside the
        // fields is read after them.
        const bool ok = SameRow(a, b) ? b.left() >= a.left() : b.top() > a.top() || b.left() > a.right();
        if (!ok)
            return QStringLiteral("%1 at (%2,%3) -> %4 at (%5,%6)")
                .arg(Name(walk[i - 1]))
                .arg(a.x())
                .arg(a.y())
                .arg(Name(walk[i]))
                .arg(b.x())
                .arg(b.y());
    }
    for (QWidget* w : window->findChildren<QWidget*>())
        // Of a group of radio buttons Tab reaches the chosen one; the arrows move within the group.
        if (TakesTab(w, window) && !walk.contains(w) && w->isVisible() && w->window() == window &&
            !(w->inherits("QRadioButton") && !w->property("checked").toBool()))
            return QStringLiteral("%1 is never reached by Tab").arg(Name(w));
    return {};
}

// Shows the window, walks it and says what is wrong with the walk (with the walk itself), or
// nothing when Tab reads it right.
inline QString Check(QWidget& window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return QStringLiteral("the window was not shown");
    const QList<QWidget*> walk = TabWalk(&window);
    if (walk.isEmpty())
        return QStringLiteral("nothing takes Tab");
    const QString wrong = OutOfOrder(walk, &window);
    if (wrong.isEmpty())
        return {};
    QStringList steps;
    for (QWidget* s : walk)
        steps << Name(s);
    return wrong + QStringLiteral("\n   walk: ") + steps.join(QStringLiteral(", "));
}

} // namespace FocusOrder
