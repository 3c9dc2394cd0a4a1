#pragma once
// The body of a write window: plain text in the profile's writing font, and nothing else. Every
// paste and drop arrives as plain text in that font, the clipboard receives plain text, and the
// text handed to the engine is the plain text. Shift+Tab hands the focus back to the header (a
// message to the parent view); Tab is typed. User-interface thread.

#include <QTextCharFormat>
#include <QTextEdit>
#include <cstdint>
#include <memory>

class QMenu;

class CMailBodyRichEditCtrl : public QTextEdit
{
    Q_OBJECT
public:
    static constexpr int kControlId = 7038;
    static constexpr int kTextLimit = 4000000;
    // Context menu commands.
    static constexpr std::uint32_t ID_BODY_CUT = 6607;
    static constexpr std::uint32_t ID_BODY_COPY = 6608;
    static constexpr std::uint32_t ID_BODY_PASTE = 6609;
    static constexpr std::uint32_t ID_BODY_SELECT_ALL = 6610;

    explicit CMailBodyRichEditCtrl(QWidget* parent = nullptr);

    QString GetText() const;
    // Replaces the whole text (in the writing font).
    void SetText(const QString& text);
    // Makes the profile's writing font the format of whatever is typed or pasted from now on.
    void ApplyWriteFont();
    // The format ApplyWriteFont set last: the configured face first (kept even when it is not
    // installed, with the fallback face behind it), the size in points, the style flags.
    const QTextCharFormat& WriteFormat() const { return m_format; }

    bool CanCut() const { return textCursor().hasSelection(); }
    bool CanCopy() const { return textCursor().hasSelection(); }
    bool CanPaste() const { return true; }
    bool CanSelectAll() const { return true; }
    void Cut();
    void Copy();
    void Paste();
    void SelectAll();

    // The context menu for a right click at pos (widget coordinates), with the caret placed as
    // the click asks; each action's data is its command id.
    std::unique_ptr<QMenu> CreateContextMenu(const QPoint& pos);
    void OnMenuCommand(std::uint32_t id);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    // Inserts plain text at the caret in the writing font, cut to what the text limit leaves room for.
    void InsertPlain(const QString& text);
    QString SelectedPlainText() const;

    QTextCharFormat m_format;
};
