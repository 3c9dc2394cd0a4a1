#pragma once
// The least host a component test needs: the application services, a main window with an MDI area,
// and the host's own strings (the message-box caption and the menu titles).

#include "suite/CBaseMDIFrameWnd.h"
#include "suite/CStringTable.h"
#include "suite/CSuiteApp.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <memory>

class TestHost
{
public:
    explicit TestHost(const QStringList& args = {}) : m_app(args)
    {
        m_main = std::make_unique<CBaseMDIFrameWnd>();
        m_app.SetMainWnd(m_main.get());
        const QString path = QDir::temp().filePath(QStringLiteral("test-hoststrings.tsv"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) {
            f.write("53028\tVantoric\n53000\t&File\n53001\t&Tools\n53002\t&New\n53006\tWrite &Mail\n"
                    "53044\t&MailBox\n53046\t&Help\n");
            f.close();
        }
        CStringTable::AddTable(path);
    }
    ~TestHost() { m_app.RemoveAllTemplates(); }

    CSuiteApp& App() { return m_app; }
    CBaseMDIFrameWnd* MainWnd() { return m_main.get(); }

private:
    CSuiteApp m_app;
    std::unique_ptr<CBaseMDIFrameWnd> m_main;
};
