/*
 * Answers questions about the folder tree and checks folder edits before the store carries them
 * out. Folder data is not kept here: lookups go to the store each time. Creating, renaming, moving
 * and deleting follow one path: AwaitQueued, then the matching rule checks, then the store call,
 * with false returned at the first refusal. Enumeration instead posts the whole tree to a window
 * as a series of notifications.
 */
#include "maileng/CMailFolderTree.h"

#include "engine/notify/NotificationQueue.h"
#include "engine/store/CMailStore.h"
#include "maileng/CFilterRules.h"
#include "maileng/Notifications.h"

#include <memory>

namespace {
// Strips spaces and tabs at both ends and keeps those inside: for " a b ", b is 1 and e is 3, so
// three characters, "a b", remain. A blank string gives an empty one.
std::string Trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool IsValidUtf8(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            // A continuation byte without a lead (0x80 to 0xBF) ends up here, as do 0xF8 and
            // above.
            return false;
        }
        // i + n is the index of the sequence's last byte, so a string cut off inside a character
        // is refused before anything past its end is read.
        if (i + n >= s.size())
            return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: C3 A9 starts with cp = 3 and gives 3 * 64 +
            // 0x29 = 0xE9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not text.
        static const std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        // minimum is indexed by the number of continuation bytes. C0 AF decodes to 0x2F, below
        // minimum[1] = 0x80, so a slash cannot slip past the name check in a two-byte form.
        if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}
} // namespace

CMailFolderTree::CMailFolderTree(CMailStore& store) : m_store(store) {}

CMailFolderTree::~CMailFolderTree() = default;

FolderID CMailFolderTree::GetRootFolderID() const
{
    return m_store.Special(FK_ROOT);
}
FolderID CMailFolderTree::GetInboxFolderID() const
{
    return m_store.Special(FK_INBOX);
}
FolderID CMailFolderTree::GetOutboxFolderID() const
{
    return m_store.Special(FK_OUTBOX);
}
FolderID CMailFolderTree::GetTrashFolderID() const
{
    return m_store.Special(FK_TRASH);
}
FolderID CMailFolderTree::GetDraftsFolderID() const
{
    return m_store.Special(FK_DRAFTS);
}
FolderID CMailFolderTree::GetSentFolderID() const
{
    return m_store.Special(FK_SENT);
}
FolderID CMailFolderTree::GetJunkFolderID() const
{
    return m_store.Special(FK_JUNK);
}
FolderID CMailFolderTree::GetSpecialFolderID(std::uint32_t kind) const
{
    return m_store.Special(kind);
}

bool CMailFolderTree::GetFolderInfo(FolderID id, const TFolderInfo*& info) const
{
    const TFolderInfo* f = m_store.Folder(id);
    if (!f)
        return false;
    // This is the store's own pointer, not a copy, and info stays as it was when the folder is
    // unknown. The overload taking a TFolderInfo reference copies instead.
    info = f;
    return true;
}

bool CMailFolderTree::GetFolderInfo(FolderID id, TFolderInfo*& info) const
{
    const TFolderInfo* f = nullptr;
    if (!GetFolderInfo(id, f))
        return false;
    info = const_cast<TFolderInfo*>(f);
    return true;
}

bool CMailFolderTree::GetFolderInfo(FolderID id, TFolderInfo& info) const
{
    const TFolderInfo* f = m_store.Folder(id);
    if (!f)
        return false;
    info = *f;
    return true;
}

FolderID CMailFolderTree::GetParentFolderID(FolderID id) const
{
    const TFolderInfo* f = m_store.Folder(id);
    return f ? f->parentId : INVALID_FOLDER_ID;
}

std::vector<TFolderInfo> CMailFolderTree::GetChildFolders(FolderID id) const
{
    std::vector<TFolderInfo> out;
    for (const TFolderInfo* f : m_store.Children(id))
        out.push_back(*f);
    return out;
}

// Walks down from the root, whose own name is not part of the path: "Inbox/Work" looks for Inbox
// among the root's children, then for Work among Inbox's. Names must match exactly, including
// case.
FolderID CMailFolderTree::FindFolderByPath(const std::string& path) const
{
    FolderID at = GetRootFolderID();
    if (at == INVALID_FOLDER_ID || path.empty())
        return INVALID_FOLDER_ID;
    std::size_t start = 0;
    // start may equal the size after a trailing slash; the last name is then empty, so "Inbox/"
    // finds nothing unless a child has an empty name.
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string name =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        FolderID next = INVALID_FOLDER_ID;
        for (const TFolderInfo* f : m_store.Children(at))
            if (f->name == name) {
                next = f->id;
                break;
            }
        if (next == INVALID_FOLDER_ID)
            return INVALID_FOLDER_ID;
        at = next;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return at;
}

bool CMailFolderTree::IsFolderInside(FolderID a, FolderID b) const
{
    return m_store.IsInside(a, b);
}

bool CMailFolderTree::GetMessageCounts(FolderID id, std::uint32_t& total, std::uint32_t& unread) const
{
    return m_store.Counts(id, total, unread);
}

std::uint32_t CMailFolderTree::GetUnreadMessageCount(FolderID id) const
{
    std::uint32_t total = 0, unread = 0;
    // An unknown folder also gives 0; GetMessageCounts tells the two apart.
    return m_store.Counts(id, total, unread) ? unread : 0;
}

// A root with children A and B, where A holds A1, is posted as root, DOWN, A, DOWN, A1, UP, B, UP,
// DONE. A folder without children gets no DOWN and UP pair.
bool CMailFolderTree::EnumerateMailFolders(CEngineWnd* wnd) const
{
    const FolderID root = GetRootFolderID();
    if (!wnd || root == INVALID_FOLDER_ID)
        return false;
    auto& queue = CNotificationQueue::Instance();
    auto postFolder = [&](const TFolderInfo& f) {
        auto copy = std::make_shared<const TFolderInfo>(f);
        CNotificationQueue::Payload p;
        p.lParam = reinterpret_cast<std::intptr_t>(copy.get());
        // lParam is a bare address, so the payload has to own the copy for the pointer to stay
        // valid until the message is handled.
        p.keepAlive = copy;
        queue.Post(wnd, WM_ME_FOLDER_ENUMERATED, 0, std::move(p));
    };
    // Iterative, so a deep tree cannot exhaust the stack.
    struct Level
    {
        std::vector<TFolderInfo> folders;
        std::size_t next = 0;
    };
    const TFolderInfo* rootInfo = m_store.Folder(root);
    if (!rootInfo)
        return false;
    postFolder(*rootInfo);
    std::vector<Level> stack;
    auto descend = [&](FolderID id) {
        std::vector<TFolderInfo> kids = GetChildFolders(id);
        if (kids.empty())
            return;
        queue.Post(wnd, WM_ME_FOLDER_ENUM_DOWN);
        stack.push_back(Level{std::move(kids), 0});
    };
    descend(root);
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.folders.size()) {
            stack.pop_back();
            queue.Post(wnd, WM_ME_FOLDER_ENUM_UP);
            continue;
        }
        // next is advanced and the folder copied out before descend runs, because its push_back
        // may reallocate the stack and leave level dangling.
        const TFolderInfo f = level.folders[level.next++];
        postFolder(f);
        descend(f.id);
    }
    queue.Post(wnd, WM_ME_FOLDER_ENUM_DONE);
    return true;
}

bool CMailFolderTree::RegisterNotificationWnd(CEngineWnd* wnd)
{
    // The listeners belong to the store, which also posts folder changes made by other processes
    // to them.
    return m_store.FolderListeners().Add(wnd);
}

bool CMailFolderTree::UnregisterNotificationWnd(CEngineWnd* wnd)
{
    return m_store.FolderListeners().Remove(wnd);
}

// The limit is in bytes, not characters. Slashes are refused because FindFolderByPath splits on
// them. An empty or blank name passes, so callers test the trimmed name themselves.
bool CMailFolderTree::IsValidFolderName(const std::string& name)
{
    if (name.size() > kMaxFolderNameBytes || !IsValidUtf8(name))
        return false;
    // As a signed char, the bytes of non-ASCII characters would be negative and count as control
    // characters.
    for (unsigned char c : name)
        if (c == '\\' || c == '/' || c < 0x20 || c == 0x7F)
            return false;
    return true;
}

bool CMailFolderTree::ChildExistsWithSameName(FolderID parent, const std::string& name) const
{
    const std::string n = Trimmed(name);
    for (const TFolderInfo* f : m_store.Children(parent))
        if (f->name == n)
            return true;
    return false;
}

bool CMailFolderTree::CanCreateNewChildFolder(FolderID id) const
{
    const TFolderInfo* f = m_store.Folder(id);
    return f && f->kind != FK_OUTBOX;
}

bool CMailFolderTree::CanRenameFolder(FolderID id) const
{
    const TFolderInfo* f = m_store.Folder(id);
    // The store creates the special folders only when there is no root, so one that was deleted
    // would not come back on the next open.
    return f && f->kind == FK_ORDINARY;
}

bool CMailFolderTree::CanMoveFolder(FolderID id) const
{
    return CanRenameFolder(id);
}

bool CMailFolderTree::CanDeleteFolder(FolderID id) const
{
    return CanRenameFolder(id);
}

bool CMailFolderTree::CanMoveFolderTo(FolderID id, FolderID target) const
{
    if (!CanMoveFolder(id) || !CanCreateNewChildFolder(target))
        return false;
    const TFolderInfo* f = m_store.Folder(id);
    // Moving a folder below one of its own descendants would make a loop cut off from the root. A
    // move to the present parent is refused too.
    if (!f || f->parentId == target || m_store.IsInside(target, id))
        return false;
    return !ChildExistsWithSameName(target, f->name);
}

bool CMailFolderTree::DeletingFolderWillBePermanent(FolderID id) const
{
    const FolderID trash = GetTrashFolderID();
    return m_store.Folder(id) && trash != INVALID_FOLDER_ID && m_store.IsInside(id, trash);
}

bool CMailFolderTree::CreateNewFolder(FolderID parent, const std::string& name, const TFolderInfo** info)
{
    // Comes before the checks, so that work still queued cannot overturn their answers afterwards.
    AwaitQueued();
    const std::string n = Trimmed(name);
    // The name is checked untrimmed, so outer spaces count towards the length limit and a leading
    // tab is refused, though the trimmed form is what gets stored.
    if (!CanCreateNewChildFolder(parent) || !IsValidFolderName(name) || n.empty() ||
        ChildExistsWithSameName(parent, n))
        return false;
    FolderID id = INVALID_FOLDER_ID;
    if (!m_store.CreateFolder(parent, n, id))
        return false;
    if (info)
        *info = m_store.Folder(id);
    return true;
}

bool CMailFolderTree::RenameFolder(FolderID id, const std::string& name)
{
    AwaitQueued();
    const std::string n = Trimmed(name);
    // The folder is itself among its parent's children, so renaming it to its present name fails,
    // while a change of case alone passes.
    if (!CanRenameFolder(id) || !IsValidFolderName(name) || n.empty() ||
        ChildExistsWithSameName(GetParentFolderID(id), n))
        return false;
    return m_store.RenameFolder(id, n);
}

bool CMailFolderTree::MoveFolder(FolderID id, FolderID target)
{
    AwaitQueued();
    if (!CanMoveFolderTo(id, target))
        return false;
    return m_store.MoveFolder(id, target);
}

bool CMailFolderTree::DeleteFolder(FolderID id)
{
    AwaitQueued();
    if (!CanDeleteFolder(id))
        return false;
    if (!m_store.DeleteFolder(id))
        return false;
    // Has to follow the delete: the rules ask the store whether a folder exists, and before it
    // they would still find this one.
    if (m_filters)
        (void)m_filters->UpdateFolderStates(); // whether any rule changed is no concern of the delete
    return true;
}
