#pragma once
// A document of the suite: receives the host notifications its template forwards, knows its frames.

#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class CBaseMultiDocTemplate;
class CBaseMDIChildWnd;

class CBaseDocument : public QObject
{
    Q_OBJECT
public:
    CBaseDocument();
    ~CBaseDocument() override;

    CBaseMultiDocTemplate* GetDocTemplate() const { return m_template; }
    void SetDocTemplate(CBaseMultiDocTemplate* t) { m_template = t; }

    const QString& GetHelpFileName() const { return m_helpFile; }
    void SetHelpFileName(const QString& f) { m_helpFile = f; }
    QString GetTitle() const { return m_title; }
    void SetTitle(const QString& t);

    virtual bool IsModified() const { return m_modified; }
    virtual void SetModifiedFlag(bool modified = true) { m_modified = modified; }

    // Called once after construction by OpenDocumentFile; false aborts the open.
    virtual bool OnNewDocument() { return true; }
    virtual bool OnOpenDocument(const char* /*path*/) { return true; }
    // Closes every frame and destroys the document (deleteLater-free: the caller must not use it after).
    virtual void OnCloseDocument();

    // True while OnCloseDocument runs (frames going away must not delete the document again).
    bool IsClosing() const { return m_closing; }

    void AddFrame(CBaseMDIChildWnd* frame);
    void RemoveFrame(CBaseMDIChildWnd* frame);
    CBaseMDIChildWnd* GetFirstFrame() const;
    std::vector<CBaseMDIChildWnd*> GetFrames() const;

    // Host notifications, forwarded by the template. Defaults: allow, do nothing.
    // Exit and profile change ask in two steps, so that one refusal leaves every window as it was:
    // CanExitApplication and CanChangeProfile ask the document's questions and remember the
    // answers without acting on them; then every document asked hears LeaveAgreed (carry the
    // answers out: the document may close) when all agreed, or LeaveRefused (forget them).
    virtual bool CanExitApplication() { return true; }
    virtual bool CanChangeProfile() { return true; }
    virtual void LeaveAgreed() {}
    virtual void LeaveRefused() {}
    virtual bool CanDisconnectFromNetwork() { return true; }
    virtual bool StopCurrentNetActivity() { return true; }
    virtual void LoadNewProfile(const char* /*profile*/) {}
    virtual void LoadNewSettings() {}
    virtual void ConnectionEstablished() {}
    virtual void ConnectionTerminated() {}
    virtual void ConnectionVerified() {}
    virtual void PrepareToWorkOffline() {}
    virtual void SettingChange() {}
    virtual void PaletteChanged() {}

signals:
    void titleChanged(const QString& title);

private:
    CBaseMultiDocTemplate* m_template = nullptr;
    QString m_helpFile;
    QString m_title;
    bool m_modified = false;
    bool m_closing = false;
    std::vector<QPointer<CBaseMDIChildWnd>> m_frames;
};
