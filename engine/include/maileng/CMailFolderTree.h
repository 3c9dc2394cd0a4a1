#pragma once
// The mail folders of the open profile: a tree under one root, with the six special folders
// (Inbox, Outbox, Trash, Drafts, Sent, Junk) made when the store is first created.
//
// Threads: every method may be called from any thread. Changes are one SQLite transaction each;
// notifications go out through the engine's queue only after the transaction committed, to every
// window registered with RegisterNotificationWnd:
//   WM_ME_FOLDER_ADDED    lParam const TFolderInfo* (valid during delivery)
//   WM_ME_FOLDER_DELETED  lParam folder id (the folder and its whole subtree are gone)
//   WM_ME_FOLDER_RENAMED  lParam const TFolderInfo*
//   WM_ME_UNREAD_COUNT_CHANGED  wParam the new unread count, lParam folder id
// A moved folder is reported as WM_ME_FOLDER_DELETED of it, then WM_ME_FOLDER_ADDED of it and of
// each folder below it (parents first), then WM_ME_UNREAD_COUNT_CHANGED for those with unread mail.
//
// Failure results: every operation that names an unknown folder id fails (false, INVALID_FOLDER_ID,
// 0 or nullptr as its type says) and changes nothing. A failed change leaves the store and every
// listener's view exactly as before (the transaction is rolled back; nothing is notified).

#include "maileng/CEngineWnd.h"
#include "maileng/Types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CMailStore;
class CFilterRules;

class CMailFolderTree
{
public:
    explicit CMailFolderTree(CMailStore& store);
    ~CMailFolderTree();
    CMailFolderTree(const CMailFolderTree&) = delete;
    CMailFolderTree& operator=(const CMailFolderTree&) = delete;

    // The engine tells the tree about the filter rules so that deleting a folder marks the rules
    // that moved or copied into it (state 2). May be null.
    void SetFilterRules(CFilterRules* rules) { m_filters = rules; }
    // Run before each change of a folder, so it lands after the message operations queued before
    // it (CMessageMgr::OrderAfterQueued): a folder moved into the Trash after emptying it was asked
    // for survives the emptying.
    void SetOrderBarrier(std::function<void()> barrier) { m_orderBarrier = std::move(barrier); }

    // The root and the special folders; INVALID_FOLDER_ID only when the store is not open.
    FolderID GetRootFolderID() const;
    FolderID GetInboxFolderID() const;
    FolderID GetOutboxFolderID() const;
    FolderID GetTrashFolderID() const;
    FolderID GetDraftsFolderID() const;
    FolderID GetSentFolderID() const;
    FolderID GetJunkFolderID() const;
    // The folder of a kind 0..6 (FK_*), INVALID_FOLDER_ID for any other kind.
    FolderID GetSpecialFolderID(std::uint32_t kind) const;

    // The pointer stays the engine's and stays valid until the profile closes; it is a snapshot:
    // a later rename is not reflected in it (call again). False for an unknown id (info untouched).
    [[nodiscard]] bool GetFolderInfo(FolderID id, const TFolderInfo*& info) const;
    [[nodiscard]] bool GetFolderInfo(FolderID id,
                                     TFolderInfo*& info) const; // the same snapshot; do not change it
    // A copy; false for an unknown id.
    [[nodiscard]] bool GetFolderInfo(FolderID id, TFolderInfo& info) const;
    // INVALID_FOLDER_ID for the root and for an unknown id.
    FolderID GetParentFolderID(FolderID id) const;
    // Direct children in display order (special folders by kind, then ordinary ones by name in
    // byte order). Empty for an unknown id.
    std::vector<TFolderInfo> GetChildFolders(FolderID id) const;
    // Looks a folder up by its path of names from the root's children ("Inbox/Work"); the names
    // are compared exactly. INVALID_FOLDER_ID when there is no such folder.
    FolderID FindFolderByPath(const std::string& path) const;
    // True when a is b or lies below b.
    [[nodiscard]] bool IsFolderInside(FolderID a, FolderID b) const;

    // Counts of the folder's own messages (not of its subfolders). False for an unknown id (the
    // outputs are then 0).
    [[nodiscard]] bool GetMessageCounts(FolderID id, std::uint32_t& total, std::uint32_t& unread) const;
    // 0 for an unknown id.
    std::uint32_t GetUnreadMessageCount(FolderID id) const;

    // Depth-first enumeration to wnd, all notifications queued before this returns:
    // WM_ME_FOLDER_ENUMERATED (lParam const TFolderInfo*, valid during delivery) per folder, the
    // root first; WM_ME_FOLDER_ENUM_DOWN before a folder's children and WM_ME_FOLDER_ENUM_UP after
    // them (only for folders that have children); WM_ME_FOLDER_ENUM_DONE at the end. Siblings come
    // in display order. False (nothing queued) for a null window or a closed store. The answers of
    // the window's handlers are not looked at.
    [[nodiscard]] bool EnumerateMailFolders(CEngineWnd* wnd) const;

    // Folder-tree listeners. False for null, or already registered / not registered.
    // Unregistering also drops what was queued for the window and not yet delivered.
    bool RegisterNotificationWnd(CEngineWnd* wnd);
    bool UnregisterNotificationWnd(CEngineWnd* wnd);

    // Names. A valid name is valid UTF-8 of at most kMaxFolderNameBytes bytes with no "\" and no
    // "/" (the store addresses folders by paths of names, see FindFolderByPath) and no control
    // characters (below U+0020, U+007F). Emptiness and blanks are not judged here (the name
    // dialog trims and treats an empty name as cancelled); CreateNewFolder and RenameFolder trim
    // blanks at both ends and refuse a name that is then empty.
    static constexpr std::size_t kMaxFolderNameBytes = 255;
    [[nodiscard]] static bool IsValidFolderName(const std::string& name);
    // A direct child of parent has exactly this name (byte comparison, after trimming blanks).
    [[nodiscard]] bool ChildExistsWithSameName(FolderID parent, const std::string& name) const;

    // The rules for changing folders:
    // - CanCreateNewChildFolder: the folder exists and is not the Outbox (whose messages are all
    //   waiting to be sent).
    // - CanRenameFolder, CanMoveFolder, CanDeleteFolder: ordinary folders only (kind FK_ORDINARY);
    //   the root and the special folders keep their names and places.
    // - CanMoveFolderTo(folder, target): CanMoveFolder(folder), CanCreateNewChildFolder(target),
    //   target is not the folder's current parent, not the folder itself and not below it, and
    //   has no child with the folder's name.
    [[nodiscard]] bool CanCreateNewChildFolder(FolderID id) const;
    [[nodiscard]] bool CanRenameFolder(FolderID id) const;
    [[nodiscard]] bool CanMoveFolder(FolderID id) const;
    [[nodiscard]] bool CanMoveFolderTo(FolderID id, FolderID target) const;
    [[nodiscard]] bool CanDeleteFolder(FolderID id) const;
    // True when deleting the folder destroys its messages: the folder lies inside the Trash.
    [[nodiscard]] bool DeletingFolderWillBePermanent(FolderID id) const;

    // Creates an ordinary folder. Fails when CanCreateNewChildFolder(parent) is false, the name is
    // not valid or empty after trimming, a child of parent already has the name, or SQLite fails.
    // On success info (when given) points to the new record (engine-owned, as GetFolderInfo).
    [[nodiscard]] bool CreateNewFolder(FolderID parent, const std::string& name,
                                       const TFolderInfo** info = nullptr);
    // Fails when CanRenameFolder is false, the name is invalid or empty after trimming, or a
    // sibling has it (also the folder's own unchanged name).
    [[nodiscard]] bool RenameFolder(FolderID id, const std::string& name);
    // Fails when CanMoveFolderTo(id, target) is false.
    [[nodiscard]] bool MoveFolder(FolderID id, FolderID target);
    // Deletes the folder and everything below it. Outside the Trash every message in them is
    // moved into the Trash first (kept whole, with its id; each move is notified to the folder
    // listeners as removed then added); inside the Trash the messages are destroyed. One
    // transaction: on failure nothing moved and nothing was deleted.
    [[nodiscard]] bool DeleteFolder(FolderID id);

private:
    void AwaitQueued() const
    {
        if (m_orderBarrier)
            m_orderBarrier();
    }

    CMailStore& m_store;
    std::function<void()> m_orderBarrier;
    CFilterRules* m_filters = nullptr;
};
