/*
 * Holds the application object reachable through Instance(), with its command line rebuilt as one
 * string and its list of document templates.
 */
#include "suite/CSuiteApp.h"

#include "suite/CBaseMultiDocTemplate.h"

#include <QCoreApplication>

namespace {
CSuiteApp* g_app = nullptr;
}

CSuiteApp::CSuiteApp(const QStringList& args)
{
    QStringList quoted;
    // Only arguments with a space are quoted: x and my file become x "my file".
    for (const QString& a : args)
        quoted << (a.contains(' ') ? '"' + a + '"' : a);
    m_commandLine = quoted.join(' ');
    g_app = this;
}

CSuiteApp::~CSuiteApp()
{
    // Templates go while the global pointer is still set, so code run by their removal can use
    // Instance().
    RemoveAllTemplates();
    // Destroying an older object must not clear the pointer to a newer one.
    if (g_app == this)
        g_app = nullptr;
}

CSuiteApp* CSuiteApp::Instance()
{
    return g_app;
}

QString CSuiteApp::GetProgramPath() const
{
    return QCoreApplication::applicationFilePath();
}

void CSuiteApp::AddDocTemplate(CBaseMultiDocTemplate* tmpl)
{
    if (tmpl)
        m_templates.emplace_back(tmpl);
}

void CSuiteApp::RemoveAllTemplates()
{
    // Newest first, so a template never outlives one it was added after.
    while (!m_templates.empty())
        m_templates.pop_back();
}
