#pragma once
// The frame of a read window: opens its message in the engine, fills the header and the
// attachment strip, carries the toolbar and the Message menu, and runs the commands on the
// message (reply, reply to all, forward, save as text, delete, junk, print, add the sender to the
// address book, edit filters, view the source) and the edit commands of whichever part has the
// focus. User-interface thread.

#include "maildoc/frames/CMailMessageFrame.h"
#include "maildoc/frames/CMessageFrameMenus.h"
#include "maildoc/frames/CToolBarOptions.h"
#include "maileng/CEngineWnd.h"

#include <QString>
#include <cstdint>
#include <memory>

class CCmdUI;
class CMailReadDoc;
class CMailReadView;
class QMenu;
class QTimer;

class CMailReadFrame : public CMailMessageFrame, public CEngineWnd
{
    Q_OBJECT
public:
    static constexpr std::uint32_t ID_MESSAGE_REPLY = 6555;
    static constexpr std::uint32_t ID_MESSAGE_REPLY_ALL = 6556;
    static constexpr std::uint32_t ID_MESSAGE_FORWARD = 6557;
    static constexpr std::uint32_t ID_MESSAGE_DELETE = 6558;
    static constexpr std::uint32_t ID_MESSAGE_JUNK = 6559;
    static constexpr std::uint32_t ID_MESSAGE_ADD_SENDER = 6562;
    static constexpr std::uint32_t ID_MESSAGE_EDIT_FILTERS = 6563;
    static constexpr std::uint32_t ID_MESSAGE_VIEW_SOURCE = 6606;

    explicit CMailReadFrame(CMailReadDoc* doc, QWidget* parent = nullptr);
    ~CMailReadFrame() override;

    // The document template's frame factory: a built frame, or null.
    static CMailMessageFrame* Make(CBaseDocument* doc);

    bool OnCommand(std::uint32_t id) override;
    void OnUpdateCmdUI(CCmdUI& ui) override;
    bool IsCommandEnabled(std::uint32_t id);
    bool CloseMessageWindow() override;

    CMailReadDoc* GetReadDoc() const;
    CMailReadView* GetReadView() const;
    // The body file the engine wrote when the message was opened; empty when opening failed.
    const QString& GetBodyFile() const { return m_bodyFile; }
    QMenu* GetMessageMenu() const { return m_menus.Menu(); }
    CToolBarOptions& ToolBarOptions() { return m_toolBarOptions; }

    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;
    std::intptr_t OnEngineMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

    // The toolbar's context menu (what a right click over the toolbar shows).
    QMenu* createPopupMenu() override;

protected:
    bool CreateToolBar() override;
    bool OnCreateClient() override;
    QWidget* CreateView(QWidget* parent) override;
    void OnDestroy() override;

private:
    void CreateMenus();
    void UpdateActions();
    void Reply(bool all);
    void Forward();
    void SaveAs();
    void Delete();
    void Junk();
    void AddSender();
    void EditFilters();
    void ViewSource();
    // Closes the window once the current command has returned.
    void PostClose();
    // Edit commands: the body when it has the focus, else the attachment strip, else the header.
    bool CanEdit(std::uint32_t id) const override;
    void Edit(std::uint32_t id) override;

    QString m_bodyFile;
    CToolBarOptions m_toolBarOptions;
    CMessageFrameMenus m_menus;
    QTimer* m_actionTimer = nullptr;
};
