#pragma once
// The body of a write window: the body editor filling the space between header and attachment
// strip. It loads the stored message when the window opens, is where files dropped on the window
// land (they become attachments through the frame), and is the spelling check's source of text.
// User-interface thread.

#include "maileng/Types.h"
#include "suite/CBaseView.h"

class CMailBodyRichEditCtrl;
class CMailWriteFrame;

class CMailWriteView : public CBaseView
{
    Q_OBJECT
public:
    explicit CMailWriteView(CBaseDocument* doc, QWidget* parent = nullptr);
    ~CMailWriteView() override;

    // Fills header, attachments and body from the stored message (when there is one) and puts the
    // focus where the document says.
    void OnInitialUpdate() override;
    CMailBodyRichEditCtrl* GetBody() const { return m_body; }

    // The stored message was stored anew: the old one is let go.
    void OnMessageMoved(FolderID oldFolder, MessageID oldMessage, FolderID folder, MessageID message);
    // Lets go of the stored message in the engine, if this view opened it.
    void CloseStoredMessage();

    // Spelling: the dialog over the body; false when the user cancelled. With reportClean a check
    // that found nothing says so.
    bool RunSpellCheck(bool reportClean);
    // The spelling source: the body is the one text to check.
    void BeginSpellCheck();
    CMailBodyRichEditCtrl* GetNextSpellCheckControl();
    void EndSpellCheck();

    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    CMailWriteFrame* Frame() const;
    void CollapseBodySelection();
    // Drops on the body: files become attachments, dragged messages are taken and ignored.
    bool HandleDrag(QEvent* e);

    CMailBodyRichEditCtrl* m_body;
    bool m_handedOut = false;
    FolderID m_openFolder = INVALID_FOLDER_ID;
    MessageID m_openMessage = INVALID_MESSAGE_ID;
};
