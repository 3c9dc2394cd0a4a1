/*
 * Turns Tab and the loss of focus in a single-line field into messages posted to its parent, each
 * with the field's own pointer in lParam so that the parent can find the row.
 */
#include "maildoc/frames/CMailHeaderEditCtrl.h"

#include "maildoc/frames/HeaderMessages.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

CMailHeaderEditCtrl::CMailHeaderEditCtrl(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
}

bool CMailHeaderEditCtrl::CanPaste() const
{
    return !isReadOnly() && !QApplication::clipboard()->text().isEmpty();
}

bool CMailHeaderEditCtrl::event(QEvent* e)
{
    // Tab reaches event() before the focus chain would take it.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Shift+Tab can arrive as Key_Backtab or as Key_Tab with the Shift modifier; both mean
            // backwards.
            const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            PostWindowMessage(parentWidget(), WM_MBX_HEADER_EDIT_TAB, back ? 1 : 0,
                              reinterpret_cast<std::intptr_t>(this));
            // Ends the key here, otherwise Qt's own Tab handling would move the focus as well.
            return true;
        }
    }
    return QLineEdit::event(e);
}

void CMailHeaderEditCtrl::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    PostWindowMessage(parentWidget(), WM_MBX_HEADER_EDIT_KILLFOCUS, 0, reinterpret_cast<std::intptr_t>(this));
}
