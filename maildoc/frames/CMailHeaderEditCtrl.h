#pragma once
// The single-line field of a header row (Date, Subject). Tab moves between the header's rows
// instead of being typed: the field tells its parent (WM_MBX_HEADER_EDIT_TAB), and also when it
// loses the focus (WM_MBX_HEADER_EDIT_KILLFOCUS). User-interface thread.

#include <QLineEdit>

class CMailHeaderEditCtrl : public QLineEdit
{
    Q_OBJECT
public:
    explicit CMailHeaderEditCtrl(QWidget* parent = nullptr);

    bool CanCut() const { return !isReadOnly() && hasSelectedText(); }
    void Cut() { cut(); }
    // A read-only field can still be copied from.
    bool CanCopy() const { return hasSelectedText(); }
    void Copy() { copy(); }
    bool CanPaste() const;
    void Paste() { paste(); }
    bool CanSelectAll() const { return !text().isEmpty(); }
    void SelectAll() { selectAll(); }

protected:
    bool event(QEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};
