/*
 * Opens documents of one kind through two factories, lists them, and passes application-wide
 * questions and notices on to them. Opening has a fixed order: make the document, list it, load
 * it, make its frame, show it; a failed step ends in null. Questions stop at the first refusal,
 * while notices go on to the end. Both walk a copy of the list and skip documents that have left
 * it. The list holds plain pointers: a document deletes itself on closing, and its destructor
 * calls RemoveDocument.
 */
#include "suite/CBaseMultiDocTemplate.h"

#include "suite/CBaseDocument.h"
#include "suite/CBaseMDIChildWnd.h"
#include "suite/CStringTable.h"
#include "suite/CSuiteApp.h"

#include <QFile>
#include <QPointer>
#include <algorithm>
#include <atomic>

namespace {
// A negative value means measure the real memory; 1 forces the answer "low", and 0 or anything
// above 1 forces "not low".
std::atomic<int> g_lowForTesting{-1};

// MemAvailable of /proc/meminfo in bytes, or -1 when the system does not say.
long long availableMemory()
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("MemAvailable:")) {
            bool ok = false;
            // The label takes 13 characters. From "MemAvailable: 2048 kB" this leaves "2048 kB",
            // whose first part gives 2048 * 1024 = 2097152 bytes.
            const long long kb = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kb * 1024 : -1;
        }
    return -1;
}
} // namespace

CBaseMultiDocTemplate::CBaseMultiDocTemplate(std::uint32_t resourceId, DocFactory makeDoc,
                                             FrameFactory makeFrame, std::uint32_t menuId,
                                             const QString& templateName, bool multipleDocuments,
                                             const void* instance)
    : m_resourceId(resourceId), m_makeDoc(std::move(makeDoc)), m_makeFrame(std::move(makeFrame)),
      m_menuId(menuId), m_templateName(templateName), m_multiple(multipleDocuments), m_instance(instance)
{
}

CBaseMultiDocTemplate::~CBaseMultiDocTemplate()
{
    // Done while m_docs still exists, since each closing document takes itself off that list.
    CloseAllDocuments();
}

CBaseMultiDocTemplate* CBaseMultiDocTemplate::GetDocTemplate(std::uint32_t resourceId)
{
    CSuiteApp* app = CSuiteApp::Instance();
    if (!app)
        return nullptr;
    for (const auto& t : app->GetTemplates())
        if (t->GetResourceId() == resourceId)
            return t.get();
    return nullptr;
}

bool CBaseMultiDocTemplate::IsLowOnSystemResources()
{
    const int forced = g_lowForTesting.load();
    if (forced >= 0)
        return forced == 1;
    const long long available = availableMemory();
    // An unknown amount, -1, counts as enough memory.
    return available >= 0 && available < kLowMemoryBytes;
}

void CBaseMultiDocTemplate::SetLowOnSystemResourcesForTesting(int state)
{
    g_lowForTesting.store(state);
}

QString CBaseMultiDocTemplate::GetDocString(int index) const
{
    // The resource string holds fields separated by line breaks, counted from 0: in "A\nB\nC"
    // index 1 gives "B". An index out of range gives an empty string.
    const QStringList parts = CStringTable::Load(m_resourceId).split('\n');
    return index >= 0 && index < parts.size() ? parts[index] : QString();
}

CBaseDocument* CBaseMultiDocTemplate::OpenDocumentFile(const char* path, bool makeVisible)
{
    // A null path asks for a new, empty document instead of a file. The pointer is used only
    // during this call.
    return OpenDocument(
        [path](CBaseDocument* doc) { return path ? doc->OnOpenDocument(path) : doc->OnNewDocument(); },
        makeVisible);
}

CBaseDocument* CBaseMultiDocTemplate::OpenDocument(const std::function<bool(CBaseDocument*)>& load,
                                                   bool makeVisible)
{
    if (!IsTemplateEnabled() || !m_makeDoc || !m_makeFrame)
        return nullptr;
    // Loading or making the frame may delete the document; the QPointer then turns null and the
    // checks below notice it.
    QPointer<CBaseDocument> doc = m_makeDoc();
    if (!doc)
        return nullptr;
    // Set before loading, so that a document deleted after a failed load can take itself off this
    // template's list.
    doc->SetDocTemplate(this);
    AddDocument(doc);
    // The default title, field 1 of the resource string, comes before loading so that the load can
    // replace it.
    if (doc->GetTitle().isEmpty())
        doc->SetTitle(GetDocString(1));
    const bool ok = load(doc);
    if (!ok || !doc) {
        // If the document deleted itself during the load, this deletes null, which does nothing.
        delete doc.data();
        return nullptr;
    }
    CBaseMDIChildWnd* frame = m_makeFrame(doc);
    if (!frame || !doc) {
        if (doc)
            delete doc.data();
        return nullptr;
    }
    doc->AddFrame(frame);
    if (!frame->ShowInHost(makeVisible)) {
        // The frame is attached by now, so closing removes it together with the document.
        doc->OnCloseDocument();
        return nullptr;
    }
    return doc;
}

void CBaseMultiDocTemplate::AddDocument(CBaseDocument* doc)
{
    if (doc && std::find(m_docs.begin(), m_docs.end(), doc) == m_docs.end())
        m_docs.push_back(doc);
}

void CBaseMultiDocTemplate::RemoveDocument(CBaseDocument* doc)
{
    m_docs.erase(std::remove(m_docs.begin(), m_docs.end(), doc), m_docs.end());
}

void CBaseMultiDocTemplate::CloseAllDocuments()
{
    // Each document is asked once; one that declines (its user cancelled a question) is closed
    // without asking again, since its template is going and cannot keep it.
    const std::vector<CBaseDocument*> docs = m_docs;
    // Closing one document may close others, so each pointer is looked up in the live list before
    // it is used.
    for (CBaseDocument* d : docs)
        if (std::find(m_docs.begin(), m_docs.end(), d) != m_docs.end())
            d->OnCloseDocument();
    // The qualified call passes by any override that could decline. The base version deletes the
    // document, which shortens m_docs and so ends the loop.
    while (!m_docs.empty())
        m_docs.back()->CBaseDocument::OnCloseDocument();
}

template <typename F> bool CBaseMultiDocTemplate::AllDocs(F f)
{
    // A copy: answering may close a document.
    const std::vector<CBaseDocument*> docs = m_docs;
    for (CBaseDocument* d : docs) {
        QPointer<CBaseDocument> guard(d);
        // An earlier answer may have closed this document; only its address is compared here, and
        // the pointer is not followed.
        if (std::find(m_docs.begin(), m_docs.end(), d) == m_docs.end())
            continue;
        if (!f(d))
            return false;
    }
    // With no documents open the answer is true.
    return true;
}

template <typename F> void CBaseMultiDocTemplate::EachDoc(F f)
{
    // The constant true keeps the walk from ending early.
    AllDocs([&](CBaseDocument* d) {
        f(d);
        return true;
    });
}

bool CBaseMultiDocTemplate::CanExitApplication()
{
    // Documents after the first one that refuses are not asked.
    return AllDocs([](CBaseDocument* d) { return d->CanExitApplication(); });
}
bool CBaseMultiDocTemplate::CanChangeProfile()
{
    return AllDocs([](CBaseDocument* d) { return d->CanChangeProfile(); });
}
void CBaseMultiDocTemplate::LeaveAgreed()
{
    EachDoc([](CBaseDocument* d) { d->LeaveAgreed(); });
}
void CBaseMultiDocTemplate::LeaveRefused()
{
    // Goes to the whole list, including documents that a question cut short by a refusal did not
    // reach.
    EachDoc([](CBaseDocument* d) { d->LeaveRefused(); });
}
bool CBaseMultiDocTemplate::CanDisconnectFromNetwork()
{
    return AllDocs([](CBaseDocument* d) { return d->CanDisconnectFromNetwork(); });
}
bool CBaseMultiDocTemplate::StopCurrentNetActivity()
{
    return AllDocs([](CBaseDocument* d) { return d->StopCurrentNetActivity(); });
}
void CBaseMultiDocTemplate::LoadNewProfile(const char* p)
{
    // The same pointer is handed to each document in turn, so the text must stay valid until the
    // last one returns.
    EachDoc([p](CBaseDocument* d) { d->LoadNewProfile(p); });
}
void CBaseMultiDocTemplate::LoadNewSettings()
{
    EachDoc([](CBaseDocument* d) { d->LoadNewSettings(); });
}
void CBaseMultiDocTemplate::ConnectionEstablished()
{
    EachDoc([](CBaseDocument* d) { d->ConnectionEstablished(); });
}
void CBaseMultiDocTemplate::ConnectionTerminated()
{
    EachDoc([](CBaseDocument* d) { d->ConnectionTerminated(); });
}
void CBaseMultiDocTemplate::ConnectionVerified()
{
    EachDoc([](CBaseDocument* d) { d->ConnectionVerified(); });
}
void CBaseMultiDocTemplate::PrepareToWorkOffline()
{
    EachDoc([](CBaseDocument* d) { d->PrepareToWorkOffline(); });
}
void CBaseMultiDocTemplate::SettingChange()
{
    EachDoc([](CBaseDocument* d) { d->SettingChange(); });
}
void CBaseMultiDocTemplate::PaletteChanged()
{
    EachDoc([](CBaseDocument* d) { d->PaletteChanged(); });
}
