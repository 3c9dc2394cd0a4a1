/*
 * Builds a table of entry points out of small lambdas, so that a host can be driven without the
 * real component. The lambdas that take notes append the call's name, some with its argument, to
 * one state shared by the whole process. Several answers are read from that same state at the
 * moment of the call. A test can therefore change them, or call Reset(), after Api() has handed
 * out the table.
 */
#include "FakeComponent.h"

namespace FakeComponent {
State& S()
{
    static State s;
    return s;
}

void Reset()
{
    // Assigns over the static object instead of replacing it, so references taken from S() stay
    // valid. Notes, answers and the toolbar callback all go back to their defaults.
    S() = State();
}

namespace {
void note(const QString& c)
{
    S().calls << c;
}
} // namespace

TMailDocApi Api()
{
    TMailDocApi a;
    a.InitializeDocComponent = [] {
        note("InitializeDocComponent");
        return MBBOOL(1);
    };
    a.LoadDocTemplate = [] { note("LoadDocTemplate"); };
    a.ShutdownDocComponent = [] {
        note("ShutdownDocComponent");
        return MBBOOL(1);
    };
    a.GetMainToolBarInfo = [](MBBITMAP* l1, MBBITMAP* l2, MBBITMAP* l3, MBBITMAP* s1, MBBITMAP* s2,
                              MBBITMAP* s3, TMainToolBarButton* b, int cap, int* count, int* lw, int* lh,
                              int* sw, int* sh) {
        note("GetMainToolBarInfo");
        // Zeroed so that without a toolbar callback the six out pointers receive null bitmaps. A
        // callback fills the array in the order of outs: three large, then three small.
        MBBITMAP bitmaps[6] = {};
        const MBBOOL r = S().toolbar ? S().toolbar(bitmaps, b, cap, count, lw, lh, sw, sh) : 0;
        MBBITMAP* outs[6] = {l1, l2, l3, s1, s2, s3};
        for (int i = 0; i < 6; ++i)
            *outs[i] = bitmaps[i];
        // A callback has to set the count itself. Without one it becomes 0 here, and the four
        // sizes are left as the caller had them.
        if (!S().toolbar)
            *count = 0;
        return r;
    };
    a.ModifyStaticMenu = [](MBMENU) {
        note("ModifyStaticMenu");
        return MBBOOL(1);
    };
    // Leaves no note, like the other entries here without a note() call, so a test comparing the
    // recorded calls will not see it.
    a.RegisterDocComponent = [] { return MBBOOL(1); };
    a.UnRegisterDocComponent = [] { return MBBOOL(1); };
    a.ProcessCommandID = [](unsigned id) {
        note(QStringLiteral("ProcessCommandID(%1)").arg(id));
        return MBBOOL(1);
    };
    a.UpdateCommandUIComponent = [](MBCMDUI, unsigned) { return MBBOOL(0); };
    a.ProcessCommandLineArgument = [](const char* arg) {
        note(QStringLiteral("ProcessCommandLineArgument(%1)").arg(QString::fromUtf8(arg)));
        return MBBOOL(0);
    };
    a.HandleDDECommand = [](const char* c) {
        note(QStringLiteral("HandleDDECommand(%1)").arg(QString::fromUtf8(c)));
        return MBBOOL(1);
    };
    a.OpenMailDocument = [](const char*, const char*, const char*) { return MBBOOL(1); };
    a.SetDefaultMail = [](const char*) { return MBBOOL(1); };
    a.CanExitApplication = [] {
        note("CanExitApplication");
        return MBBOOL(S().canExit);
    };
    a.CanChangeProfile = [] {
        note("CanChangeProfile");
        return MBBOOL(S().canChangeProfile);
    };
    a.LoadNewProfile = [](const char* p) {
        note(QStringLiteral("LoadNewProfile(%1)").arg(QString::fromUtf8(p)));
        return S().loadNewProfileResult;
    };
    a.CanDisconnectFromNetwork = [] {
        note("CanDisconnectFromNetwork");
        return MBBOOL(S().canDisconnect);
    };
    a.StopCurrentNetActivity = [] {
        note("StopCurrentNetActivity");
        return MBBOOL(1);
    };
    a.ConnectionEstablished = [] { note("ConnectionEstablished"); };
    a.ConnectionVerified = [] { note("ConnectionVerified"); };
    a.ConnectionTerminated = [] { note("ConnectionTerminated"); };
    a.NotifyCfgChange = [] {
        note("NotifyCfgChange");
        return 0;
    };
    return a;
}
} // namespace FakeComponent
