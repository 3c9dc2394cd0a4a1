#pragma once
// A host whose main window records the "show sandbox toolbar" requests, and the component started
// on a fresh profile, for the new-mail window's tests.

#include "TestHost.h"
#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/shell/CNewMailNotificationWnd.h"
#include "maildoc/shell/MailDocComponent.h"
#include "suite/CBaseMDIFrameWnd.h"
#include "suite/CProfileReg.h"

#include <QList>
#include <QPair>

class CRecordingMainWnd : public CBaseMDIFrameWnd
{
public:
    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        if (msg == WM_HX_SHOW_SANDBOX_TOOLBAR()) {
            shown.append({int(wParam), int(lParam)});
            return 0;
        }
        return CBaseMDIFrameWnd::OnWindowMessage(msg, wParam, lParam);
    }
    QList<QPair<int, int>> shown; // (button, shown) in the order asked
};

inline CNewMailNotificationWnd* NewMailWnd()
{
    return static_cast<CNewMailNotificationWnd*>(MailDocComponent::NewMailNotificationWindow());
}

inline void StartComponent(TestHost& host, CRecordingMainWnd& main)
{
    host.App().SetMainWnd(&main);
    CProfileReg::SetDefaultProfileName(QStringLiteral("p"));
    CMail m;
    m.Load("p");
    m.SetCheckDefaultMailClient(false);
    m.SetOfferAccountSetup(false);
    m.Save("p");
    MailDocComponent::InitializeDocComponent();
}
