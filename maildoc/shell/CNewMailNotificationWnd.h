#pragma once
// The hidden window that keeps the host's MailBox buttons in step with the mail, plays the new-mail
// sound and asks for a password when a server refuses the stored one. It lives from start-up to
// shut-down; its engine subscriptions exist only while a profile is open (Attach/Detach).
// Thread: UI thread only.

#include "CDesktopNotifier.h"
#include "maileng/CEngineWnd.h"
#include "suite/WindowMessages.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <set>
#include <string>

class QSoundEffect;
struct TLastCommunicationStatus;

class CNewMailNotificationWnd : public QObject, public CEngineWnd, public IMessageReceiver
{
    Q_OBJECT
public:
    static constexpr int kControlId = 7063;
    static constexpr int kQuietTimerId = 671;
    static constexpr int kQuietPeriodMs = 60000;
    static constexpr std::uint32_t kNewMailButton = 601;
    static constexpr std::uint32_t kNoNewMailButton = 602;
    // The component's own new-mail sound (setting 1).
    static constexpr const char* kBuiltInSound = "qrc:/maildoc/sounds/newmail.wav";

    CNewMailNotificationWnd();
    ~CNewMailNotificationWnd() override;

    // After the profile opened: listen to the communicator and the folder tree and become the
    // window asked for passwords. Detach undoes it; it must run before the profile closes.
    void Attach();
    void Detach();
    bool IsAttached() const { return m_attached; }

    std::intptr_t OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;
    std::intptr_t OnEngineMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;

    bool IsNewMailShown() const { return m_newMailShown; }
    bool IsServerMailPending() const { return m_serverPending; }
    bool IsQuietPeriod() const { return m_quiet; }
    // The effect of the last sound started (null before the first); tests read its source and status.
    const QSoundEffect* GetSoundEffect() const { return m_sound; }
    int GetSoundsStarted() const { return m_soundsStarted; }
    CDesktopNotifier& GetDesktopNotifier() { return m_desktop; }
    // Tests shorten the quiet period instead of waiting a minute.
    void SetQuietPeriodMs(int ms) { m_quietTimer.setInterval(ms); }

protected:
    bool event(QEvent* e) override;

private:
    void SetIndicator(bool newMail, bool serverPending);
    void PlayNewMailSound();
    void OnUnreadCountChanged(std::uint32_t folder);
    void OnCommunicationState();
    // WM_ME_ASK_PASSWORD: the password prompt, or for an OAuth2 account the prompt in Sign In mode.
    std::intptr_t AskPassword(std::intptr_t lParam);
    void StoreTypedPasswords(const TLastCommunicationStatus& status);
    void NotifyDesktop();
    static std::uint32_t NewestInboxMessage();
    static void ShowInbox();

    bool m_attached = false;
    bool m_newMailShown = false;
    bool m_serverPending = false;
    bool m_quiet = false;
    QTimer m_quietTimer;
    QSoundEffect* m_sound = nullptr;
    int m_soundsStarted = 0;
    // Accounts whose typed password the user asked to keep; stored once the run is over, so only a
    // password the server went on to accept reaches the keyring.
    std::set<std::string> m_saveRequested;
    // The desktop notice: the run it speaks of, the newest Inbox message before that run, the
    // newest it listed, and the newest Inbox message seen at all.
    CDesktopNotifier m_desktop;
    std::uint32_t m_notifiedRun = 0;
    std::uint32_t m_runBaseline = 0;
    std::uint32_t m_lastListed = 0;
    std::uint32_t m_newestSeen = 0;
};
