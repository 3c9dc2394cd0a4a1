#pragma once
// The header at the top of every message window: a grey title strip with the row labels, the
// rows' fields beside it and, in the write window, an optional address-book pane at the left.
// The read window configures it read-only (From, To, Cc and Bcc when not empty, Date, Subject);
// the write window's header derives from this class and changes only its creation and sizing.
// Configure once, then Create. User-interface thread.

#include "maildoc/frames/MailHeaderRows.h"
#include "maileng/Types.h"
#include "suite/WindowMessages.h"

#include <QFont>
#include <QWidget>
#include <vector>

class CAddressRichEditCtrl;
class CMailHeaderAddressWnd;
class CMailHeaderEditCtrl;
class CMailHeaderEntryWnd;
class CMailHeaderTitleWnd;
class CMessageInfo;

class CMailHeader : public QWidget, public IMessageReceiver
{
    Q_OBJECT
public:
    explicit CMailHeader(QWidget* parent = nullptr);
    ~CMailHeader() override;

    void Configure(bool from, bool to, bool cc, bool bcc, bool date, bool subject, bool paneAllowed,
                   bool paneShown, bool readOnly, bool editable);
    // Makes the window with its strip and fields as a child of parent. False when not configured.
    virtual bool Create(QWidget* parent, int controlId);

    void LoadFromRecord(const CMessageInfo* record);
    // The recipients as typed, without asking anything; empty for a missing row.
    std::vector<TAddress> GetTypedTo() const { return TypedList(HR_TO); }
    std::vector<TAddress> GetTypedCc() const { return TypedList(HR_CC); }
    std::vector<TAddress> GetTypedBcc() const { return TypedList(HR_BCC); }
    // The recipients of a row resolved against the address book, asking where a name is unclear;
    // false (and an empty list) when the user cancelled or the row does not exist.
    bool GetResolvedTo(std::vector<TAddress>& list) { return ResolvedList(HR_TO, list); }
    bool GetResolvedCc(std::vector<TAddress>& list) { return ResolvedList(HR_CC, list); }
    bool GetResolvedBcc(std::vector<TAddress>& list) { return ResolvedList(HR_BCC, list); }
    bool ResolvedList(int row, std::vector<TAddress>& list);
    QString GetSubject() const;
    void AddTo(const QString& displayName, const QString& address)
    {
        AddAddress(HR_TO, displayName, address);
    }
    void AddCc(const QString& displayName, const QString& address)
    {
        AddAddress(HR_CC, displayName, address);
    }
    void AddBcc(const QString& displayName, const QString& address)
    {
        AddAddress(HR_BCC, displayName, address);
    }
    void AddToText(const QString& text) { AddRowText(HR_TO, text); }
    void AddCcText(const QString& text) { AddRowText(HR_CC, text); }
    void AddBccText(const QString& text) { AddRowText(HR_BCC, text); }
    void SetSubject(const QString& text);
    void SetDate(const QString& text);
    // The focus to the first (true) or last existing row.
    void FocusRow(bool first);

    bool IsPaneShown() const { return m_paneShown; }
    // Shows or hides the address-book pane (and the title strip's buttons); false when the pane
    // is not allowed or already so.
    bool ShowAddressPane(bool show);
    CMailHeaderAddressWnd* AddressPane() const { return m_pane; }
    virtual int GetHeight() const { return m_height; }
    int GetRowHeight() const { return m_rowHeight; }
    const THeaderRowPositions& RowPositions() const { return m_rows; }
    bool HasRow(int row) const { return m_rows[row] >= 0; }

    // Edit commands go to the field with the focus; false (nothing done) without one.
    bool CanCut() const;
    void Cut();
    bool CanCopy() const;
    void Copy();
    bool CanPaste() const;
    void Paste();
    bool CanSelectAll() const;
    void SelectAll();
    bool HasFocusWithin() const;

    CMailHeaderTitleWnd* TitleWnd() const { return m_title; }
    CMailHeaderEntryWnd* EntryWnd() const { return m_entry; }
    CAddressRichEditCtrl* AddressCtrl(int row) const;
    CMailHeaderEditCtrl* EditCtrl(int row) const;

    // How a stored date reads in the header: local time in the user's format, "None" for an
    // unreadable date, nothing for a date never set.
    static QString FormatDate(MailDate date);
    // The date a record shows: an ordinary message its received date (else its header date, else
    // its sent date), any other message its sent date.
    static MailDate DisplayDate(const CMessageInfo& record);

    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool IsReadOnlyHeader() const { return m_readOnly; }
    bool IsPaneAllowed() const { return m_paneAllowed; }
    void SetPaneShown(bool shown) { m_paneShown = shown; }
    void Layout();

private:
    std::vector<TAddress> TypedList(int row) const;
    void AddAddress(int row, const QString& displayName, const QString& address);
    void AddRowText(int row, const QString& text);
    void ComputeHeight();
    // The field with the focus, if any.
    QWidget* FocusedControl() const;
    bool PaneHasFocus() const;
    bool RowCanSelectAll() const;
    void RowSelectAll();
    // Every person selected in the pane, in list order, to the row.
    void AddFromPane(int row);

    bool m_show[HR_COUNT] = {};
    bool m_paneAllowed = true;
    bool m_paneShown = true;
    bool m_readOnly = false;
    bool m_editable = true;
    bool m_configured = false;
    int m_height = 20;
    int m_rowHeight = 0;
    QFont m_labelFont;
    QFont m_controlFont;
    THeaderRowPositions m_rows{};
    CMailHeaderTitleWnd* m_title = nullptr;
    CMailHeaderEntryWnd* m_entry = nullptr;
    CMailHeaderAddressWnd* m_pane = nullptr;
};
