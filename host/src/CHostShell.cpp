#include "CHostShell.h"

#include "CConnectionController.h"
#include "CHostMainWnd.h"
#include "CInstanceChannel.h"
#include "CNetworkMonitor.h"
#include "CSignOn.h"
#include "HostStrings.h"
#include "Screenshot.h"
#include "suite/CStringParser.h"
#include "suite/CStringTable.h"
#include "suite/CURL.h"
#include "suite/SuiteState.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <utility>

// Resources of a static library are registered by hand; this must sit outside any namespace.
static void initHostResources()
{
    Q_INIT_RESOURCE(host);
}

namespace {
const QString kHostStrings = QStringLiteral(":/host/hoststrings.tsv");
constexpr int kScreenshotDelayMs = 2000;
} // namespace

CHostShell::CHostShell(THostOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_app(m_options.componentArgs)
{
    AddHostStrings();
}

void CHostShell::AddHostStrings()
{
    initHostResources();
    CStringTable::AddTable(kHostStrings);
}

// The host's strings stay: the caption of a message box at exit still needs them.
CHostShell::~CHostShell()
{
    Shutdown();
}

bool CHostShell::Start()
{
    const QString dir = CComponentLibrary::ComponentDir(m_options.componentDir);
    if (!m_library.Load(dir)) {
        m_error = m_library.ErrorString();
        return false;
    }
    m_api = m_library.Api();
    return Run();
}

bool CHostShell::StartWith(const TMailDocApi& api)
{
    if (!api.IsComplete()) {
        m_error = QStringLiteral("incomplete entry points");
        return false;
    }
    m_api = api;
    return Run();
}

bool CHostShell::Run()
{
    SetSandboxRunning(true);
    m_network = std::make_unique<CNetworkMonitor>();
    m_connection = std::make_unique<CConnectionController>(&m_api, m_network.get());
    m_signOn = std::make_unique<CSignOn>(&m_api);
    m_main = std::make_unique<CHostMainWnd>(&m_api, m_connection.get(), m_signOn.get());
    m_app.SetMainWnd(m_main.get());
    m_main->BuildMenus();
    m_main->show();
    if (!m_options.screenshotFile.isEmpty())
        QTimer::singleShot(kScreenshotDelayMs, this, &CHostShell::TakeScreenshot);

    // The component opens the engine on the default profile as it starts: sign on first.
    CSignOn::SignOnAtStart(m_options.profile);
    m_main->RefreshTitle();
    m_running = true;
    m_api.InitializeDocComponent();
    m_api.LoadDocTemplate();
    m_main->AddComponentUI();
    m_connection->Start();

    for (const QString& arg : m_options.componentArgs) {
        const QByteArray utf8 = arg.toUtf8();
        m_api.ProcessCommandLineArgument(utf8.constData());
    }
    for (uint id : m_options.commands)
        m_api.ProcessCommandID(id);

    // What another instance handed over while a start-up dialog was open waited until now.
    m_ready = true;
    const QStringList pending = std::exchange(m_pendingCommands, {});
    for (const QString& c : pending)
        HandleInstanceCommand(c);
    return true;
}

void CHostShell::Shutdown()
{
    if (!m_running) {
        m_library.Unload();
        return;
    }
    m_running = false;
    m_ready = false;
    // The templates run the component's code: they go before the component shuts down, and the
    // window (whose menus hold the component's entries) before its code is unmapped.
    m_app.RemoveAllTemplates();
    m_api.ShutdownDocComponent();
    m_app.SetMainWnd(nullptr);
    m_main.reset();
    m_connection.reset();
    m_signOn.reset();
    m_network.reset();
    m_api = {};
    m_library.Unload();
    SetSandboxRunning(false);
}

void CHostShell::HandleInstanceCommand(const QString& command)
{
    if (!m_running)
        return;
    if (!m_ready) {
        m_pendingCommands << command;
        return;
    }
    if (m_main) {
        m_main->showNormal();
        m_main->raise();
        m_main->activateWindow();
    }
    if (command.isEmpty())
        return;
    const QByteArray utf8 = command.toUtf8();
    // A later start's check-mail request goes where the own command line's goes.
    if (command.compare(QLatin1String(CInstanceChannel::kCheckMail), Qt::CaseInsensitive) == 0)
        m_api.ProcessCommandLineArgument(utf8.constData());
    else
        m_api.HandleDDECommand(utf8.constData());
}

void CHostShell::TakeScreenshot()
{
    const QImage shot = GrabWithDialogs(m_main.get());
    const bool saved = !shot.isNull() && shot.save(m_options.screenshotFile);
    if (!saved)
        qWarning("could not save the screenshot as %s", qPrintable(m_options.screenshotFile));
    m_exitCode = saved ? 0 : 1;
    m_quitRequested = true;
    // A dialog of the start-up may be open in its own event loop, and another may follow it (the
    // default-mail question, then the account set-up): each is closed as it shows, so start-up
    // can end.
    const auto closeDialogs = [] {
        const auto tops = QApplication::topLevelWidgets();
        for (QWidget* w : tops)
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                d->reject();
    };
    closeDialogs();
    auto* closer = new QTimer(this);
    connect(closer, &QTimer::timeout, this, closeDialogs);
    closer->start(50);
    QCoreApplication::exit(m_exitCode);
}
