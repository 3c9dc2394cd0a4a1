#include "CHTMLBodyDisplay.h"

#include "BodyLinks.h"
#include "CBodyRequestGuard.h"
#include "CHTMLBodyPage.h"

#include "suite/CStringTable.h"
#include "suite/KeyboardContextMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

CHTMLBodyDisplay::CHTMLBodyDisplay(QObject* commandWnd, QWidget* parent)
    : QWebEngineView(parent), CBodyDisplay(commandWnd)
{
    // No storage name: off the record, nothing of a message's page is kept on disk.
    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setSpellCheckEnabled(false);
    // The guard must outlive the profile that calls it: the profile owns it.
    m_guard = new CBodyRequestGuard(m_profile);
    m_profile->setUrlRequestInterceptor(m_guard);
    // A body the view cannot render would otherwise be offered as a download.
    connect(m_profile, &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });

    m_page = new CHTMLBodyPage(
        m_profile,
        [this](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
            return OnNavigationRequest(url, type, isMainFrame);
        },
        this);
    setPage(m_page);
    setAcceptDrops(false);
    // A refused navigation also ends in loadFinished(false); either way nothing is pending then.
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool) { m_navigationPending = false; });

    m_emptyPageFile = WritePageFile(7642);
    m_lockedPageFile = WritePageFile(7680);
    // The keys reach the page's render child first; the shortcut catches them there too.
    InstallKeyboardContextMenu(this, [this] { return rect().center(); });
}

CHTMLBodyDisplay::~CHTMLBodyDisplay()
{
    // The page must go before its profile, which is a child of this widget too.
    setPage(nullptr);
    delete m_page;
    m_page = nullptr;
}

QString CHTMLBodyDisplay::WritePageFile(std::uint32_t stringId)
{
    QString name;
    // The view picks the content type by the name.
    CreateTempFile(name, {}, {}, QStringLiteral(".htm"));
    if (name.isEmpty())
        return name;
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    const QString text = CStringTable::Load(stringId);
    if (text.isEmpty())
        return {};
    if (f.write(text.toUtf8()) < 0)
        return {};
    return name;
}

bool CHTMLBodyDisplay::FileExists(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile f(path);
    return f.open(QIODevice::ReadOnly);
}

void CHTMLBodyDisplay::Navigate(const QString& path)
{
    m_navigationPending = true;
    m_currentFile = path;
    m_guard->SetAllowedFolder(path.isEmpty() ? QString() : QFileInfo(path).absolutePath());
    if (path.isEmpty()) {
        // No page file could be made: a blank page still replaces the last message.
        m_page->setHtml(QString());
        return;
    }
    m_page->load(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void CHTMLBodyDisplay::ShowFile(QString path)
{
    if (FileExists(path))
        Navigate(path);
    else
        ShowEmpty();
}

void CHTMLBodyDisplay::ShowPage(QString& pageFile, std::uint32_t stringId)
{
    // Something may have cleaned the temporary directory since the file was written.
    if (pageFile.isEmpty() || !FileExists(pageFile))
        pageFile = WritePageFile(stringId);
    Navigate(pageFile);
}

void CHTMLBodyDisplay::ShowLockedNotice() { ShowPage(m_lockedPageFile, 7680); }
void CHTMLBodyDisplay::ShowEmpty() { ShowPage(m_emptyPageFile, 7642); }

void CHTMLBodyDisplay::Refresh()
{
    if (m_currentFile == m_emptyPageFile)
        ShowEmpty();
    else if (m_currentFile == m_lockedPageFile)
        ShowLockedNotice();
    else
        ShowFile(m_currentFile);
}

bool CHTMLBodyDisplay::IsOwnFile(const QUrl& url) const
{
    if (m_currentFile.isEmpty() || !url.isLocalFile())
        return false;
    // The path alone: an anchor within the page is the page.
    return QDir::cleanPath(url.toLocalFile()) == QDir::cleanPath(QFileInfo(m_currentFile).absoluteFilePath());
}

bool CHTMLBodyDisplay::OnNavigationRequest(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame)
{
    // The frames of a frameset load with the page itself, from beside it.
    if (!isMainFrame && m_navigationPending)
        return url.isLocalFile() && m_guard->IsAllowed(url);
    if (IsOwnFile(url))
        return true;
    // Only what the user clicked is handed on; a refresh or a form the page fires on its own is
    // just refused.
    if (type == QWebEnginePage::NavigationTypeLinkClicked)
        BodyLinks::HandOn(url);
    return false;
}

void CHTMLBodyDisplay::FocusDisplay() { setFocus(Qt::OtherFocusReason); }

bool CHTMLBodyDisplay::HasFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void CHTMLBodyDisplay::Cut() { m_page->triggerAction(QWebEnginePage::Cut); }
bool CHTMLBodyDisplay::CanCopy() const { return m_page->hasSelection(); }
void CHTMLBodyDisplay::Copy() { m_page->triggerAction(QWebEnginePage::Copy); }
void CHTMLBodyDisplay::Paste() { m_page->triggerAction(QWebEnginePage::Paste); }
void CHTMLBodyDisplay::SelectAll() { m_page->triggerAction(QWebEnginePage::SelectAll); }

void CHTMLBodyDisplay::contextMenuEvent(QContextMenuEvent* e)
{
    // Whatever the page would offer, the body shows the display's own menu.
    TrackContextMenu(this, e->globalPos());
    e->accept();
}
