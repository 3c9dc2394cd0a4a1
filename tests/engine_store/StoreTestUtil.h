#pragma once
// Shared pieces of the store's tests: a store in a private temp folder, a window that records
// what it is delivered, and small messages.

#include "engine/notify/NotificationQueue.h"
#include "engine/store/CMailStore.h"
#include "maileng/CEngineWnd.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageMgr.h"
#include "maileng/Notifications.h"
#include "maileng/Types.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct TDelivered
{
    std::uint32_t msg = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    FolderID folder = INVALID_FOLDER_ID;    // from a change record or a folder record
    MessageID message = INVALID_MESSAGE_ID; // from a change record
    std::string name;                       // from a folder record
};

// Records every delivery, copying what a pointer parameter refers to (and deleting what the
// receiver owns), as the component's windows do.
class CRecorderWnd : public CEngineWnd
{
public:
    std::intptr_t OnEngineMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        TDelivered d{msg, wParam, lParam};
        switch (msg) {
        case WM_ME_MESSAGE_ADDED:
        case WM_ME_MESSAGE_REMOVED:
        case WM_ME_MESSAGE_STATE_CHANGED:
        case WM_ME_MESSAGE_UNREAD_CHANGED: {
            auto* r = reinterpret_cast<TChangeRecord*>(lParam);
            d.folder = r->folderId;
            d.message = r->messageId;
            delete r;
            break;
        }
        case WM_ME_FOLDER_ENUMERATED:
        case WM_ME_FOLDER_ADDED:
        case WM_ME_FOLDER_RENAMED: {
            const auto* f = reinterpret_cast<const TFolderInfo*>(lParam);
            d.folder = f->id;
            d.name = f->name;
            break;
        }
        case WM_ME_FOLDER_DELETED:
        case WM_ME_UNREAD_COUNT_CHANGED:
            d.folder = static_cast<FolderID>(lParam);
            break;
        case WM_ME_ATTACHMENT_ENUMERATED:
            attachments.emplace_back(reinterpret_cast<CAttachmentInfo*>(lParam));
            break;
        default:
            break;
        }
        log.push_back(d);
        return 0;
    }
    std::vector<std::uint32_t> Messages() const
    {
        std::vector<std::uint32_t> out;
        for (const auto& d : log)
            out.push_back(d.msg);
        return out;
    }
    std::vector<TDelivered> log;
    std::vector<std::unique_ptr<CAttachmentInfo>> attachments;
};

class CTestConsumer : public CEngineWnd
{
public:
    std::intptr_t OnEngineMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override { return 0; }
};

// Hands over everything queued (what the consumer window does on the UI thread).
inline void Drain()
{
    static CTestConsumer consumer;
    static const bool once = [] {
        CNotificationQueue::Instance().SetConsumer(&consumer, WM_MBX_CONSUME_ENGINE_MESSAGES);
        CNotificationQueue::Instance().SetBurstRate(0);
        return true;
    }();
    (void)once;
    for (int i = 0; i < 1000 && CNotificationQueue::Instance().PendingCount() > 0; ++i)
        CNotificationQueue::Instance().ConsumeMessages();
}

inline std::string MakeMail(const std::string& from, const std::string& to, const std::string& subject,
                            const std::string& body, const std::string& extraHeaders = {})
{
    return "From: " + from + "\r\nTo: " + to + "\r\nSubject: " + subject +
           "\r\nDate: Tue, 2 Jan 2024 08:30:00 +0000\r\nMessage-ID: <" +
           std::to_string(std::hash<std::string>{}(subject + body)) + "@test>\r\n" + extraHeaders +
           "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + body + "\r\n";
}

// A received message as a test hands it to the store.
struct TReceivedMail
{
    std::string uidl, raw;
    std::uint64_t listedSize = 0;
    bool uidlRepeated = false;
};

// Streams the mails into a receive pack in pieces, as a receive run does, and commits them as one
// batch.
inline bool AddReceivedMails(CMailStore& store, const std::string& account,
                             const std::vector<TReceivedMail>& mails, FolderID& folder,
                             std::vector<MessageID>& ids)
{
    std::string error;
    std::unique_ptr<ICommStore::IReceivePack> pack = store.NewReceivePack(error);
    if (!pack)
        return false;
    std::vector<ICommStore::ReceivedItem> items;
    for (const TReceivedMail& m : mails) {
        pack->Begin();
        for (std::size_t at = 0; at < m.raw.size(); at += 7000)
            if (!pack->Append(std::string_view(m.raw).substr(at, 7000)))
                return false;
        if (!pack->End())
            return false;
        items.push_back({m.uidl, m.listedSize, m.uidlRepeated});
    }
    return store.AddReceivedBatch(account, std::move(pack), items, folder, ids);
}

inline std::unordered_set<std::string> UidlsOf(const std::unordered_map<std::string, std::uint64_t>& known)
{
    std::unordered_set<std::string> out;
    for (const auto& [uidl, size] : known)
        out.insert(uidl);
    return out;
}

// A second connection that makes the store's next insert of one UIDL fail mid-transaction.
void RefuseUidl(const std::string& dbPath, const char* uidl)
{
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const std::string sql = std::string("CREATE TRIGGER refuse BEFORE INSERT ON uidls WHEN NEW.uidl = '") +
                            uidl + "' BEGIN SELECT RAISE(ABORT, 'refused'); END";
    QCOMPARE(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

struct TStoreFixture
{
    QTemporaryDir dir;
    CMailStore store;
    std::unique_ptr<CMailFolderTree> folders;
    std::unique_ptr<CMessageMgr> messages;

    bool Open()
    {
        if (!dir.isValid() || store.Open(dir.path().toStdString()) != CMailStore::EOpenResult::Opened)
            return false;
        folders = std::make_unique<CMailFolderTree>(store);
        messages = std::make_unique<CMessageMgr>(store);
        return true;
    }
    MessageID Add(FolderID folder, const std::string& raw, bool unread = true)
    {
        MessageID id = INVALID_MESSAGE_ID;
        if (!messages->AddRawMessageToFolder(raw, folder, id, NULL_MAIL_DATE, unread))
            return INVALID_MESSAGE_ID; // the caller's checks of the id fail then
        return id;
    }
    ~TStoreFixture()
    {
        messages.reset();
        folders.reset();
        Drain(); // nothing queued by one test leaks into the next
    }
};
