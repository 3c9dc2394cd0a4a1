// The suite's desktop: one per user. A later start hands its mailto link to the running one.

#include "CComponentLibrary.h"
#include "CHostShell.h"
#include "CInstanceChannel.h"
#include "HostOptions.h"
#include "HostStrings.h"
#include "suite/CStringTable.h"
#include "suite/VMessageBox.h"

#include <QApplication>
#include <cstdio>
#include <memory>

namespace {
bool canShowDialogs()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}
} // namespace

int main(int argc, char** argv)
{
    // The usage needs no display, and the application object cannot be made without one: the
    // command line is read once before it for --help alone (Qt's own options are still in it then).
    QStringList raw;
    for (int i = 1; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    if (THostOptions::Parse(raw).help) {
        std::fputs(qPrintable(THostOptions::Usage()), stdout);
        return 0;
    }
    // The component shows mail in web views; they share GL contexts only if told before the
    // application object exists, and the component is loaded after it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vantoric"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vantoric"));

    const THostOptions options = THostOptions::Parse(QApplication::arguments().mid(1));
    if (options.help) {
        std::fputs(qPrintable(THostOptions::Usage()), stdout);
        return 0;
    }
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "vantoric: %s\n%s", qPrintable(options.error),
                     qPrintable(THostOptions::Usage()));
        return 2;
    }

    // Installation steps: the component's own code records or removes its registration.
    if (options.registerComponent || options.unregisterComponent) {
        CComponentLibrary lib;
        if (!lib.Load(CComponentLibrary::ComponentDir(options.componentDir))) {
            std::fprintf(stderr, "vantoric: %s\n", qPrintable(lib.ErrorString()));
            return 3;
        }
        const MBBOOL ok =
            options.registerComponent ? lib.Api().RegisterDocComponent() : lib.Api().UnRegisterDocComponent();
        lib.Unload();
        return ok ? 0 : 1;
    }

    // A screenshot run is a tool of its own: it never hands over to, or waits for, a running suite.
    std::unique_ptr<CInstanceChannel> channel;
    if (options.screenshotFile.isEmpty()) {
        channel = std::make_unique<CInstanceChannel>();
        if (!channel->Listen()) {
            const QStringList lines = CInstanceChannel::LinesFor(options.componentArgs);
            if (CInstanceChannel::MessageSize(lines) > CInstanceChannel::kMaxMessage) {
                // Said, never silently dropped: the running suite stays as it is.
                const QString why = CStringTable::Load(HostStr::LinkTooLong)
                                        .arg(CInstanceChannel::MessageSize(lines))
                                        .arg(CInstanceChannel::kMaxMessage);
                std::fprintf(stderr, "vantoric: %s\n", qPrintable(why));
                if (canShowDialogs())
                    VMessageBox(nullptr, why, CStringTable::Load(HostStr::Caption), MB_OK | MB_ICONWARNING);
                return 1;
            }
            if (CInstanceChannel::SendToRunning(channel->ServerName(), lines))
                return 0;
            std::fprintf(stderr, "vantoric: no running instance answers on %s; starting alone\n",
                         qPrintable(channel->ServerName()));
            channel.reset();
        }
    }

    CHostShell shell(options);
    if (channel)
        QObject::connect(channel.get(), &CInstanceChannel::commandReceived, &shell,
                         &CHostShell::HandleInstanceCommand);
    if (!shell.Start()) {
        std::fprintf(stderr, "vantoric: the mail component could not be loaded: %s\n",
                     qPrintable(shell.ErrorString()));
        if (canShowDialogs())
            VMessageBox(nullptr,
                        CStringTable::Load(HostStr::ComponentLoadFailed)
                            .arg(CComponentLibrary::ComponentDir(options.componentDir), shell.ErrorString()),
                        CStringTable::Load(HostStr::Caption), MB_OK | MB_ICONERROR);
        return 3;
    }
    const int rc = shell.QuitRequested() ? shell.ExitCode() : QApplication::exec();
    shell.Shutdown();
    return rc;
}
