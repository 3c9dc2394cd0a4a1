/*
 * Keeps the variable-length texts of a message record in one heap block: three 16-bit recipient
 * counts, a table of 32-bit end offsets, then the characters without terminators. Readers find a
 * text by its slot number and hand out views into the block. Setters unpack the block into views,
 * change one field and let SetTexts build a whole new block, so a setter invalidates the views
 * handed out before it.
 */
#include "maileng/CMessageInfo.h"

#include <cstring>

namespace {
constexpr std::size_t kFixedSlots = 4; // subject, sender name, sender address, send error
constexpr std::size_t kHeader = 3 * sizeof(std::uint16_t);

std::uint16_t Count(const char* block, int list)
{
    std::uint16_t n = 0;
    if (block)
        std::memcpy(&n, block + list * sizeof(std::uint16_t), sizeof n);
    return n;
}

std::size_t SlotCount(const char* block)
{
    // Each recipient takes two slots, name then address: two To and one Cc give 4 + 2 * 3 = 10.
    return kFixedSlots + 2u * (std::size_t(Count(block, 0)) + Count(block, 1) + Count(block, 2));
}

std::uint32_t End(const char* block, std::size_t slot)
{
    std::uint32_t e = 0;
    // The table starts at byte 6, which is not a multiple of four, so the offset is copied out
    // instead of being read through a uint32_t pointer. The block must not be null here.
    std::memcpy(&e, block + kHeader + slot * sizeof(std::uint32_t), sizeof e);
    return e;
}

std::size_t BlockBytes(const char* block)
{
    if (!block)
        return 0;
    const std::size_t slots = SlotCount(block);
    // The last end offset is also the number of characters. Subject "Hi", sender "Al" and "a@b",
    // no error and no recipients give the ends 2, 4, 7, 7, so the block has 6 + 16 + 7 = 29 bytes.
    return kHeader + slots * sizeof(std::uint32_t) + End(block, slots - 1);
}
} // namespace

CMessageInfo::CMessageInfo(const CMessageInfo& other)
    : m_received(other.m_received), m_headerDate(other.m_headerDate), m_sent(other.m_sent),
      m_messageId(other.m_messageId), m_folderId(other.m_folderId), m_size(other.m_size),
      m_state(other.m_state), m_unread(other.m_unread), m_hasAttachments(other.m_hasAttachments),
      m_hasSender(other.m_hasSender), m_bodyType(other.m_bodyType)
{
    if (const std::size_t n = BlockBytes(other.m_block.get())) {
        m_block = std::make_unique_for_overwrite<char[]>(n);
        std::memcpy(m_block.get(), other.m_block.get(), n);
    }
}

CMessageInfo& CMessageInfo::operator=(const CMessageInfo& other)
{
    if (this != &other) {
        // The copy is made first and then moved in, so a failed allocation leaves this record as
        // it was.
        CMessageInfo copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// A text begins where the one before it ends: with the ends 2, 4, 7, 7, slot 2 covers characters 4
// to 6. A record without a block, or a slot past the last, gives an empty view.
std::string_view CMessageInfo::Slot(std::size_t slot) const
{
    const char* b = m_block.get();
    if (!b || slot >= SlotCount(b))
        return {};
    const std::size_t slots = SlotCount(b);
    const char* chars = b + kHeader + slots * sizeof(std::uint32_t);
    const std::uint32_t begin = slot == 0 ? 0 : End(b, slot - 1);
    return std::string_view(chars + begin, End(b, slot) - begin);
}

// Copies no characters: the result points into the current block and is good only until that block
// is replaced. The slots are walked in the order in which SetTexts writes them.
CMessageInfo::TTexts CMessageInfo::Unpack() const
{
    TTexts t;
    t.subject = Slot(0);
    t.hasSender = HasSender();
    t.sender = TAddressView{Slot(1), Slot(2)};
    t.lastSendError = Slot(3);
    std::size_t slot = kFixedSlots;
    for (int l = 0; l < 3; ++l) {
        const std::uint16_t n = Count(m_block.get(), l);
        for (std::uint16_t i = 0; i < n; ++i, slot += 2)
            t.lists[l].push_back(TAddressView{Slot(slot), Slot(slot + 1)});
    }
    return t;
}

void CMessageInfo::SetTexts(const TTexts& t)
{
    // This order is the slot numbering that the getters rely on. A missing sender still fills
    // slots 1 and 2 with empty texts, so later slots do not shift; m_hasSender tells it from a
    // sender whose texts are empty.
    std::vector<std::string_view> strings{t.subject, t.hasSender ? t.sender.name : std::string_view{},
                                          t.hasSender ? t.sender.address : std::string_view{},
                                          t.lastSendError};
    std::uint16_t counts[3] = {};
    for (int l = 0; l < 3; ++l) {
        // A record never holds more than 65535 recipients per list; the rest are not shown.
        const std::size_t n = std::min<std::size_t>(t.lists[l].size(), 0xFFFF);
        counts[l] = static_cast<std::uint16_t>(n);
        for (std::size_t i = 0; i < n; ++i) {
            strings.push_back(t.lists[l][i].name);
            strings.push_back(t.lists[l][i].address);
        }
    }
    std::size_t chars = 0;
    for (auto s : strings)
        chars += s.size();
    const std::size_t total = kHeader + strings.size() * sizeof(std::uint32_t) + chars;
    auto block = std::make_unique_for_overwrite<char[]>(total);
    std::memcpy(block.get(), counts, sizeof counts);
    char* ends = block.get() + kHeader;
    char* out = ends + strings.size() * sizeof(std::uint32_t);
    std::uint32_t pos = 0;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        // An empty view may have a null data pointer, which memcpy must not get even for zero
        // bytes.
        if (!strings[i].empty())
            std::memcpy(out + pos, strings[i].data(), strings[i].size());
        pos += static_cast<std::uint32_t>(strings[i].size());
        std::memcpy(ends + i * sizeof(std::uint32_t), &pos, sizeof pos);
    }
    m_hasSender = t.hasSender ? 1 : 0;
    // The views in t may point into the old block: replace it only now.
    m_block = std::move(block);
}

TAddressView CMessageInfo::GetSenderView() const
{
    if (!HasSender())
        return {};
    return TAddressView{Slot(1), Slot(2)};
}

std::unique_ptr<TAddress> CMessageInfo::GetSender() const
{
    if (!HasSender())
        return nullptr;
    return std::make_unique<TAddress>(GetSenderView().ToAddress());
}

void CMessageInfo::SetSender(const TAddress& sender)
{
    TTexts t = Unpack();
    t.hasSender = true;
    // These views point into the caller's strings, which need to live only until SetTexts has
    // copied them.
    t.sender = TAddressView{sender.name, sender.address};
    SetTexts(t);
}

void CMessageInfo::ClearSender()
{
    TTexts t = Unpack();
    t.hasSender = false;
    t.sender = {};
    SetTexts(t);
}

std::string_view CMessageInfo::GetSubject() const
{
    return Slot(0);
}

void CMessageInfo::SetSubject(std::string_view subject)
{
    const std::string copy(subject); // subject may be a view into this record
    TTexts t = Unpack();
    t.subject = copy;
    SetTexts(t);
}

std::string_view CMessageInfo::GetLastSendError() const
{
    return Slot(3);
}

void CMessageInfo::SetLastSendError(std::string_view error)
{
    const std::string copy(error);
    TTexts t = Unpack();
    t.lastSendError = copy;
    SetTexts(t);
}

std::size_t CMessageInfo::GetRecipientCount(ERecipientList list) const
{
    if (list < RL_TO || list > RL_BCC)
        return 0;
    return Count(m_block.get(), list);
}

TAddressView CMessageInfo::GetRecipient(ERecipientList list, std::size_t index) const
{
    if (index >= GetRecipientCount(list))
        return {};
    std::size_t slot = kFixedSlots;
    // Skips the pairs of the lists before this one: with two To recipients, the first Cc is at 4 +
    // 2 * 2 = 8, its address at 9.
    for (int l = 0; l < list; ++l)
        slot += std::size_t{2} * Count(m_block.get(), l);
    slot += 2 * index;
    return TAddressView{Slot(slot), Slot(slot + 1)};
}

std::vector<TAddress> CMessageInfo::GetRecipients(ERecipientList list) const
{
    std::vector<TAddress> out;
    const std::size_t n = GetRecipientCount(list);
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(GetRecipient(list, i).ToAddress());
    return out;
}

void CMessageInfo::SetRecipients(ERecipientList list, const std::vector<TAddress>& addresses)
{
    if (list < RL_TO || list > RL_BCC)
        return;
    TTexts t = Unpack();
    t.lists[list].clear();
    for (const TAddress& a : addresses)
        t.lists[list].push_back(TAddressView{a.name, a.address});
    SetTexts(t);
}

std::string CMessageInfo::JoinedDisplayNames(ERecipientList list) const
{
    std::string out;
    const std::size_t n = GetRecipientCount(list);
    for (std::size_t i = 0; i < n; ++i) {
        if (i)
            out += "; ";
        out += GetRecipient(list, i).Display();
    }
    return out;
}

std::size_t CMessageInfo::TextBlockBytes() const
{
    return BlockBytes(m_block.get());
}
