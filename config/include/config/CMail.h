#pragma once
// The mail configuration of one profile. Values are read at the moment of use; Save writes them back.
// Storage: a key=value file "mail.conf" in the profile's configuration folder (SuitePaths.h).

#include "config/CMailServer.h"

#include <algorithm>
#include <string>
#include <vector>

class CMail
{
public:
    CMail() = default;

    // Reads the profile's file; a missing file gives the defaults and succeeds. False only when the
    // file exists and cannot be read, or the name is not a valid profile name; the values are then
    // the defaults. Damaged lines and values out of range are skipped (their defaults stay).
    bool Load(const std::string& profile);
    // Writes every value atomically (temp file + rename). An empty profile name means the profile
    // this object was loaded from. False when it cannot be written, or when the existing file cannot
    // be read (its keys unknown to this version are kept, so it is never overwritten blind).
    bool Save(const std::string& profile = {}) const;
    // Writes only the chosen mail program (GetClient) into the named profile's file.
    bool SaveMailClient(const std::string& profile) const;
    const std::string& GetProfileName() const { return m_profile; }

    const std::string& GetName() const { return m_name; } // the user's own address
    void SetName(const std::string& v) { m_name = v; }
    const std::string& GetSendName() const { return m_sendName; } // the user's display name
    void SetSendName(const std::string& v) { m_sendName = v; }

    int GetClient() const { return m_client; } // 0 = this component
    void SetClient(int v) { m_client = v; }
    bool GetCheckDefaultMailClient() const { return m_checkDefault; }
    void SetCheckDefaultMailClient(bool v) { m_checkDefault = v; }
    // The account set-up opens by itself at the first start of a profile without an account; true
    // until it did (or the profile was started with an account), so it never opens again unasked.
    bool GetOfferAccountSetup() const { return m_offerAccountSetup; }
    void SetOfferAccountSetup(bool v) { m_offerAccountSetup = v; }
    bool GetRestrictEmail() const { return m_restrictEmail; }
    void SetRestrictEmail(bool v) { m_restrictEmail = v; }

    bool GetEmptyTrash() const { return m_emptyTrash; }
    void SetEmptyTrash(bool v) { m_emptyTrash = v; }
    bool GetRemoveReadMail() const { return m_removeReadMail; }
    void SetRemoveReadMail(bool v) { m_removeReadMail = v; }
    int GetRemoveReadMailDays() const { return m_removeReadMailDays; }
    void SetRemoveReadMailDays(int v) { m_removeReadMailDays = v; }
    bool GetMarkAsRead() const { return m_markAsRead; }
    void SetMarkAsRead(bool v) { m_markAsRead = v; }
    // 0 to kMaxMarkAsReadSeconds: a larger value, from a file edited by hand, is read as the
    // largest (the delay becomes milliseconds, which a larger one would overflow).
    static constexpr int kMaxMarkAsReadSeconds = 3600;
    int GetMarkAsReadSeconds() const { return m_markAsReadSeconds; }
    void SetMarkAsReadSeconds(int v) { m_markAsReadSeconds = std::clamp(v, 0, kMaxMarkAsReadSeconds); }
    int GetPlaySound() const { return m_playSound; } // 0 none, 1 built-in, 2 file
    void SetPlaySound(int v) { m_playSound = v; }
    const std::string& GetPlaySoundFile() const { return m_playSoundFile; }
    void SetPlaySoundFile(const std::string& v) { m_playSoundFile = v; }
    // A desktop notification when a check brings new mail.
    bool GetDesktopNotification() const { return m_desktopNotification; }
    void SetDesktopNotification(bool v) { m_desktopNotification = v; }
    bool GetSpellCheck() const { return m_spellCheck; }
    void SetSpellCheck(bool v) { m_spellCheck = v; }

    // Fonts: name, size in tenths of a point, style flags (1 bold, 2 italic, 4 underline, 8 strike-out).
    const std::string& GetReadPlaintextFontName() const { return m_readFont; }
    void SetReadPlaintextFontName(const std::string& v) { m_readFont = v; }
    int GetReadPlaintextFontSize() const { return m_readFontSize; }
    void SetReadPlaintextFontSize(int v) { m_readFontSize = v; }
    int GetReadPlaintextFontStyleFlags() const { return m_readFontStyle; }
    void SetReadPlaintextFontStyleFlags(int v) { m_readFontStyle = v; }
    const std::string& GetWritePlaintextFontName() const { return m_writeFont; }
    void SetWritePlaintextFontName(const std::string& v) { m_writeFont = v; }
    int GetWritePlaintextFontSize() const { return m_writeFontSize; }
    void SetWritePlaintextFontSize(int v) { m_writeFontSize = v; }
    int GetWritePlaintextFontStyleFlags() const { return m_writeFontStyle; }
    void SetWritePlaintextFontStyleFlags(int v) { m_writeFontStyle = v; }

    // Incoming accounts (POP3), in the order the user listed them.
    const std::vector<CMailServer>& GetServers() const { return m_servers; }
    std::vector<CMailServer>& GetServers() { return m_servers; }
    void SetServers(std::vector<CMailServer> v) { m_servers = std::move(v); }
    // The outgoing SMTP server of the profile.
    const CMailServer& GetOutgoingServer() const { return m_outgoing; }
    CMailServer& GetOutgoingServer() { return m_outgoing; }
    void SetOutgoingServer(const CMailServer& v) { m_outgoing = v; }
    // An incoming or the outgoing server has a host name: there is somewhere to check mail.
    bool HasAccount() const;

    // Minutes between automatic checks; 0 = never.
    int GetCheckEveryMinutes() const { return m_checkEveryMinutes; }
    void SetCheckEveryMinutes(int v) { m_checkEveryMinutes = v; }
    // Only report new mail on the server instead of downloading it.
    bool GetNotifyOnly() const { return m_notifyOnly; }
    void SetNotifyOnly(bool v) { m_notifyOnly = v; }

    // Senders whose messages show remote content (pictures, styles) without asking: addresses in
    // lower case, no duplicates. Set keeps the well-formed ones (non-empty, no whitespace).
    const std::vector<std::string>& GetRemoteContentSenders() const { return m_remoteSenders; }
    void SetRemoteContentSenders(const std::vector<std::string>& senders);
    // Compared without regard to case; false for an empty address.
    bool IsRemoteContentSender(const std::string& address) const;

    // Where the Results dialog's "support page" points.
    const std::string& GetSupportPageURL() const { return m_supportURL; }
    void SetSupportPageURL(const std::string& v) { m_supportURL = v; }

private:
    std::string m_profile;
    std::string m_name, m_sendName;
    int m_client = 0;
    bool m_checkDefault = true;
    bool m_offerAccountSetup = true;
    bool m_restrictEmail = false;
    bool m_emptyTrash = false;
    bool m_removeReadMail = false;
    int m_removeReadMailDays = 30;
    bool m_markAsRead = true;
    int m_markAsReadSeconds = 2;
    int m_playSound = 1;
    std::string m_playSoundFile;
    bool m_desktopNotification = true;
    bool m_spellCheck = false;
    std::string m_readFont = "Courier New";
    int m_readFontSize = 100;
    int m_readFontStyle = 0;
    std::string m_writeFont = "Courier New";
    int m_writeFontSize = 100;
    int m_writeFontStyle = 0;
    std::vector<CMailServer> m_servers;
    CMailServer m_outgoing{ROLE_OUTGOING_SMTP};
    int m_checkEveryMinutes = 0;
    bool m_notifyOnly = false;
    std::string m_supportURL = "https://localhost/mailbox/support";
    std::vector<std::string> m_remoteSenders;
};

// The registered name of the mail program with that index (0 = this component), as it appears in
// the system's mailto handler; empty for an unknown index.
std::string GetVantoricMailClient(int index);
