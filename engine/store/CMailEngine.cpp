/*
 * Opens one mail profile at a time and hands out the objects that work on it. OpenProfile builds
 * them in order of need, the store first, and passes raw pointers to the earlier ones into the
 * later ones; Teardown undoes this on close and after a failed open. The stored result is the
 * gate: the component getters answer null, and the store, list and rule operations false, unless
 * it is OPR_OPEN. The profile name and data folder are kept apart from that gate and outlive a
 * close.
 */
#include "maileng/CMailEngine.h"

#include "config/CMail.h"
#include "config/SuitePaths.h"
#include "engine/notify/NotificationQueue.h"
#include "engine/store/CMailStore.h"
#include "engine/store/CSearchIndexer.h"
#include "engine/store/DiskFull.h"
#include "maileng/CFilterRules.h"
#include "maileng/CMailCommunicator.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageMgr.h"
#include "maileng/CPersonList.h"

struct CMailEngine::Impl
{
    EOpenProfileResult result = OPR_FAILED;
    std::string profile;
    std::string dataDir;
    // Built anew on every open; destroyed in reverse order of use on close.
    std::unique_ptr<CMail> mail;
    std::unique_ptr<CMailStore> store;
    std::unique_ptr<CMailFolderTree> folders;
    std::unique_ptr<CMessageMgr> messages;
    std::unique_ptr<CPersonList> addressBook;
    std::unique_ptr<CPersonList> blocked;
    std::unique_ptr<CFilterRules> filters;
    std::unique_ptr<CMailCommunicator> communicator;
    std::unique_ptr<CSearchIndexer> indexer;

    // Also runs after an open that failed halfway, so any of the pointers may still be null. The
    // store goes after everything that holds a pointer or reference to it.
    void Teardown()
    {
        indexer.reset();
        // The communicator was given pointers to the other components, so it is closed while they
        // all still exist and freed only after the message manager has shut down.
        if (communicator)
            communicator->Close();
        if (messages)
            messages->Shutdown();
        communicator.reset();
        messages.reset();
        folders.reset();
        if (filters)
            filters->Close();
        filters.reset();
        if (blocked)
            blocked->Close();
        blocked.reset();
        if (addressBook)
            addressBook->Close();
        addressBook.reset();
        if (store)
            store->Close();
        store.reset();
        mail.reset();
    }

    bool IsOpen() const { return result == OPR_OPEN; }
};

CMailEngine::CMailEngine() : d(std::make_unique<Impl>()) {}

CMailEngine::~CMailEngine()
{
    CloseProfile();
}

EOpenProfileResult CMailEngine::OpenProfile(const std::string& profileName)
{
    // Closing first means that a failed open leaves no profile open, not even the earlier one.
    CloseProfile();
    d->profile = profileName;
    if (profileName.empty() || !SuitePaths::IsValidProfileName(profileName))
        return d->result = OPR_NO_USER;
    d->dataDir = SuitePaths::ProfileDataDir(profileName);
    if (d->dataDir.empty())
        return d->result = OPR_NO_USER;

    d->store = std::make_unique<CMailStore>();
    switch (d->store->Open(d->dataDir)) {
    case CMailStore::EOpenResult::Opened:
    // A store opened read-only still makes an open profile: the remaining components are built on
    // it in the same way.
    case CMailStore::EOpenResult::OpenedReadOnly:
        break;
    case CMailStore::EOpenResult::CreateFailed:
        d->Teardown();
        return d->result = OPR_CREATE_FOLDERS_FAILED;
    case CMailStore::EOpenResult::OpenFailed:
        d->Teardown();
        return d->result = OPR_OPEN_FOLDERS_FAILED;
    }

    // Shared exit for failures once the store is open: it frees whatever was built so far, then
    // records the result, so the getters give out nothing from a half-built profile.
    auto fail = [&] {
        d->Teardown();
        return d->result = OPR_COMPONENT_FAILED;
    };
    d->mail = std::make_unique<CMail>();
    if (!d->mail->Load(profileName))
        return fail();
    // Each list in its own database, so each compacts on its own.
    d->addressBook = std::make_unique<CPersonList>(PLK_ADDRESS_BOOK);
    if (!d->addressBook->Open(d->dataDir + "/people.db"))
        return fail();
    d->blocked = std::make_unique<CPersonList>(PLK_BLOCKED_SENDERS);
    if (!d->blocked->Open(d->dataDir + "/blocked.db"))
        return fail();
    d->filters = std::make_unique<CFilterRules>();
    // The callback below keeps this raw pointer, which holds because Teardown frees the filters
    // before the store.
    CMailStore* store = d->store.get();
    d->filters->SetFolderExists([store](FolderID id) { return store->Folder(id) != nullptr; });
    d->filters->SetAddressBook(d->addressBook.get());
    d->filters->SetJunkFolderID(store->Special(FK_JUNK));
    if (!d->filters->Open(d->dataDir + "/filters.db"))
        return fail();

    d->folders = std::make_unique<CMailFolderTree>(*store);
    d->folders->SetFilterRules(d->filters.get());
    d->messages = std::make_unique<CMessageMgr>(*store);
    d->messages->SetProfile(d->mail.get());
    d->messages->SetBlockedSenders(d->blocked.get());
    d->messages->SetFilterRules(d->filters.get());
    // The barrier captures a raw pointer to the message manager, so it must not be called once
    // Teardown has freed that object.
    d->folders->SetOrderBarrier([messages = d->messages.get()] { messages->OrderAfterQueued(); });

    d->communicator = std::make_unique<CMailCommunicator>();
    CEngineContext ctx;
    ctx.profileName = profileName;
    ctx.dataDir = d->dataDir;
    ctx.mail = d->mail.get();
    ctx.store = store;
    ctx.folders = d->folders.get();
    ctx.messages = d->messages.get();
    ctx.addressBook = d->addressBook.get();
    ctx.blockedSenders = d->blocked.get();
    ctx.filters = d->filters.get();
    ctx.communicator = d->communicator.get();
    if (!d->communicator->Open(ctx, store))
        return fail();
    d->indexer = std::make_unique<CSearchIndexer>(*store);
    return d->result = OPR_OPEN;
}

EOpenProfileResult CMailEngine::ProfileIsOpen() const
{
    // This is the outcome of the last open, not a plain yes or no; before the first open and after
    // a close it is OPR_FAILED.
    return d->result;
}

void CMailEngine::CloseProfile()
{
    d->Teardown();
    d->result = OPR_FAILED;
}

bool CMailEngine::ReloadProfile()
{
    if (!d->IsOpen())
        return false;
    // Loading into a separate object leaves the current settings untouched when the load fails. On
    // success they are assigned into the existing CMail, because the message manager and the
    // communicator were given its address; replacing the object would leave them with a dangling
    // pointer.
    CMail fresh;
    if (!fresh.Load(d->profile))
        return false;
    *d->mail = fresh;
    // The communicator's copy decides whether Check can run: it must not wait for the next run.
    d->communicator->ReloadConfig();
    return true;
}

const std::string& CMailEngine::GetProfileName() const
{
    // Set before the name is checked, so after a failed open this is the name that was refused.
    return d->profile;
}

CMail* CMailEngine::GetProfile()
{
    return d->IsOpen() ? d->mail.get() : nullptr;
}
CMailFolderTree* CMailEngine::GetMailFolderTree()
{
    return d->IsOpen() ? d->folders.get() : nullptr;
}
CMessageMgr* CMailEngine::GetMessageMgr()
{
    return d->IsOpen() ? d->messages.get() : nullptr;
}
CMailCommunicator* CMailEngine::GetMailCommunicator()
{
    return d->IsOpen() ? d->communicator.get() : nullptr;
}
CPersonList* CMailEngine::GetAddressBook()
{
    return d->IsOpen() ? d->addressBook.get() : nullptr;
}
CPersonList* CMailEngine::GetBlockedSenderList()
{
    return d->IsOpen() ? d->blocked.get() : nullptr;
}
CFilterRules* CMailEngine::GetFilterRules()
{
    return d->IsOpen() ? d->filters.get() : nullptr;
}

void CMailEngine::SetWmConsumer(CEngineWnd* consumer, std::uint32_t msg)
{
    // The queue is one for the process, so the consumer and the burst rate can be set with no
    // profile open and are not reset by closing one.
    CNotificationQueue::Instance().SetConsumer(consumer, msg);
}

void CMailEngine::SetProducerBurstRate(int rate)
{
    CNotificationQueue::Instance().SetBurstRate(rate);
}

void CMailEngine::ConsumeMessages()
{
    CNotificationQueue::Instance().ConsumeMessages();
}

bool CMailEngine::CompactMailFolders()
{
    return d->IsOpen() && d->store->Compact();
}

bool CMailEngine::CompactAddressBook()
{
    return d->IsOpen() && d->addressBook->Compact();
}

bool CMailEngine::CompactBlockedSenders()
{
    return d->IsOpen() && d->blocked->Compact();
}

bool CMailEngine::ProfileDiskIsFull() const
{
    // Needs only the data folder, not an open profile, so it can also be asked after an open has
    // failed.
    return !d->dataDir.empty() && diskfull::FolderIsFull(d->dataDir);
}

bool CMailEngine::VerifyMailStore(TStoreVerification& out)
{
    return d->IsOpen() && d->store->Verify(out);
}

bool CMailEngine::CanCompactFolders() const
{
    return d->IsOpen() && !d->communicator->IsCommunicating();
}

bool CMailEngine::OpenFilterRules(CFilterRules*& rules)
{
    rules = nullptr;
    if (!d->IsOpen())
        return false;
    // The engine keeps no pointer to this copy, so the caller has to delete it. Edits to it reach
    // the live rules only through SaveFilterRules.
    rules = new CFilterRules(*d->filters);
    return true;
}

bool CMailEngine::SaveFilterRules(const CFilterRules* rules)
{
    return d->IsOpen() && rules && d->filters->SaveRules(*rules);
}

std::string CMailEngine::GetUserDictionaryPath() const
{
    if (d->dataDir.empty())
        return {};
    return d->dataDir + "/userdict.dic";
}
