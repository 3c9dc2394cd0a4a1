#include "maildoc/display/CHTMLBodyDisplay.h"

#include "maildoc/display/BodyLinks.h"
#include "maildoc/display/CBodyRequestGuard.h"
#include "maildoc/display/CHTMLBodyPage.h"
#include "maildoc/display/RemoteContent.h"
#include "suite/CStringTable.h"
#include "suite/KeyboardContextMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

CHTMLBodyDisplay::CHTMLBodyDisplay(QObject* commandWnd, QWidget* parent)
    : QWebEngineView(parent), CBodyDisplay(commandWnd)
{
    // No storage name: off the record, nothing of a message's page is kept on disk.
    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setSpellCheckEnabled(false);
    // Remote content a user lets in must not carry or set cookies either.
    m_profile->cookieStore()->setCookieFilter(
        [](const QWebEngineCookieStore::FilterRequest&) { return false; });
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

    // Drawn above the page: the view's own layout keeps the page below its top margin.
    m_remoteBar = new QWidget(this);
    m_remoteBar->setObjectName(QStringLiteral("RemoteContentBar"));
    m_remoteBar->setAutoFillBackground(true);
    // A notice over the page, in the theme's colours for notes (light yellow and black in most
    // light themes, and readable in a dark one).
    m_remoteBar->setBackgroundRole(QPalette::ToolTipBase);
    m_remoteBar->setForegroundRole(QPalette::ToolTipText);
    auto* bar = new QHBoxLayout(m_remoteBar);
    bar->setContentsMargins(8, 3, 8, 3);
    m_remoteText = new QLabel(CStringTable::Load(7821), m_remoteBar);
    m_remoteText->setForegroundRole(QPalette::ToolTipText);
    m_showOnce = new QPushButton(CStringTable::Load(7822), m_remoteBar);
    m_always = new QPushButton(CStringTable::Load(7823), m_remoteBar);
    bar->addWidget(m_remoteText);
    bar->addStretch();
    bar->addWidget(m_showOnce);
    bar->addWidget(m_always);
    connect(m_showOnce, &QPushButton::clicked, this, [this] { ShowRemoteContent(false); });
    connect(m_always, &QPushButton::clicked, this, [this] { ShowRemoteContent(true); });
    m_remoteBar->hide();
    // The keys reach the page's render child first; the shortcut catches them there too.
    InstallKeyboardContextMenu(this, [this] { return rect().center(); });
}

CHTMLBodyDisplay::~CHTMLBodyDisplay()
{
    SetMessage(INVALID_FOLDER_ID, INVALID_MESSAGE_ID, {});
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

void CHTMLBodyDisplay::Navigate(const QString& path, std::uint32_t fallbackStringId)
{
    m_navigationPending = true;
    m_currentFile = path;
    m_guard->SetAllowedFolder(path.isEmpty() ? QString() : QFileInfo(path).absolutePath());
    ApplyRemoteContent(path);
    if (path.isEmpty()) {
        // No page file could be made: the notice itself (or a blank page) still replaces the last
        // message. It loads as a data: page, which the navigation rule lets through for this load.
        m_inlinePage = true;
        m_page->setHtml(fallbackStringId ? CStringTable::Load(fallbackStringId) : QString());
        return;
    }
    m_inlinePage = false;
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
    Navigate(pageFile, stringId);
}

void CHTMLBodyDisplay::ShowLockedNotice()
{
    ShowPage(m_lockedPageFile, 7680);
}
void CHTMLBodyDisplay::ShowEmpty()
{
    ShowPage(m_emptyPageFile, 7642);
}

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

bool CHTMLBodyDisplay::OnNavigationRequest(const QUrl& url, QWebEnginePage::NavigationType type,
                                           bool isMainFrame)
{
    // The frames of a frameset load with the page itself, from beside it.
    if (!isMainFrame && m_navigationPending)
        return url.isLocalFile() && m_guard->IsAllowed(url);
    if (IsOwnFile(url))
        return true;
    if (m_inlinePage && isMainFrame && url.scheme() == QLatin1String("data"))
        return true;
    // Only what the user clicked is handed on; a refresh or a form the page fires on its own is
    // just refused.
    if (type == QWebEnginePage::NavigationTypeLinkClicked)
        BodyLinks::HandOn(url);
    return false;
}

void CHTMLBodyDisplay::FocusDisplay()
{
    setFocus(Qt::OtherFocusReason);
}

bool CHTMLBodyDisplay::HasFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void CHTMLBodyDisplay::Cut()
{
    m_page->triggerAction(QWebEnginePage::Cut);
}
bool CHTMLBodyDisplay::CanCopy() const
{
    return m_page->hasSelection();
}
void CHTMLBodyDisplay::Copy()
{
    m_page->triggerAction(QWebEnginePage::Copy);
}
void CHTMLBodyDisplay::Paste()
{
    m_page->triggerAction(QWebEnginePage::Paste);
}
void CHTMLBodyDisplay::SelectAll()
{
    m_page->triggerAction(QWebEnginePage::SelectAll);
}

void CHTMLBodyDisplay::SetMessage(FolderID folder, MessageID message, const QString& sender)
{
    if (folder != m_folder || message != m_message) {
        if (m_registeredOnce)
            RemoteContent::NoLongerShowing(m_folder, m_message);
        m_registeredOnce = false;
        m_onceFile.clear();
    }
    m_folder = folder;
    m_message = message;
    m_sender = sender.trimmed();
}

bool CHTMLBodyDisplay::IsShowingRemoteContent() const
{
    return m_guard->IsRemoteAllowed();
}

void CHTMLBodyDisplay::ApplyRemoteContent(const QString& path)
{
    if (path != m_onceFile) {
        if (m_registeredOnce)
            RemoteContent::NoLongerShowing(m_folder, m_message);
        m_registeredOnce = false;
        m_onceFile.clear();
    }
    bool asks = false;
    if (!path.isEmpty() && path != m_emptyPageFile && path != m_lockedPageFile) {
        QFile f(path);
        asks = f.open(QIODevice::ReadOnly) &&
               RemoteContent::AsksForRemoteContent(QString::fromUtf8(f.readAll()));
    }
    const bool known = m_folder != INVALID_FOLDER_ID && m_message != INVALID_MESSAGE_ID;
    const bool allowed = asks && (!m_onceFile.isEmpty() ||
                                  (known && RemoteContent::IsAllowed(m_folder, m_message, m_sender)) ||
                                  RemoteContent::IsAlwaysAllowed(m_sender));
    SetRemoteAllowed(allowed);
    m_always->setEnabled(!m_sender.isEmpty());
    m_remoteBar->setVisible(m_barEnabled && asks && !allowed);
    LayoutBar();
}

void CHTMLBodyDisplay::SetRemoteAllowed(bool allowed)
{
    m_guard->SetRemoteAllowed(allowed);
    // The setting is the first wall; it comes down only for content the user let in.
    if (allowed || m_remoteSettingRaised)
        m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, allowed);
    m_remoteSettingRaised = allowed;
}

void CHTMLBodyDisplay::ShowRemoteContent(bool always)
{
    if (m_currentFile.isEmpty())
        return;
    // Shown once even when the list cannot be saved: the user asked to see it.
    if (always)
        RemoteContent::AllowAlways(m_sender);
    m_onceFile = m_currentFile;
    if (!m_registeredOnce && m_folder != INVALID_FOLDER_ID && m_message != INVALID_MESSAGE_ID) {
        RemoteContent::ShowingOnce(m_folder, m_message);
        m_registeredOnce = true;
    }
    Navigate(m_currentFile);
}

void CHTMLBodyDisplay::LayoutBar()
{
    const int height = m_remoteBar->isVisible() ? m_remoteBar->sizeHint().height() : 0;
    m_remoteBar->setGeometry(0, 0, width(), height);
    setContentsMargins(0, height, 0, 0);
    m_remoteBar->raise();
}

void CHTMLBodyDisplay::resizeEvent(QResizeEvent* e)
{
    QWebEngineView::resizeEvent(e);
    LayoutBar();
}

void CHTMLBodyDisplay::contextMenuEvent(QContextMenuEvent* e)
{
    // Whatever the page would offer, the body shows the display's own menu.
    TrackContextMenu(this, e->globalPos());
    e->accept();
}
