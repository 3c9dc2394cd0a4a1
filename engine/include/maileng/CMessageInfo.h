#pragma once
// The engine's record of one message. A record from CMessageMgr::GetMessageInfo belongs to the
// caller, who deletes it. A list of a whole folder holds one per row, so the record is compact:
// every text (subject, sender, recipients, last send error) lives in one heap block, and the
// accessors hand out views into it. A view stays valid until the record is changed or destroyed.
// Not synchronised: one thread at a time per record.

#include "maileng/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One address seen through a record: valid while the record is unchanged.
struct TAddressView
{
    std::string_view name;
    std::string_view address;
    // What lists show: the display name, or the address when the name is empty.
    std::string_view Display() const { return name.empty() ? address : name; }
    TAddress ToAddress() const { return TAddress{std::string(name), std::string(address)}; }
};

enum ERecipientList : int
{
    RL_TO = 0,
    RL_CC = 1,
    RL_BCC = 2,
};

class CMessageInfo
{
public:
    CMessageInfo() = default;
    ~CMessageInfo() = default;
    CMessageInfo(const CMessageInfo& other);
    CMessageInfo& operator=(const CMessageInfo& other);
    CMessageInfo(CMessageInfo&&) noexcept = default;
    CMessageInfo& operator=(CMessageInfo&&) noexcept = default;

    MessageID GetMessageID() const { return m_messageId; }
    void SetMessageID(MessageID id) { m_messageId = id; }
    FolderID GetFolderID() const { return m_folderId; }
    void SetFolderID(FolderID id) { m_folderId = id; }

    // EMessageState: 0 ordinary, 1 draft, 2 waiting in the Outbox, 3 locked while being sent.
    std::uint32_t GetState() const { return m_state; }
    void SetState(std::uint32_t state) { m_state = static_cast<std::uint8_t>(state); }
    [[nodiscard]] bool GetUnread() const { return m_unread != 0; }
    void SetUnread(bool unread) { m_unread = unread ? 1 : 0; }
    [[nodiscard]] bool GetHasAttachments() const { return m_hasAttachments != 0; }
    void SetHasAttachments(bool v) { m_hasAttachments = v ? 1 : 0; }
    // 1 when the message has an HTML body, 0 plain text (also CMessageMgr::GetMessageBodyType).
    std::uint32_t GetBodyType() const { return m_bodyType; }
    void SetBodyType(std::uint32_t t) { m_bodyType = static_cast<std::uint8_t>(t); }

    // UTC seconds, or NULL_MAIL_DATE / INVALID_MAIL_DATE (Types.h).
    MailDate GetReceivedDate() const { return m_received; }
    void SetReceivedDate(MailDate d) { m_received = d; }
    MailDate GetHeaderDate() const { return m_headerDate; }
    void SetHeaderDate(MailDate d) { m_headerDate = d; }
    MailDate GetSentDate() const { return m_sent; }
    void SetSentDate(MailDate d) { m_sent = d; }

    // Size of the stored message in bytes.
    std::uint32_t GetSize() const { return m_size; }
    void SetSize(std::uint32_t s) { m_size = s; }

    // A message may have no sender (no readable From header).
    [[nodiscard]] bool HasSender() const { return m_hasSender != 0; }
    TAddressView GetSenderView() const; // empty views when there is no sender
    // A copy of the sender, or nullptr when there is none.
    std::unique_ptr<TAddress> GetSender() const;
    void SetSender(const TAddress& sender);
    void ClearSender();

    std::string_view GetSubject() const;
    void SetSubject(std::string_view subject);

    // The error of the last failed attempt to send this Outbox message; empty when none.
    std::string_view GetLastSendError() const;
    void SetLastSendError(std::string_view error);

    std::size_t GetRecipientCount(ERecipientList list) const;
    // index < GetRecipientCount(list); an index out of range gives empty views.
    TAddressView GetRecipient(ERecipientList list, std::size_t index) const;
    std::vector<TAddress> GetRecipients(ERecipientList list) const;
    void SetRecipients(ERecipientList list, const std::vector<TAddress>& addresses);
    std::vector<TAddress> GetTo() const { return GetRecipients(RL_TO); }
    std::vector<TAddress> GetCc() const { return GetRecipients(RL_CC); }
    std::vector<TAddress> GetBcc() const { return GetRecipients(RL_BCC); }
    void SetTo(const std::vector<TAddress>& v) { SetRecipients(RL_TO, v); }
    void SetCc(const std::vector<TAddress>& v) { SetRecipients(RL_CC, v); }
    void SetBcc(const std::vector<TAddress>& v) { SetRecipients(RL_BCC, v); }
    // The display names (address when the name is empty) of a list, joined with "; ".
    std::string JoinedDisplayNames(ERecipientList list) const;

    // Heap bytes this record holds beyond sizeof(CMessageInfo) (the text block).
    std::size_t TextBlockBytes() const;

    // Builds every text at once (what the store does for each record it hands out).
    struct TTexts
    {
        std::string_view subject;
        bool hasSender = false;
        TAddressView sender;
        std::string_view lastSendError;
        std::vector<TAddressView> lists[3];
    };
    void SetTexts(const TTexts& texts);

private:
    TTexts Unpack() const;
    std::string_view Slot(std::size_t slot) const;

    // Block layout: uint16 counts[3], then uint32 ends[n] (end offset of each string, relative to
    // the start of the character area), then the characters. Slots: subject, sender name, sender
    // address, send error, then name and address of every To, Cc and Bcc recipient in order.
    std::unique_ptr<char[]> m_block;
    MailDate m_received = NULL_MAIL_DATE;
    MailDate m_headerDate = NULL_MAIL_DATE;
    MailDate m_sent = NULL_MAIL_DATE;
    MessageID m_messageId = INVALID_MESSAGE_ID;
    FolderID m_folderId = INVALID_FOLDER_ID;
    std::uint32_t m_size = 0;
    std::uint8_t m_state = MS_ORDINARY;
    std::uint8_t m_unread = 0;
    std::uint8_t m_hasAttachments = 0;
    std::uint8_t m_hasSender = 0;
    std::uint8_t m_bodyType = 0;
};
