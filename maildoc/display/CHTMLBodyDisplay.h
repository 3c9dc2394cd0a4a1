#pragma once
// Shows an HTML body file in a web view that keeps the user inside the message: only the
// display's own file (and, while it loads, the frames of a frameset beside it) load; every other
// navigation is refused, and a clicked http, https or mailto link is handed on (BodyLinks). The view
// runs no scripts or plugins and fetches nothing from the network (CBodyRequestGuard), in a private
// off-the-record profile with no disk cache and no cookies at all. A message whose HTML asks for
// remote content gets a bar above it that offers to show that content once or always for the
// sender (RemoteContent.h); shown so, it still runs no script and sends no cookie or referrer.
// User-interface thread.

#include "maildoc/display/CBodyDisplay.h"
#include "maildoc/display/CTempFileCreator.h"
#include "maileng/Types.h"

#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdint>

class CBodyRequestGuard;
class CHTMLBodyPage;
class QLabel;
class QPushButton;
class QWebEngineProfile;

class CHTMLBodyDisplay : public QWebEngineView, public CTempFileCreator, public CBodyDisplay
{
public:
    explicit CHTMLBodyDisplay(QObject* commandWnd, QWidget* parent = nullptr);
    ~CHTMLBodyDisplay() override;

    // The message the next ShowFile shows (its remote content is allowed by it and its sender);
    // INVALID ids and no sender for anything else.
    void SetMessage(FolderID folder, MessageID message, const QString& sender);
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
    // The remote-content bar: shown above a message whose remote content is blocked.
    QWidget* GetRemoteContentBar() const { return m_remoteBar; }
    QPushButton* GetShowOnceButton() const { return m_showOnce; }
    QPushButton* GetAlwaysButton() const { return m_always; }
    bool IsShowingRemoteContent() const;
    // A display that prints rather than shows has no bar.
    void SetRemoteContentBarEnabled(bool enabled) { m_barEnabled = enabled; }

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // A new temporary page file holding the string with that id; empty when it cannot be made or
    // the string is empty.
    QString WritePageFile(std::uint32_t stringId);
    static bool FileExists(const QString& path);
    void ShowPage(QString& pageFile, std::uint32_t stringId);
    // An empty path shows the string with fallbackStringId (0: a blank page) without a file.
    void Navigate(const QString& path, std::uint32_t fallbackStringId = 0);
    bool IsOwnFile(const QUrl& url) const;
    bool OnNavigationRequest(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);
    // Decides for the file about to load whether its remote content loads, and shows the bar.
    void ApplyRemoteContent(const QString& path);
    void SetRemoteAllowed(bool allowed);
    void ShowRemoteContent(bool always);
    void LayoutBar();

    QWebEngineProfile* m_profile = nullptr;
    CBodyRequestGuard* m_guard = nullptr;
    CHTMLBodyPage* m_page = nullptr;
    bool m_navigationPending = false;
    bool m_inlinePage = false;
    QString m_emptyPageFile;
    QString m_lockedPageFile;
    QString m_currentFile;

    QWidget* m_remoteBar = nullptr;
    QLabel* m_remoteText = nullptr;
    QPushButton* m_showOnce = nullptr;
    QPushButton* m_always = nullptr;
    bool m_barEnabled = true;
    FolderID m_folder = INVALID_FOLDER_ID;
    MessageID m_message = INVALID_MESSAGE_ID;
    QString m_sender;
    // The file the user asked to see with its remote content, for as long as it is shown.
    QString m_onceFile;
    bool m_registeredOnce = false;
    bool m_remoteSettingRaised = false;
};
