#pragma once
// The context menu from the keyboard: the Menu key and Shift+F10 send the widget a context-menu
// event of reason Keyboard at a point the widget chooses (its current item, its caret), so the
// widget's own context-menu handler opens the same menu a right-click does. Works while the focus
// is on the widget or any of its children (a web view's render child included). UI thread only.

#include <QPoint>
#include <functional>

class QWidget;

// `where` gives the point in the widget's own coordinates; it is asked at each key press. The
// shortcuts belong to the widget and go with it.
void InstallKeyboardContextMenu(QWidget* widget, const std::function<QPoint()>& where);
