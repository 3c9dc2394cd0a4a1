#pragma once
// A message parsed once and the views every reading function shares. Internal to engine/mime.
// Thread: any (one object per thread).

#include "engine/mime/MimeMessage.h"
#include "engine/mime/MimeStructure.h"

#include <optional>
#include <string>
#include <string_view>

namespace mime {

class CParsedMessage
{
public:
    explicit CParsedMessage(std::string_view raw);

    GMimeMessage* Message() const { return m_message.get(); } // borrowed; may be nullptr
    GMimeObject* Object() const { return m_message ? GMIME_OBJECT(m_message.get()) : nullptr; }
    const TMessageLayout& Layout() const { return m_layout; }

    // The text body: the text part, else text made from the HTML part, else (nothing readable
    // at all) the raw message's body, so a broken message still shows what it holds.
    std::string TextBody() const;
    // The HTML body, or the text body as HTML.
    std::string HtmlBody() const;

private:
    std::optional<std::string> m_cleaned; // raw with its header block cleaned, when it needed it
    std::string_view m_raw;
    gmw::GPtr<GMimeMessage> m_message;
    TMessageLayout m_layout;
};

TParsedHeaders HeadersOf(const CParsedMessage& m);

// The fields of the top-level header block as written (content fields included, which GMime
// files under the body part), folded lines joined, values not decoded. Lines that are no field
// are skipped.
std::vector<std::pair<std::string, std::string>> RawFields(std::string_view raw);

// "Name <address>", or whichever of the two is there.
std::string FormatAddress(const TAddress& a);
std::string FormatAddressList(const std::vector<TAddress>& list);

} // namespace mime
