#pragma once
// One address row of a message header: a list of recipients as text, where a recipient is either
// typed text or a resolved entry, a stretch of the text bound to a display name and address.
// Entries behave as single characters for the selection. The read window's rows are read-only
// and offer "Add to Address Book" and "Properties" on an entry; the write window's rows add
// typing, completion and resolution on top of this class. User-interface thread.

#include "maileng/Types.h"

#include <QTextEdit>
#include <cstdint>
#include <memory>
#include <vector>

class QMenu;

// One resolved entry: [start, end) of the control's text.
struct TMarkedRange
{
    int start = 0;
    int end = 0;
    std::unique_ptr<TAddress> address;
};

class CAddressRichEditCtrl : public QTextEdit
{
    Q_OBJECT
public:
    // Context menu commands.
    static constexpr std::uint32_t ID_ADDRESS_CUT = 6595;
    static constexpr std::uint32_t ID_ADDRESS_COPY = 6596;
    static constexpr std::uint32_t ID_ADDRESS_PASTE = 6597;
    static constexpr std::uint32_t ID_ADDRESS_SELECT_ALL = 6598;
    static constexpr std::uint32_t ID_ADDRESS_PROPERTIES = 6599;
    static constexpr std::uint32_t ID_ADDRESS_ADD_TO_BOOK = 6600;

    explicit CAddressRichEditCtrl(QWidget* parent = nullptr);
    ~CAddressRichEditCtrl() override;

    // Set once by the header: write rows (1, 1, 0, 0), read rows (0, 0, 1, 1).
    void SetModes(bool editable, bool marksBold, bool plainAddressesResolve, bool readOnly);
    bool IsEditable() const { return m_editable; }
    bool MarksBold() const { return m_marksBold; }
    bool PlainAddressesResolve() const { return m_plainAddressesResolve; }
    bool IsReadOnlyControl() const { return m_readOnly; }

    // Appends a resolved entry (shown as the display name, or the address without one).
    void AddAddress(const QString& displayName, const QString& address);
    // Appends typed text.
    void AddText(const QString& text);
    // The recipients as they stand, asking nothing: an entry gives its address; typed text that
    // looks like an address gives (empty name, text); other typed text gives (text, empty address).
    std::vector<TAddress> GetTypedList() const;
    // Tidies, then resolves every typed recipient against the address book, left to right, asking
    // the user where a name is unclear; each resolved piece becomes an entry in the text. False
    // at the first Cancel: the list is then empty, the pieces resolved so far stay entries.
    bool GetResolvedList(std::vector<TAddress>& list);
    // One "; " between recipients, one blank between the words of a typed name, and typed text
    // that starts exactly one display name made into that person's entry.
    void Tidy();
    bool IsCompletionPending() const { return m_completionPending; }

    const std::vector<TMarkedRange>& Ranges() const { return m_ranges; }
    // The entry that is exactly the selection, or null.
    const TMarkedRange* SelectedRange() const;

    // "@" not first, then a "." after it, before any space.
    static bool LooksLikeAddress(const QString& text);
    // Looks like an address and is one address: no blank inside, one "@". What may be sent to
    // without asking; "a@x.org b" looks like an address but is none.
    static bool IsOneAddress(const QString& text);
    // The name an address-book entry made from this address gets: its display name, or without
    // one the address up to its first "@" (all of it when it has none).
    static std::string NameForAddressBook(const std::string& displayName, const std::string& address);

    bool CanCut() const;
    void Cut();
    bool CanCopy() const;
    void Copy();
    bool CanPaste() const;
    void Paste();
    bool CanSelectAll() const;
    void SelectAll();

    // The context menu as it would show now; each action's data is its command id.
    std::unique_ptr<QMenu> CreateContextMenu();
    void OnMenuCommand(std::uint32_t id);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;

    // Replaces the whole text, keeps the given ranges, marks them bold (with the flag) and puts
    // the caret at the end.
    void SetContents(const QString& text, std::vector<TMarkedRange> ranges);
    void MarkBold(const TMarkedRange& range);
    std::vector<TMarkedRange>& MutableRanges() { return m_ranges; }

private:
    void Append(const QString& text, std::unique_ptr<TAddress> address);
    void WidenSelection();
    // The only two ways the user's editing changes the text; entries inside a deleted stretch
    // are dropped, those after it move.
    void DeleteStretch(int from, int to);
    void InsertPlain(int at, const QString& text);
    // Keeps the entries right when the text changes some other way (a dragged-away selection).
    void FollowContentsChange(int position, int removed, int added);
    void TypeCharacter(QChar c);
    void MoveCaret(bool right, bool extend);
    void DeleteBeside(bool forward);
    void RunCompletion();
    void AcceptCompletion();
    void AddSelectedToAddressBook();
    void ShowSelectedProperties();

    std::vector<TMarkedRange> m_ranges;
    bool m_editable = true;
    bool m_marksBold = true;
    bool m_plainAddressesResolve = false;
    bool m_readOnly = false;
    bool m_completionPending = false;
    bool m_widening = false;
    // Set while the control changes its own text: FollowContentsChange then has nothing to do.
    bool m_editing = false;
    // Set while resolving: the dialogs take the focus, and tidying then would pull the text away.
    bool m_resolving = false;
};
