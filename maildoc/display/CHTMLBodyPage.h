#pragma once
// The web page of the HTML body display: every navigation is put to the display's rule, and a link
// that asks for a new window is caught and put to the same rule instead of opening anything.
// User-interface thread.

#include <QWebEnginePage>
#include <functional>

class CHTMLBodyPage : public QWebEnginePage
{
public:
    // Answers whether a navigation may load in this page.
    using NavigationRule = std::function<bool(const QUrl&, NavigationType, bool isMainFrame)>;

    CHTMLBodyPage(QWebEngineProfile* profile, NavigationRule rule, QObject* parent);

    // Sets the settings that keep a message inert: no scripts, plugins, remote loads, pings,
    // prefetching, dropped-file navigation or focus stealing.
    static void MakeSafe(QWebEngineSettings* settings);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    // What the engine says about a message (refused loads, for instance) is of no use in our log.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override
    {
    }

private:
    NavigationRule m_rule;
};
