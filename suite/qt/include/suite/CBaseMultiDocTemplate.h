#pragma once
// A document template: makes documents of one kind with their frames, keeps the open ones, and
// forwards the host's notifications to them.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class CBaseDocument;
class CBaseMDIChildWnd;

class CBaseMultiDocTemplate
{
public:
    using DocFactory = std::function<CBaseDocument*()>;
    // The frame creates its own views (and may fail: null).
    using FrameFactory = std::function<CBaseMDIChildWnd*(CBaseDocument*)>;

    CBaseMultiDocTemplate(std::uint32_t resourceId, DocFactory makeDoc, FrameFactory makeFrame,
                          std::uint32_t menuId, const QString& templateName, bool multipleDocuments,
                          const void* instance = nullptr);
    virtual ~CBaseMultiDocTemplate(); // closes the open documents
    CBaseMultiDocTemplate(const CBaseMultiDocTemplate&) = delete;
    CBaseMultiDocTemplate& operator=(const CBaseMultiDocTemplate&) = delete;

    // The template with this resource id in the host application's list, or null.
    static CBaseMultiDocTemplate* GetDocTemplate(std::uint32_t resourceId);

    std::uint32_t GetResourceId() const { return m_resourceId; }
    std::uint32_t GetMenuId() const { return m_menuId; }
    const QString& GetTemplateName() const { return m_templateName; }
    bool AllowsMultipleDocuments() const { return m_multiple; }
    const void* GetInstance() const { return m_instance; }
    // Part `index` of the document string (the string table entry of the resource id, '\n'-separated).
    QString GetDocString(int index) const;

    virtual bool IsTemplateEnabled() const { return true; }

    // True when the system is so short of memory that opening another window is likely to fail
    // (less than kLowMemoryBytes available). Tests force the answer: 1 low, 0 not low, -1 ask the
    // system again.
    static bool IsLowOnSystemResources();
    static void SetLowOnSystemResourcesForTesting(int state);
    static constexpr long long kLowMemoryBytes = 32ll * 1024 * 1024;

    // Makes a document and its frame and shows the frame in the host's MDI area. Null when the
    // template cannot make one (no frame factory, a factory failed, OnNewDocument refused).
    virtual CBaseDocument* OpenDocumentFile(const char* path, bool makeVisible = true);
    // The same with the document filled by load (false: no window) between making it and making
    // its frame. Every road to a new window of the template comes here, and none opens one while
    // IsTemplateEnabled() is false.
    CBaseDocument* OpenDocument(const std::function<bool(CBaseDocument*)>& load, bool makeVisible = true);

    const std::vector<CBaseDocument*>& GetDocuments() const { return m_docs; }
    void AddDocument(CBaseDocument* doc);
    void RemoveDocument(CBaseDocument* doc);
    void CloseAllDocuments();

    // Forwarded to every open document; the Can... ones stop at the first refusal.
    virtual bool CanExitApplication();
    virtual bool CanChangeProfile();
    // The second step of exit and profile change (CBaseDocument::LeaveAgreed, LeaveRefused).
    virtual void LeaveAgreed();
    virtual void LeaveRefused();
    virtual bool CanDisconnectFromNetwork();
    virtual bool StopCurrentNetActivity();
    virtual void LoadNewProfile(const char* profile);
    virtual void LoadNewSettings();
    virtual void ConnectionEstablished();
    virtual void ConnectionTerminated();
    virtual void ConnectionVerified();
    virtual void PrepareToWorkOffline();
    virtual void SettingChange();
    virtual void PaletteChanged();

private:
    template <typename F> bool AllDocs(F f);
    template <typename F> void EachDoc(F f);

    std::uint32_t m_resourceId;
    DocFactory m_makeDoc;
    FrameFactory m_makeFrame;
    std::uint32_t m_menuId;
    QString m_templateName;
    bool m_multiple;
    const void* m_instance;
    std::vector<CBaseDocument*> m_docs;
};
