#pragma once
// The host application's services that the component relies on: the command line, the main
// window, and the template list. The host creates the one instance; tests create their own.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class CBaseMultiDocTemplate;
class CBaseMDIFrameWnd;

class CSuiteApp
{
public:
    // args: the host's arguments after the program name (they form the command line).
    explicit CSuiteApp(const QStringList& args = {});
    ~CSuiteApp();
    CSuiteApp(const CSuiteApp&) = delete;
    CSuiteApp& operator=(const CSuiteApp&) = delete;

    static CSuiteApp* Instance(); // null when no host application exists

    QString GetCommandLine() const { return m_commandLine; }
    void SetCommandLine(const QString& cmd) { m_commandLine = cmd; }
    QString GetProgramPath() const;

    CBaseMDIFrameWnd* GetMainWnd() const { return m_mainWnd; }
    void SetMainWnd(CBaseMDIFrameWnd* wnd) { m_mainWnd = wnd; }

    // Takes ownership. Templates are destroyed (closing their documents) by RemoveAllTemplates,
    // which the host calls before it unloads the component whose code they run.
    void AddDocTemplate(CBaseMultiDocTemplate* tmpl);
    const std::vector<std::unique_ptr<CBaseMultiDocTemplate>>& GetTemplates() const { return m_templates; }
    void RemoveAllTemplates();

private:
    QString m_commandLine;
    CBaseMDIFrameWnd* m_mainWnd = nullptr;
    std::vector<std::unique_ptr<CBaseMultiDocTemplate>> m_templates;
};
