#pragma once
// The body of a read window: one HTML and one plain-text display, of which the one that fits the
// message's body type is shown. Filled once when the window opens; the edit commands of the
// frame and the displays' context menu commands go to the display shown. User-interface thread.

#include "maildoc/display/CBodyDisplayUser.h"
#include "suite/CBaseView.h"

#include <cstdint>

class CBodyDisplay;
class CHTMLBodyDisplay;
class CRichEditBodyDisplay;

class CMailReadView : public CBaseView, public CBodyDisplayUser
{
    Q_OBJECT
public:
    static constexpr int kHTMLDisplayId = 7008;
    static constexpr int kPlainDisplayId = 7053;

    explicit CMailReadView(CBaseDocument* doc, QWidget* parent = nullptr);
    ~CMailReadView() override;

    // The document's record decides the display; the frame's body file fills it.
    void OnInitialUpdate() override;

    void UseHTMLDisplay();
    void UsePlainDisplay();
    CBodyDisplay* GetCurrentDisplay() const { return m_current; }
    CHTMLBodyDisplay* GetHTMLDisplay() const { return m_html; }
    CRichEditBodyDisplay* GetPlainDisplay() const { return m_plain; }

    // The displays' context menu commands (ID_BODY_COPY, ID_BODY_SELECT_ALL) arrive as WM_COMMAND.
    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Use(CBodyDisplay* display);
    static void HideDisplay(CBodyDisplay* display);

    CHTMLBodyDisplay* m_html;
    CRichEditBodyDisplay* m_plain;
    CBodyDisplay* m_current = nullptr;

    CBodyDisplay* Current() const override { return m_current; }
};
