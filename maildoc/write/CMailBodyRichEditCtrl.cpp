/*
 * Implements a plain-text editor on top of QTextEdit that keeps its text in one character format,
 * m_format. ApplyWriteFont builds that format from the profile, and SetText and InsertPlain insert
 * with it. Paste and dropped data go through InsertPlain, which enforces the text limit, while
 * SetText bypasses it. Copy, Cut and drags take their text from SelectedPlainText, which cuts it
 * out of GetText. Key shortcuts and the context menu end in the same Cut, Copy and Paste methods.
 */
#include "maildoc/write/CMailBodyRichEditCtrl.h"

#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/write/WriteMessages.h"
#include "suite/CStringTable.h"
#include "suite/PopupMenu.h"
#include "suite/WindowMessages.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

namespace {
const QString kFallbackFace = QStringLiteral("Courier New");
constexpr int kFallbackSize = 100; // tenths of a point
constexpr int kStyleBold = 1, kStyleItalic = 2, kStyleUnderline = 4, kStyleStrikeOut = 8;
constexpr std::uint32_t kCutText = 7745, kCopyText = 7746, kPasteText = 7747, kSelectAllText = 7748;
} // namespace

CMailBodyRichEditCtrl::CMailBodyRichEditCtrl(QWidget* parent) : QTextEdit(parent)
{
    setProperty("controlId", kControlId);
    setAcceptRichText(false);
    setTabChangesFocus(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ApplyWriteFont();
}

void CMailBodyRichEditCtrl::ApplyWriteFont()
{
    const CMail* mail = GetMailProfile();
    const QString face = mail ? QString::fromStdString(mail->GetWritePlaintextFontName()) : QString();
    int size = mail ? mail->GetWritePlaintextFontSize() : 0;
    const int style = mail ? mail->GetWritePlaintextFontStyleFlags() : 0;
    // A font that cannot be made here (no such face, no size) gives the fallback's size; the
    // configured face stays first in line so the text shows in it wherever it is installed.
    const bool usable = !face.isEmpty() && size > 0 && QFontDatabase::hasFamily(face);
    if (!usable)
        size = kFallbackSize;
    QFont font(usable ? face : kFallbackFace);
    font.setStyleHint(QFont::TypeWriter);
    // The size is held in tenths of a point: the fallback 100 gives 10.0 points, a configured 125
    // gives 12.5.
    font.setPointSizeF(size / 10.0);
    QStringList faces;
    if (!face.isEmpty())
        faces << face;
    // The fallback face is added only when it is not already first, so a profile set to it does
    // not list it twice.
    if (face != kFallbackFace)
        faces << kFallbackFace;
    faces << QStringLiteral("monospace");
    font.setFamilies(faces);
    font.setBold(style & kStyleBold);
    font.setItalic(style & kStyleItalic);
    font.setUnderline(style & kStyleUnderline);
    font.setStrikeOut(style & kStyleStrikeOut);

    m_format = QTextCharFormat();
    m_format.setFont(font, QTextCharFormat::FontPropertiesAll);
    document()->setDefaultFont(font);
    // With a selection, setCurrentCharFormat reformats the selected text; without one it sets the
    // format for what is typed next.
    setCurrentCharFormat(m_format);
}

QString CMailBodyRichEditCtrl::GetText() const
{
    // The text exactly as it stands: the toolkit's plain-text export turns non-breaking spaces
    // into blanks.
    QString text;
    // Each block is one paragraph without its break, so a line feed goes before every block but
    // the first. Text "a", "b" becomes "a\nb", with no break at the end.
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        if (b != document()->begin())
            text += QLatin1Char('\n');
        text += b.text();
    }
    // A soft line break inside a block is swapped one character for one, which keeps indexes into
    // this text equal to cursor positions. SelectedPlainText depends on that.
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void CMailBodyRichEditCtrl::SetText(const QString& text)
{
    // What the program puts here (a stored body, a long forward) stays whole, also past the limit;
    // the limit is for what the user adds.
    QTextCursor c(document());
    // Replacing through a cursor, rather than resetting the document, makes the change an ordinary
    // edit that keeps the undo history.
    c.select(QTextCursor::Document);
    c.insertText(text, m_format);
    setTextCursor(c);
}

void CMailBodyRichEditCtrl::InsertPlain(const QString& text)
{
    QTextCursor c = textCursor();
    // characterCount includes the document's final paragraph separator, hence the 1 taken off. A
    // selection is about to be replaced, so its length is given back: with 3,999,990 characters
    // and 20 of them selected, the room is 10 + 20 = 30.
    const int room =
        kTextLimit - (document()->characterCount() - 1) + (c.selectionEnd() - c.selectionStart());
    if (room <= 0)
        return;
    c.insertText(text.left(room), m_format);
    setTextCursor(c);
}

QString CMailBodyRichEditCtrl::SelectedPlainText() const
{
    const QTextCursor c = textCursor();
    // Positions of a plain document count one per character and one per line break, as the text does.
    return GetText().mid(c.selectionStart(), c.selectionEnd() - c.selectionStart());
}

void CMailBodyRichEditCtrl::Copy()
{
    // Without a selection the clipboard keeps what it had instead of being overwritten with empty
    // text.
    if (!CanCopy())
        return;
    QApplication::clipboard()->setText(SelectedPlainText());
}

void CMailBodyRichEditCtrl::Cut()
{
    if (!CanCut())
        return;
    // The copy has to come first, because it reads the selection that the next lines remove.
    Copy();
    QTextCursor c = textCursor();
    c.removeSelectedText();
    setTextCursor(c);
}

void CMailBodyRichEditCtrl::Paste()
{
    QTextCursor c = textCursor();
    // The selection goes before ApplyWriteFont runs, which would otherwise reformat it, and
    // InsertPlain then counts the room without it.
    if (c.hasSelection()) {
        c.removeSelectedText();
        setTextCursor(c);
    }
    // Reads the profile again, so the pasted text takes font settings changed since the last call.
    ApplyWriteFont();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data && data->hasText())
        InsertPlain(data->text());
}

void CMailBodyRichEditCtrl::SelectAll()
{
    selectAll();
}

bool CMailBodyRichEditCtrl::canInsertFromMimeData(const QMimeData* source) const
{
    return source && source->hasText();
}

void CMailBodyRichEditCtrl::insertFromMimeData(const QMimeData* source)
{
    // Dragged text too arrives as plain text in the writing font.
    if (source && source->hasText())
        InsertPlain(source->text());
}

QMimeData* CMailBodyRichEditCtrl::createMimeDataFromSelection() const
{
    // The caller takes ownership of the returned object, as QTextEdit expects of this override.
    auto* data = new QMimeData;
    data->setText(SelectedPlainText());
    return data;
}

// Backtab is caught here because QWidget::event treats it as focus navigation before keyPressEvent
// would be called. Returning true ends its handling even when there is no parent to tell.
bool CMailBodyRichEditCtrl::event(QEvent* e)
{
    // Shift+Tab must not move the focus the toolkit's way: the frame decides where it goes.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Backtab) {
        if (QWidget* view = parentWidget())
            PostWindowMessage(view, WM_MBX_WRITE_BODY_BACKTAB, 0, reinterpret_cast<std::intptr_t>(this));
        return true;
    }
    return QTextEdit::event(e);
}

// Copy, cut and paste are matched before the base class sees them, so they run this class's own
// methods. Auto-repeats are swallowed, so holding the paste key inserts once. At the limit a
// printable character still passes when there is a selection for it to replace.
void CMailBodyRichEditCtrl::keyPressEvent(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Copy)) {
        if (!e->isAutoRepeat())
            Copy();
        return;
    }
    if (e->matches(QKeySequence::Cut)) {
        if (!e->isAutoRepeat())
            Cut();
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        if (!e->isAutoRepeat())
            Paste();
        return;
    }
    // Typing past the limit is refused; editing keys still work.
    if (!e->text().isEmpty() && e->text().at(0).isPrint() && document()->characterCount() - 1 >= kTextLimit &&
        !textCursor().hasSelection())
        return;
    QTextEdit::keyPressEvent(e);
}

std::unique_ptr<QMenu> CMailBodyRichEditCtrl::CreateContextMenu(const QPoint& pos)
{
    setFocus(Qt::MouseFocusReason);
    QTextCursor c = textCursor();
    const int hit = cursorForPosition(pos).position();
    // A fully selected text stays selected wherever the click lands. With "hello" selected,
    // characterCount is 6 and the selection ends at 5; a click after the last letter hits 5, which
    // the range test below would count as outside.
    const bool allSelected =
        c.selectionStart() == 0 && c.selectionEnd() == document()->characterCount() - 1 && c.hasSelection();
    // The end is exclusive: for a selection from 3 to 7, hits 3 to 6 keep it, while a hit at 7
    // moves the caret there and drops it.
    const bool inside = c.hasSelection() && hit >= c.selectionStart() && hit < c.selectionEnd();
    if (!inside && !allSelected) {
        c.setPosition(hit);
        setTextCursor(c);
    }
    std::unique_ptr<QMenu> menu = PopupMenu::Make();
    // The inner handler copies the id because it runs after this function has returned; the menu
    // reference is used only while the menu is being built.
    auto add = [this, &menu](std::uint32_t text, std::uint32_t id, bool enabled) {
        QAction* a = menu->addAction(CStringTable::Load(text));
        a->setData(id);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [this, id] { OnMenuCommand(id); });
    };
    // The enabled states are read only now, since placing the caret above may have dropped the
    // selection.
    add(kCutText, ID_BODY_CUT, CanCut());
    add(kCopyText, ID_BODY_COPY, CanCopy());
    add(kPasteText, ID_BODY_PASTE, true);
    menu->addSeparator();
    add(kSelectAllText, ID_BODY_SELECT_ALL, true);
    return menu;
}

void CMailBodyRichEditCtrl::contextMenuEvent(QContextMenuEvent* e)
{
    PopupMenu::Exec(CreateContextMenu(e->pos()), e->globalPos(), this);
}

void CMailBodyRichEditCtrl::OnMenuCommand(std::uint32_t id)
{
    switch (id) {
    case ID_BODY_CUT:
        Cut();
        break;
    case ID_BODY_COPY:
        Copy();
        break;
    case ID_BODY_PASTE:
        Paste();
        break;
    case ID_BODY_SELECT_ALL:
        SelectAll();
        break;
    default:
        break;
    }
}
