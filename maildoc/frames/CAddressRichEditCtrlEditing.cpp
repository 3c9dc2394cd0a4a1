// The write window's side of the address control: typing with entries standing as single
// characters, inline completion from the address book, tidying and resolution.

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/frames/AddressResolution.h"
#include "maildoc/frames/AddressTidying.h"
#include "maildoc/frames/CAddressRichEditCtrl.h"
#include "maileng/CPersonList.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextCursor>

using AddressTidying::IsBlank;
using AddressTidying::IsSeparator;

namespace {
// States the normal weight outright, because text inserted beside a bold entry would otherwise
// take over its format and look like part of it.
QTextCharFormat plainText()
{
    QTextCharFormat f;
    f.setFontWeight(QFont::Normal);
    return f;
}

// Sets a flag for the length of a block and puts the former value back on every way out, early
// returns included. Scopes on the same flag may therefore nest. Copying is ruled out so that the
// value is restored once.
class CEditScope
{
public:
    explicit CEditScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~CEditScope() { m_flag = m_old; }
    CEditScope(const CEditScope&) = delete;
    CEditScope& operator=(const CEditScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};
} // namespace

// Removes [from, to) and leaves the caret at from. An entry that is only partly covered loses its
// range as well, and what remains of its text counts as typed. With entries at [0, 3) and [5, 8),
// deleting [3, 5) keeps both and moves the second to [3, 6).
void CAddressRichEditCtrl::DeleteStretch(int from, int to)
{
    if (to <= from)
        return;
    const CEditScope editing(m_editing);
    std::erase_if(m_ranges, [&](const TMarkedRange& r) { return r.start < to && r.end > from; });
    // After the erase each range lies wholly before or wholly behind the stretch, so testing its
    // start is enough.
    for (TMarkedRange& r : m_ranges)
        if (r.start >= to) {
            r.start -= to - from;
            r.end -= to - from;
        }
    QTextCursor c(document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    QTextCursor caret(document());
    caret.setPosition(from);
    setTextCursor(caret);
}

// Text put at either edge of an entry leaves it whole; text put inside it ends it. For an entry at
// [5, 8), one character at 5 moves it to [6, 9), at 8 changes nothing and at 6 drops it. Callers
// place the caret themselves.
void CAddressRichEditCtrl::InsertPlain(int at, const QString& text)
{
    if (text.isEmpty())
        return;
    const CEditScope editing(m_editing);
    const int n = static_cast<int>(text.size());
    std::erase_if(m_ranges, [&](const TMarkedRange& r) { return r.start < at && r.end > at; });
    for (TMarkedRange& r : m_ranges)
        if (r.start >= at) {
            r.start += n;
            r.end += n;
        }
    QTextCursor c(document());
    c.setPosition(at);
    c.insertText(text, plainText());
}

// Does for outside changes what DeleteStretch and InsertPlain do for the control's own. With an
// entry at [5, 8), removing two characters at 0 moves it to [3, 6), while removing the one at 6
// drops it.
void CAddressRichEditCtrl::FollowContentsChange(int position, int removed, int added)
{
    if (m_editing)
        return;
    // An entry touched is no longer the entry it was; what lies after the change moves.
    const int end = position + removed;
    std::erase_if(m_ranges, [&](const TMarkedRange& r) {
        return r.end > position && (removed > 0 ? r.start < end : r.start < position);
    });
    for (TMarkedRange& r : m_ranges)
        if (r.start >= end) {
            r.start += added - removed;
            r.end += added - removed;
        }
}

void CAddressRichEditCtrl::TypeCharacter(QChar c)
{
    // The typed separator is swallowed, since AcceptCompletion writes "; " itself; a comma
    // therefore shows up as "; " too.
    if (m_completionPending && IsSeparator(c)) {
        AcceptCompletion();
        return;
    }
    m_completionPending = false;
    QTextCursor cursor = textCursor();
    int at = cursor.position();
    // A pending suggestion is the selected text, so typing on replaces it, and RunCompletion then
    // searches again with the longer fragment.
    if (cursor.hasSelection()) {
        at = cursor.selectionStart();
        DeleteStretch(at, cursor.selectionEnd());
    }
    InsertPlain(at, QString(c));
    QTextCursor caret(document());
    caret.setPosition(at + 1);
    setTextCursor(caret);
    RunCompletion();
}

// Offers the rest of a display name behind the caret, as selected text. In "Ann Lee; Bo" the
// fragment is "Bo", and a match named "Bob Ray" adds "b Ray". The suggestion is plain typed text
// at this point; it becomes an entry at the earliest when Tidy runs.
void CAddressRichEditCtrl::RunCompletion()
{
    m_completionPending = false;
    CPersonList* book = GetAddressBook();
    if (!m_editable || m_readOnly || !book || textCursor().hasSelection())
        return;
    const QString text = toPlainText();
    const int caret = textCursor().position();
    // No completion in the middle of a name: just blanks may stand between the caret and the next
    // separator or the end.
    for (int i = caret; i < text.size() && !IsSeparator(text.at(i)); ++i)
        if (!IsBlank(text.at(i)))
            return;
    int start = caret;
    while (start > 0 && !IsSeparator(text.at(start - 1)))
        --start;
    // An entry just before the caret is no part of what is being typed.
    for (const TMarkedRange& r : m_ranges)
        if (r.end <= caret && r.end > start)
            start = r.end;
    while (start < caret && IsBlank(text.at(start)))
        ++start;
    const QString fragment = text.mid(start, caret - start);
    CPerson person;
    if (!AddressResolution::FindCompletion(*book, fragment, person))
        return;
    // Cut off by the length of the fragment, so the characters already typed stay exactly as they
    // are.
    const QString rest = QString::fromStdString(person.GetDisplayName()).mid(fragment.size());
    if (rest.isEmpty())
        return;
    InsertPlain(caret, rest);
    QTextCursor c(document());
    c.setPosition(caret);
    // The caret ends up behind the suggestion, with the anchor where typing stopped.
    c.setPosition(caret + static_cast<int>(rest.size()), QTextCursor::KeepAnchor);
    setTextCursor(c);
    m_completionPending = true;
}

void CAddressRichEditCtrl::AcceptCompletion()
{
    m_completionPending = false;
    // The end has to be read before inserting. With "Bob Ray" it is 7, the text becomes "Bob Ray;
    // " and the caret goes to 9.
    const int end = textCursor().selectionEnd();
    InsertPlain(end, QStringLiteral("; "));
    QTextCursor c(document());
    c.setPosition(end + 2);
    setTextCursor(c);
}

void CAddressRichEditCtrl::MoveCaret(bool right, bool extend)
{
    m_completionPending = false;
    QTextCursor c = textCursor();
    // Without Shift a selection collapses to the side of the arrow, and the caret goes no further.
    if (!extend && c.hasSelection()) {
        c.setPosition(right ? c.selectionEnd() : c.selectionStart());
        setTextCursor(c);
        return;
    }
    const int pos = c.position();
    int next = right ? std::min(pos + 1, static_cast<int>(toPlainText().size())) : std::max(pos - 1, 0);
    // An entry is crossed in one step: with one at [5, 8), Right at 5 goes to 8 and Left at 8 goes
    // to 5.
    for (const TMarkedRange& r : m_ranges) {
        if (right && r.start == pos)
            next = r.end;
        if (!right && r.end == pos)
            next = r.start;
    }
    c.setPosition(next, extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(c);
}

// Deletes the selection, or else the character or whole entry next to the caret. Completion is not
// run afterwards, or a suggestion removed with Backspace could come straight back.
void CAddressRichEditCtrl::DeleteBeside(bool forward)
{
    m_completionPending = false;
    const QTextCursor c = textCursor();
    if (c.hasSelection()) {
        DeleteStretch(c.selectionStart(), c.selectionEnd());
        return;
    }
    const int pos = c.position();
    const int length = static_cast<int>(toPlainText().size());
    if (forward ? pos >= length : pos <= 0)
        return;
    int from = forward ? pos : pos - 1, to = forward ? pos + 1 : pos;
    for (const TMarkedRange& r : m_ranges) {
        if (forward && r.start == pos)
            to = r.end;
        if (!forward && r.end == pos)
            from = r.start;
    }
    DeleteStretch(from, to);
}

void CAddressRichEditCtrl::keyPressEvent(QKeyEvent* e)
{
    if (m_readOnly) {
        QTextEdit::keyPressEvent(e);
        return;
    }
    // Undo is switched off, and the keys are accepted so that they do not travel on to the parent.
    if (e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)) {
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Cut)) {
        Cut();
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        Paste();
        return;
    }
    if (e->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        MoveCaret(e->key() == Qt::Key_Right, shift);
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        DeleteBeside(e->key() == Qt::Key_Delete);
        return;
    // Return accepts a suggestion and is otherwise swallowed, so that no line break gets into the
    // row.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_completionPending)
            AcceptCompletion();
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // These keys take the caret away from the suggestion, so a separator typed later must not
        // accept it.
        m_completionPending = false;
        QTextEdit::keyPressEvent(e);
        return;
    default:
        break;
    }
    QString text = e->text();
    // Control characters (Escape, Ctrl+letters) are never typed.
    text.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    if (text.isEmpty() || (e->modifiers() & Qt::ControlModifier)) {
        // Not ours: the window's shortcuts may want it.
        e->ignore();
        return;
    }
    // One event can carry several characters. Passing them on singly lets a separator among them
    // accept a completion.
    for (QChar c : text)
        TypeCharacter(c);
}

void CAddressRichEditCtrl::inputMethodEvent(QInputMethodEvent* e)
{
    if (m_readOnly) {
        e->ignore();
        return;
    }
    // Composed characters arrive here instead of as key presses; the composition itself is not shown.
    for (QChar c : e->commitString())
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            TypeCharacter(c);
    e->accept();
}

void CAddressRichEditCtrl::mousePressEvent(QMouseEvent* e)
{
    // After a click the selection is no longer the suggestion, and AcceptCompletion would put its
    // "; " in the wrong place.
    m_completionPending = false;
    QTextEdit::mousePressEvent(e);
}

void CAddressRichEditCtrl::focusOutEvent(QFocusEvent* e)
{
    QTextEdit::focusOutEvent(e);
    // The context menu takes the focus only for a moment; resolution's dialogs take it on purpose.
    if (m_readOnly || m_resolving || e->reason() == Qt::PopupFocusReason)
        return;
    // The suggested rest stays in the text, so Tidy treats the completed name as if it had been
    // typed in full.
    m_completionPending = false;
    Tidy();
}

// Existing entries are kept, and a typed piece becomes an entry if the address book has a single
// match for its start. Where plain addresses resolve, one without a match becomes an entry with an
// empty name. Without an address book the spacing is still tidied: "bob ,  Ann" becomes "bob;
// Ann".
void CAddressRichEditCtrl::Tidy()
{
    std::vector<TRecipientPiece> pieces = AddressTidying::Recipients(toPlainText(), m_ranges);
    const CPersonList* book = GetAddressBook();
    for (TRecipientPiece& p : pieces) {
        if (p.address)
            continue;
        CPerson person;
        if (book && AddressResolution::FindUniqueStart(*book, p.text, person)) {
            p.text = QString::fromStdString(person.GetDisplayName());
            p.address = std::make_unique<TAddress>(TAddress{person.GetDisplayName(), person.GetAddress()});
        } else if (m_plainAddressesResolve && LooksLikeAddress(p.text)) {
            p.address = std::make_unique<TAddress>(TAddress{std::string(), p.text.toStdString()});
        }
    }
    QString text;
    std::vector<TMarkedRange> ranges;
    AddressTidying::Join(pieces, text, ranges);
    // SetContents would throw the caret to the end, so an unchanged row is left alone. The count
    // matters too: a fully typed display name can become an entry without the text changing.
    if (text == toPlainText() && ranges.size() == m_ranges.size())
        return;
    SetContents(text, std::move(ranges));
}

// Tidying comes first, so the user is asked just about the names it could not settle. At each step
// the list holds the addresses of the pieces already passed. An empty row gives true and an empty
// list.
bool CAddressRichEditCtrl::GetResolvedList(std::vector<TAddress>& list)
{
    list.clear();
    Tidy();
    const CEditScope resolving(m_resolving);
    std::vector<TRecipientPiece> pieces = AddressTidying::Recipients(toPlainText(), m_ranges);
    for (TRecipientPiece& p : pieces) {
        if (!p.address) {
            TAddress resolved;
            if (!AddressResolution::ResolveName(this, GetAddressBook(), p.text, resolved)) {
                // The addresses gathered so far are discarded, so a caller does not get half a
                // list after a Cancel.
                list.clear();
                return false;
            }
            p.text = QString::fromStdString(resolved.name.empty() ? resolved.address : resolved.name);
            p.address = std::make_unique<TAddress>(resolved);
            // The row is rewritten after each answer, so a later Cancel keeps the entries made so
            // far. All pieces are joined again because a changed name shifts everything behind it.
            QString text;
            std::vector<TMarkedRange> ranges;
            AddressTidying::Join(pieces, text, ranges);
            SetContents(text, std::move(ranges));
        }
        list.push_back(*p.address);
    }
    return true;
}
