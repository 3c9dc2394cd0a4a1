#pragma once
// The lower right pane of the mailbox window: the header bar of the selected message over its
// body, in the HTML display or the plain-text display. It does not follow the list's selection on
// its own: the mailbox frame drives it with the operations below. User-interface thread.

// CBaseView's inline members need the document class complete.
#include "maildoc/display/CBodyDisplayUser.h"
#include "suite/CBaseDocument.h"
#include "suite/CBaseView.h"

#include <cstdint>

class CBodyDisplay;
class CHTMLBodyDisplay;
class CMessageInfo;
class CPreviewPaneHeaderBar;
class CRichEditBodyDisplay;

class CPreviewPane : public CBaseView, public CBodyDisplayUser
{
    Q_OBJECT
public:
    static constexpr std::uint32_t kHeaderBarId = 7026;
    static constexpr std::uint32_t kHTMLDisplayId = 7027;
    static constexpr std::uint32_t kPlainDisplayId = 7050;

    explicit CPreviewPane(CBaseDocument* doc = nullptr, QWidget* parent = nullptr);
    ~CPreviewPane() override;

    void SetHeader(const CMessageInfo* info);
    void ClearHeader();
    // Makes that display the shown one; a switch shows it empty first, staying on it does nothing.
    void UseHTMLDisplay();
    void UsePlainDisplay();

    // The operations of the current display. They need one: the frame calls UseHTMLDisplay()
    // first; until then they do nothing (and the questions answer false).
    void ShowFile(const QString& path);
    void ShowLockedNotice();
    void ShowEmpty();
    void Refresh();

    CPreviewPaneHeaderBar* GetHeaderBar() const { return m_headerBar; }
    CHTMLBodyDisplay* GetHTMLDisplay() const { return m_htmlDisplay; }
    CRichEditBodyDisplay* GetPlainDisplay() const { return m_plainDisplay; }
    CBodyDisplay* GetCurrentDisplay() const { return m_current; }
    int GetHeaderHeight() const { return m_headerHeight; }

    // The displays' context menu commands: 6601 Copy, 6602 Select All.
    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Use(CBodyDisplay* display, CBodyDisplay* other);
    void Layout();
    static void HideDisplay(CBodyDisplay* display);

    CPreviewPaneHeaderBar* m_headerBar = nullptr;
    CHTMLBodyDisplay* m_htmlDisplay = nullptr;
    CRichEditBodyDisplay* m_plainDisplay = nullptr;
    CBodyDisplay* m_current = nullptr;
    int m_headerHeight = 0;

    CBodyDisplay* Current() const override { return m_current; }
};
