#pragma once
// The attachment strip at the bottom of a message window: a raised band holding the attachment
// list. Its height is fixed; the frame shows it when the message has attachments. It relays the
// list's added and removed notices to the frame (WM_MBX_ATTACHMENT_ADDED / _REMOVED).
// User-interface thread.

#include <QWidget>

class CAttachListCtrl;

class CAttachCtrl : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 60;
    static constexpr int kMargin = 3;

    explicit CAttachCtrl(QWidget* parent = nullptr);

    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const;
    int GetHeight() const { return kHeight; }
    CAttachListCtrl* List() const { return m_list; }
    bool HasFocusWithin() const;

    // The strip offers select-all only.
    bool CanCut() const { return false; }
    bool CanCopy() const { return false; }
    bool CanPaste() const { return false; }
    bool CanSelectAll() const;
    void SelectAll();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QObject* Frame() const;
    CAttachListCtrl* m_list;
};
