/*
 * Keeps one row of recipients as plain text with a sorted list of ranges beside it that bind
 * stretches of the text to addresses. The two must change together: SetContents replaces both, and
 * DeleteStretch and InsertPlain adjust both for an edit. While such a change runs, m_editing
 * silences FollowContentsChange, which otherwise adapts the ranges to changes made by Qt itself.
 * WidenSelection is driven by the cursor signals and keeps caret and selection from ending inside
 * an entry, which is what lets SelectedRange, and with it the menu, find the chosen entry by exact
 * bounds.
 */
#include "maildoc/frames/CAddressRichEditCtrl.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/frames/AddressResolution.h"
#include "maildoc/frames/AddressTidying.h"
#include "maildoc/frames/HeaderMessages.h"
#include "maildoc/people/PersonDialogHooks.h"
#include "maileng/CPersonList.h"
#include "suite/CStringTable.h"
#include "suite/KeyboardContextMenu.h"
#include "suite/PopupMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCharFormat>
#include <utility>

namespace {
bool isSeparator(QChar c)
{
    return AddressTidying::IsSeparator(c);
}

TAddress typedAddress(const QString& piece)
{
    if (CAddressRichEditCtrl::IsOneAddress(piece))
        return TAddress{std::string(), piece.toStdString()};
    return TAddress{piece.toStdString(), std::string()};
}

QString trimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}
} // namespace

CAddressRichEditCtrl::CAddressRichEditCtrl(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(false);
    document()->setDocumentMargin(1);
    // There is no undo: the entries beside the text would not follow it.
    setUndoRedoEnabled(false);
    // Catches changes that bypass the control's own editing methods. Without it the ranges would
    // point at the wrong characters afterwards.
    connect(document(), &QTextDocument::contentsChange, this, &CAddressRichEditCtrl::FollowContentsChange);
    connect(this, &QTextEdit::cursorPositionChanged, this, &CAddressRichEditCtrl::WidenSelection);
    connect(this, &QTextEdit::selectionChanged, this, &CAddressRichEditCtrl::WidenSelection);
    InstallKeyboardContextMenu(this, [this] {
        // At the caret while it is in sight, else in the middle of the text.
        const QRect caret = cursorRect();
        const QRect shown = viewport()->rect();
        return viewport()->mapTo(this, shown.contains(caret.center()) ? caret.center() : shown.center());
    });
}

CAddressRichEditCtrl::~CAddressRichEditCtrl() = default;

// The bold flag takes effect when SetContents next runs; text already shown is not marked again.
void CAddressRichEditCtrl::SetModes(bool editable, bool marksBold, bool plainAddressesResolve, bool readOnly)
{
    m_editable = editable;
    m_marksBold = marksBold;
    m_plainAddressesResolve = plainAddressesResolve;
    m_readOnly = readOnly;
    setReadOnly(readOnly);
    // This has to follow setReadOnly, which sets the interaction flags itself and would leave out
    // selecting by keyboard.
    if (readOnly)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

QSize CAddressRichEditCtrl::sizeHint() const
{
    return QSize(QTextEdit::sizeHint().width(), fontMetrics().height() + 4);
}

bool CAddressRichEditCtrl::LooksLikeAddress(const QString& text)
{
    bool at = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' '))
            return false;
        if (c == QLatin1Char('@')) {
            if (i == 0)
                return false;
            at = true;
        } else if (c == QLatin1Char('.') && at) {
            return true;
        }
    }
    return false;
}

bool CAddressRichEditCtrl::IsOneAddress(const QString& text)
{
    if (!LooksLikeAddress(text) || text.count(QLatin1Char('@')) != 1)
        return false;
    // Looks at the whole text, including the part LooksLikeAddress did not reach, and refuses tabs
    // and other white space as well as the blank.
    for (QChar c : text)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    return true;
}

std::string CAddressRichEditCtrl::NameForAddressBook(const std::string& displayName,
                                                     const std::string& address)
{
    return displayName.empty() ? address.substr(0, address.find('@')) : displayName;
}

void CAddressRichEditCtrl::AddAddress(const QString& displayName, const QString& address)
{
    Append(displayName.isEmpty() ? address : displayName,
           std::make_unique<TAddress>(TAddress{displayName.toStdString(), address.toStdString()}));
}

void CAddressRichEditCtrl::AddText(const QString& text)
{
    Append(text, nullptr);
}

// Adds one recipient at the end, with a separator only where one is lacking. The old text is kept
// as a prefix, so the existing ranges stay valid without moving. "bob  " plus the entry "Ann"
// gives "bob; Ann" with the new range at [5, 8); "bob;" gives the same text, and a row of blanks
// counts as empty.
void CAddressRichEditCtrl::Append(const QString& added, std::unique_ptr<TAddress> address)
{
    const QString old = toPlainText();
    qsizetype last = old.size() - 1;
    while (last >= 0 && old.at(last) == QLatin1Char(' '))
        --last;
    QString text;
    if (last >= 0)
        text = old.left(last + 1) + (isSeparator(old.at(last)) ? QStringLiteral(" ") : QStringLiteral("; "));
    const int start = static_cast<int>(text.size());
    text += added;
    // m_ranges is left without its entries until SetContents puts the extended list back.
    std::vector<TMarkedRange> ranges = std::move(m_ranges);
    // Text dropped after the last non-blank character cannot hold an entry: entries end in one.
    if (address)
        ranges.push_back({start, static_cast<int>(text.size()), std::move(address)});
    SetContents(text, std::move(ranges));
}

// The ranges must already be offsets into the new text and sorted by start; nothing here checks
// them. Both flags are needed: without m_editing the replacement would drop or shift ranges, and
// without m_widening the cursor signals would compare the new text with the old entries.
void CAddressRichEditCtrl::SetContents(const QString& text, std::vector<TMarkedRange> ranges)
{
    const bool wasEditing = std::exchange(m_editing, true);
    m_widening = true;
    setPlainText(text);
    m_ranges = std::move(ranges);
    if (m_marksBold)
        for (const TMarkedRange& r : m_ranges)
            MarkBold(r);
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    setTextCursor(c);
    m_widening = false;
    // Restores the former value instead of clearing it, so a caller that is itself in the middle
    // of an edit stays protected.
    m_editing = wasEditing;
}

void CAddressRichEditCtrl::MarkBold(const TMarkedRange& range)
{
    // Qt reports a format change as a contents change too, and FollowContentsChange would take the
    // entry for an edited one and drop it.
    const bool wasEditing = std::exchange(m_editing, true);
    QTextCursor c(document());
    c.setPosition(range.start);
    c.setPosition(range.end, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.mergeCharFormat(bold);
    m_editing = wasEditing;
}

std::vector<TAddress> CAddressRichEditCtrl::GetTypedList() const
{
    std::vector<TAddress> list;
    const QString text = toPlainText();
    auto range = m_ranges.begin();
    QString pending;
    auto flush = [&] {
        const QString piece = trimRight(pending);
        // Two separators in a row, or one at the end, leave nothing pending and so add no
        // recipient.
        if (!piece.isEmpty())
            list.push_back(typedAddress(piece));
        pending.clear();
    };
    for (int i = 0; i < text.size();) {
        if (range != m_ranges.end() && range->start == i) {
            flush();
            list.push_back(*range->address);
            // Jumps over the shown text, so a comma in a display name does not split the entry.
            // Taking at least one step keeps the loop going even for an empty range.
            i = std::max(range->end, i + 1);
            ++range;
            continue;
        }
        const QChar c = text.at(i);
        if (isSeparator(c))
            flush();
        else if (!pending.isEmpty() || c != QLatin1Char(' '))
            pending += c;
        ++i;
    }
    flush();
    return list;
}

// The result points into m_ranges and is valid only until the ranges next change.
const TMarkedRange* CAddressRichEditCtrl::SelectedRange() const
{
    const QTextCursor c = textCursor();
    if (!c.hasSelection())
        return nullptr;
    for (const TMarkedRange& r : m_ranges)
        if (r.start == c.selectionStart() && r.end == c.selectionEnd())
            return &r;
    return nullptr;
}

// Moves each end of the selection that lies strictly inside an entry out to that entry's edge.
// With an entry at [5, 8) a caret at 6 becomes the selection 5 to 8, while carets at 5 and 8 stay
// as they are. Dragging backwards from 7 to 2 gives anchor 8 and caret 2, so the direction
// survives and the user can go on extending.
void CAddressRichEditCtrl::WidenSelection()
{
    if (m_widening)
        return;
    QTextCursor c = textCursor();
    int anchor = c.anchor(), pos = c.position();
    const bool forward = pos >= anchor;
    int lo = std::min(anchor, pos), hi = std::max(anchor, pos);
    for (const TMarkedRange& r : m_ranges) {
        if (lo > r.start && lo < r.end)
            lo = r.start;
        if (hi > r.start && hi < r.end)
            hi = r.end;
    }
    // A caret inside an entry selects the entry: it stands as one character.
    if (lo == std::min(anchor, pos) && hi == std::max(anchor, pos))
        return;
    // setTextCursor raises the very signals that call this method, and the flag stops the second
    // round.
    m_widening = true;
    c.setPosition(forward ? lo : hi);
    c.setPosition(forward ? hi : lo, QTextCursor::KeepAnchor);
    setTextCursor(c);
    m_widening = false;
}

bool CAddressRichEditCtrl::CanCut() const
{
    return !m_readOnly && textCursor().hasSelection();
}

void CAddressRichEditCtrl::Cut()
{
    if (!CanCut())
        return;
    // Copying has to come first, because DeleteStretch removes the selection it reads.
    Copy();
    const QTextCursor c = textCursor();
    DeleteStretch(c.selectionStart(), c.selectionEnd());
}

bool CAddressRichEditCtrl::CanCopy() const
{
    return textCursor().hasSelection();
}

void CAddressRichEditCtrl::Copy()
{
    if (CanCopy())
        QApplication::clipboard()->setText(textCursor().selectedText());
}

bool CAddressRichEditCtrl::CanPaste() const
{
    return !m_readOnly && !QApplication::clipboard()->text().isEmpty();
}

void CAddressRichEditCtrl::Paste()
{
    if (!CanPaste())
        return;
    insertFromMimeData(QApplication::clipboard()->mimeData());
    // Completion runs for a paste but not for a drop, which reaches insertFromMimeData directly.
    RunCompletion();
}

bool CAddressRichEditCtrl::CanSelectAll() const
{
    return !document()->isEmpty();
}

void CAddressRichEditCtrl::SelectAll()
{
    selectAll();
}

QMimeData* CAddressRichEditCtrl::createMimeDataFromSelection() const
{
    // Plain text only: the bold marks are ours, not the recipients'.
    auto* data = new QMimeData;
    data->setText(textCursor().selectedText());
    return data;
}

// Pasted and dropped text both end up here, replacing the selection if there is one. It passes
// through DeleteStretch and InsertPlain so that the entries around it stay correct.
void CAddressRichEditCtrl::insertFromMimeData(const QMimeData* source)
{
    if (m_readOnly || !source || !source->hasText())
        return;
    m_completionPending = false;
    QString text = source->text().remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    // Other control characters are no part of any name or address.
    text.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    const QTextCursor c = textCursor();
    const int at = c.selectionStart();
    DeleteStretch(at, c.selectionEnd());
    InsertPlain(at, text);
    QTextCursor after(document());
    after.setPosition(at + static_cast<int>(text.size()));
    setTextCursor(after);
}

bool CAddressRichEditCtrl::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Tab is taken before QTextEdit can insert it. The parent is told the direction, 1 for
        // backwards, and which row it came from, and the move is left to it.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            PostWindowMessage(parentWidget(), WM_MBX_ADDRESS_TAB, back ? 1 : 0,
                              reinterpret_cast<std::intptr_t>(this));
            return true;
        }
        // Handled here rather than in keyPressEvent, so read-only and editable rows copy in the
        // same way.
        if (key->matches(QKeySequence::Copy)) {
            Copy();
            return true;
        }
    }
    return QTextEdit::event(e);
}

// The commands are enabled for the state at this moment, so the menu has to be built after the
// caret or selection has been settled.
std::unique_ptr<QMenu> CAddressRichEditCtrl::CreateContextMenu()
{
    std::unique_ptr<QMenu> menu = PopupMenu::Make();
    auto add = [&](std::uint32_t textId, std::uint32_t command, bool enabled) {
        QAction* a = menu->addAction(CStringTable::Load(textId));
        a->setData(command);
        a->setEnabled(enabled);
        // The command is captured by value because the connection outlives this function.
        connect(a, &QAction::triggered, this, [this, command] { OnMenuCommand(command); });
    };
    if (!m_readOnly)
        add(7681, ID_ADDRESS_CUT, CanCut());
    add(7682, ID_ADDRESS_COPY, CanCopy());
    if (!m_readOnly) {
        add(7683, ID_ADDRESS_PASTE, CanPaste());
        menu->addSeparator();
    }
    add(7684, ID_ADDRESS_SELECT_ALL, CanSelectAll());
    // Entry commands appear when the selection is exactly one entry, and adding to the address
    // book is further limited to read-only rows.
    if (SelectedRange()) {
        menu->addSeparator();
        if (m_readOnly)
            add(7686, ID_ADDRESS_ADD_TO_BOOK, true);
        add(7685, ID_ADDRESS_PROPERTIES, true);
    }
    return menu;
}

void CAddressRichEditCtrl::contextMenuEvent(QContextMenuEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    // A click within the selection, its edges included, keeps it; elsewhere the caret moves there
    // first. If that lands inside an entry, WidenSelection selects the entry, so a right click on
    // it offers its commands. A menu opened from the keyboard leaves the selection alone.
    if (e->reason() == QContextMenuEvent::Mouse) {
        const QTextCursor c = textCursor();
        const int at = cursorForPosition(e->pos()).position();
        if (!c.hasSelection() || at < c.selectionStart() || at > c.selectionEnd())
            setTextCursor(cursorForPosition(e->pos()));
    }
    PopupMenu::Exec(CreateContextMenu(), e->globalPos(), this);
}

// Cut, Copy and Paste check their own conditions again, so a command that no longer applies does
// nothing. Unknown ids are ignored.
void CAddressRichEditCtrl::OnMenuCommand(std::uint32_t id)
{
    switch (id) {
    case ID_ADDRESS_CUT:
        Cut();
        break;
    case ID_ADDRESS_COPY:
        Copy();
        break;
    case ID_ADDRESS_PASTE:
        Paste();
        break;
    case ID_ADDRESS_SELECT_ALL:
        SelectAll();
        break;
    case ID_ADDRESS_ADD_TO_BOOK:
        AddSelectedToAddressBook();
        break;
    case ID_ADDRESS_PROPERTIES:
        ShowSelectedProperties();
        break;
    default:
        break;
    }
}

void CAddressRichEditCtrl::AddSelectedToAddressBook()
{
    const TMarkedRange* r = SelectedRange();
    CPersonList* book = GetAddressBook();
    // The selection is looked up anew when the command runs, so it may no longer be an entry.
    if (!r || !book)
        return;
    const std::string name = NameForAddressBook(r->address->name, r->address->address);
    PersonID id = INVALID_PERSON_ID;
    // The result is not reported: the entry is either there now or the address book refused it.
    (void)book->AddPersonIfUnique(name, r->address->address, id);
}

void CAddressRichEditCtrl::ShowSelectedProperties()
{
    const TMarkedRange* r = SelectedRange();
    if (!r)
        return;
    const QString name = QString::fromStdString(r->address->name);
    // The loaded title holds "%s" where the display name goes; for an entry without a name that
    // place becomes empty.
    const QString title = CStringTable::Load(7687).replace(QLatin1String("%s"), name);
    ShowAddressProperties(this, title, name, QString::fromStdString(r->address->address));
}
