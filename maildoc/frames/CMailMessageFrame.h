#pragma once
// The frame of a message window, read or write: the header at the top, the attachment strip at
// the bottom (shown only while there are attachments), the view in between, and the printer of
// the window's message. It knows which (folder, message) it shows; the frame manager finds open
// windows by that pair. User-interface thread.

#include "maildoc/display/CMessagePrinter.h"
#include "maildoc/frames/MessageFrameEdit.h"
#include "maileng/Types.h"
#include "suite/CBaseDocument.h"
#include "suite/CBaseMDIChildWnd.h"

#include <QPointer>
#include <QRect>
#include <cstdint>

class CAttachCtrl;
class CBaseDocument;
class CMailHeader;
class CToolBarOptions;

class CMailMessageFrame : public CBaseMDIChildWnd
{
    Q_OBJECT
public:
    static constexpr int kHeaderId = 7010;
    static constexpr int kAttachmentStripId = 7009;
    static constexpr int kViewId = 59648;
    static constexpr std::uint32_t ID_VIEW_MDI_CLIENT_TOOLBAR = 51001;
    // The file and edit commands both kinds of message window carry.
    static constexpr std::uint32_t ID_FILE_SAVE_AS = 57604;
    static constexpr std::uint32_t ID_FILE_PRINT = 57607;
    static constexpr std::uint32_t ID_EDIT_COPY = MessageFrameEdit::ID_EDIT_COPY;
    static constexpr std::uint32_t ID_EDIT_CUT = MessageFrameEdit::ID_EDIT_CUT;
    static constexpr std::uint32_t ID_EDIT_PASTE = MessageFrameEdit::ID_EDIT_PASTE;
    static constexpr std::uint32_t ID_EDIT_SELECT_ALL = MessageFrameEdit::ID_EDIT_SELECT_ALL;

    explicit CMailMessageFrame(CBaseDocument* doc, QWidget* parent = nullptr);
    ~CMailMessageFrame() override;

    // Builds the window: header object, toolbar and status bar, then header, strip and view.
    // False when a part cannot be made (the caller deletes the frame).
    bool Create();
    // After the frame is shown: the view fills itself from the document.
    virtual void OnInitialUpdate();

    FolderID GetFolderID() const { return m_folder; }
    MessageID GetMessageID() const { return m_message; }

    // Closes the window; false when it refuses (a write window whose user cancelled).
    virtual bool CloseMessageWindow();
    // Brings the window to the front, restoring it when minimized.
    void ActivateMessageFrame();

    void ShowAttachmentControl(bool show);
    bool AttachmentsShown() const { return m_attachmentsShown; }

    CMailHeader* GetHeader() const { return m_header; }
    CAttachCtrl* GetAttachCtrl() const { return m_attach; }
    QWidget* GetView() const { return m_view; }
    QWidget* GetClientArea() const { return m_client; }
    CMessagePrinter& GetPrinter() { return m_printer; }

    // Places header, strip and view in the client rectangle r.
    virtual void LayoutClient(const QRect& r);
    // A new message window opens large enough to read a message without resizing it first.
    QSize sizeHint() const override { return QSize(720, 560); }

protected:
    // The header object; the write frame makes its own kind.
    virtual CMailHeader* CreateHeader();
    virtual bool CreateToolBar() { return true; }
    // Header, strip and view as children of the client area.
    virtual bool OnCreateClient();
    // The view between header and strip; null for none.
    virtual QWidget* CreateView(QWidget* /*parent*/) { return nullptr; }
    // Runs once as the window goes (its close accepted, or its destruction).
    virtual void OnDestroy();
    bool IsDestroyed() const { return m_destroyed; }
    void SetMessage(FolderID folder, MessageID message);

    // The window's toolbar, fixed in place, titled by the string titleId names, with the buttons
    // and options of its kind. False when the frame cannot make one.
    bool CreateMessageToolBar(std::uint32_t titleId, CToolBarOptions& options);
    // The commands every message window answers alike, for whatever its own switch leaves: the
    // Edit entries (through CanEdit and Edit), the host's toolbar toggle, the toolbar's options.
    bool IsSharedCommandEnabled(std::uint32_t id, const CToolBarOptions& options) const;
    bool OnSharedCommand(std::uint32_t id, CToolBarOptions& options);
    // The Edit entries go to the part with the focus; the kind of window says what its body is.
    virtual bool CanEdit(std::uint32_t /*id*/) const { return false; }
    virtual void Edit(std::uint32_t /*id*/) {}
    // The routing behind CanEdit and Edit: the body when it has the focus, else the strip, else
    // the header.
    template <typename Body> bool CanEditFocused(const Body* body, bool bodyFocused, std::uint32_t id) const
    {
        return MessageFrameEdit::CanRoute(body, bodyFocused, GetAttachCtrl(), AttachCtrlHasFocus(),
                                          GetHeader(), id);
    }
    template <typename Body> void EditFocused(Body* body, bool bodyFocused, std::uint32_t id)
    {
        MessageFrameEdit::Route(body, bodyFocused, GetAttachCtrl(), AttachCtrlHasFocus(), GetHeader(), id);
    }

    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool AttachCtrlHasFocus() const;
    void Relayout();

    bool m_created = false;
    bool m_destroyed = false;
    QWidget* m_view = nullptr;
    FolderID m_folder = INVALID_FOLDER_ID;
    MessageID m_message = INVALID_MESSAGE_ID;
    CMailHeader* m_header = nullptr;
    int m_headerHeight = 0;
    QWidget* m_client = nullptr;
    CAttachCtrl* m_attach = nullptr;
    int m_attachHeight = 0;
    bool m_attachmentsShown = false;
    CMessagePrinter m_printer;
};
