#pragma once
// Shows an HTML body file in a web view that keeps the user inside the message: only the
// display's own file (and, while it loads, the frames of a frameset beside it) load; every other
// navigation is refused, and a clicked http, https or mailto link is handed on (BodyLinks). The view
// runs no scripts or plugins and fetches nothing from the network (CBodyRequestGuard), in a private
// off-the-record profile with no disk cache and no persistent cookies. User-interface thread.

#include "CBodyDisplay.h"
#include "CTempFileCreator.h"

#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdint>

class CBodyRequestGuard;
class CHTMLBodyPage;
class QWebEngineProfile;

class CHTMLBodyDisplay : public QWebEngineView, public CTempFileCreator, public CBodyDisplay
{
public:
    explicit CHTMLBodyDisplay(QObject* commandWnd, QWidget* parent = nullptr);
    ~CHTMLBodyDisplay() override;

    // The file must be HTML that the view recognises by its name (.html or .htm).
    void ShowFile(QString path) override;
    void ShowLockedNotice() override;
    void ShowEmpty() override;
    void Refresh() override;
    QWidget* GetDisplayWnd() override { return this; }
    void FocusDisplay() override;
    bool HasFocus() const override;
    bool CanCut() const override { return false; }
    void Cut() override;
    bool CanCopy() const override;
    void Copy() override;
    bool CanPaste() const override { return false; }
    void Paste() override;
    bool CanSelectAll() const override { return true; }
    void SelectAll() override;

    const QString& GetCurrentFile() const { return m_currentFile; }
    const QString& GetEmptyPageFile() const { return m_emptyPageFile; }
    const QString& GetLockedPageFile() const { return m_lockedPageFile; }
    bool IsNavigationPending() const { return m_navigationPending; }
    CBodyRequestGuard* GetRequestGuard() const { return m_guard; }

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    // A new temporary page file holding the string with that id; empty when it cannot be made or
    // the string is empty.
    QString WritePageFile(std::uint32_t stringId);
    static bool FileExists(const QString& path);
    void ShowPage(QString& pageFile, std::uint32_t stringId);
    void Navigate(const QString& path);
    bool IsOwnFile(const QUrl& url) const;
    bool OnNavigationRequest(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);

    QWebEngineProfile* m_profile = nullptr;
    CBodyRequestGuard* m_guard = nullptr;
    CHTMLBodyPage* m_page = nullptr;
    bool m_navigationPending = false;
    QString m_emptyPageFile;
    QString m_lockedPageFile;
    QString m_currentFile;
};
