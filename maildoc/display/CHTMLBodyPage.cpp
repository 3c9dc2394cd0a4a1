#include "maildoc/display/CHTMLBodyPage.h"

#include "maildoc/display/BodyLinks.h"

#include <QTimer>
#include <QWebEngineSettings>

namespace {
// Stands in for the window a link asked for: the first navigation it is given is the link, which
// is handed on like any clicked link and never loaded; the page then goes.
class CLinkCatcherPage : public QWebEnginePage
{
public:
    CLinkCatcherPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
    {
        CHTMLBodyPage::MakeSafe(settings());
        // A window request that never navigates must not leave the page behind.
        QTimer::singleShot(30000, this, &QObject::deleteLater);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        if (!m_done) {
            m_done = true;
            BodyLinks::HandOn(url);
            deleteLater();
        }
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    bool m_done = false;
};
} // namespace

CHTMLBodyPage::CHTMLBodyPage(QWebEngineProfile* profile, NavigationRule rule, QObject* parent)
    : QWebEnginePage(profile, parent), m_rule(std::move(rule))
{
    MakeSafe(settings());
}

void CHTMLBodyPage::MakeSafe(QWebEngineSettings* s)
{
    using S = QWebEngineSettings;
    for (S::WebAttribute off : {S::JavascriptEnabled,
                                S::JavascriptCanOpenWindows,
                                S::JavascriptCanAccessClipboard,
                                S::JavascriptCanPaste,
                                S::LocalStorageEnabled,
                                S::LocalContentCanAccessRemoteUrls,
                                S::HyperlinkAuditingEnabled,
                                S::PluginsEnabled,
                                S::PdfViewerEnabled,
                                S::FullScreenSupportEnabled,
                                S::ScreenCaptureEnabled,
                                S::WebGLEnabled,
                                S::Accelerated2dCanvasEnabled,
                                S::AutoLoadIconsForPage,
                                S::TouchIconsEnabled,
                                S::FocusOnNavigationEnabled,
                                S::AllowRunningInsecureContent,
                                S::AllowGeolocationOnInsecureOrigins,
                                S::AllowWindowActivationFromJavaScript,
                                S::DnsPrefetchEnabled,
                                S::NavigateOnDropEnabled,
                                S::ErrorPageEnabled,
                                S::LinksIncludedInFocusChain})
        s->setAttribute(off, false);
    // Inline parts are local files beside the body.
    s->setAttribute(S::LocalContentCanAccessFileUrls, true);
    s->setAttribute(S::AutoLoadImages, true);
    s->setAttribute(S::PlaybackRequiresUserGesture, true);
    // The store writes bodies as UTF-8; a page without a charset of its own is read so.
    s->setDefaultTextEncoding(QStringLiteral("utf-8"));
    // The view hands a clicked link of a scheme it does not load itself (mailto, custom ones) to
    // acceptNavigationRequest only under this policy, and opens it only if that accepts, which the
    // display never does for such a link. Links that no click started are refused outright.
    s->setUnknownUrlSchemePolicy(S::AllowUnknownUrlSchemesFromUserInteraction);
}

bool CHTMLBodyPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    return m_rule && m_rule(url, type, isMainFrame);
}

QWebEnginePage* CHTMLBodyPage::createWindow(WebWindowType)
{
    return new CLinkCatcherPage(profile(), this);
}
