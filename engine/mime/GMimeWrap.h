#pragma once
// How the engine holds GMime objects. Only the MIME code (engine/mime/) uses GMime, and it holds
// every GMime object through these types, so no reference is taken or dropped by hand:
//   - GPtr<T> owns exactly one GObject reference and drops it on destruction. Adopt() takes a
//     pointer whose reference the caller already owns (GMime's *_new and construct_* results);
//     Borrow() adds a reference to a pointer GMime only lent us (get_* results).
//   - GFreeStr owns a g_malloc'd string (g_free on destruction); TakeString copies it into a
//     std::string and frees it.
//   - Helpers returning a raw pointer say "borrowed" (owned by the object passed in; valid while
//     that object lives) and are never freed by the caller.
// Thread: any. Init() runs g_mime_init() exactly once; the parser options it makes are never
// changed afterwards, so all threads can read them. GMime objects are never shared between
// threads: each call parses its own copy of the message.

#include "maileng/Types.h"

#include <gmime/gmime.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gmw {

template <typename T> class GPtr
{
public:
    GPtr() = default;
    static GPtr Adopt(T* owned)
    {
        GPtr p;
        p.m_p = owned;
        return p;
    }
    static GPtr Borrow(T* lent)
    {
        GPtr p;
        p.m_p = lent;
        if (lent)
            g_object_ref(lent);
        return p;
    }
    ~GPtr() { Reset(); }
    GPtr(GPtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    GPtr& operator=(GPtr&& o) noexcept
    {
        if (this != &o) {
            Reset();
            m_p = o.m_p;
            o.m_p = nullptr;
        }
        return *this;
    }
    GPtr(const GPtr&) = delete;
    GPtr& operator=(const GPtr&) = delete;

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    void Reset()
    {
        if (m_p)
            g_object_unref(m_p);
        m_p = nullptr;
    }

private:
    T* m_p = nullptr;
};

struct GFreeDeleter
{
    void operator()(void* p) const { g_free(p); }
};
using GFreeStr = std::unique_ptr<char, GFreeDeleter>;

// Copies a g_malloc'd string and frees it; nullptr gives "".
std::string TakeString(char* owned);

// g_mime_init() once, and the shared parser options (loose parsing, UTF-8 then windows-1252 for
// undeclared 8-bit text). The options are library-owned: never freed, never modified.
void Init();
GMimeParserOptions* ParserOptions();
// Format options for writing: library-owned, never modified.
GMimeFormatOptions* FormatOptions();

// Parses raw as a message. Owned result; empty when GMime cannot make a message of it.
GPtr<GMimeMessage> ParseMessage(std::string_view raw);

// The decoded bytes (transfer encoding removed) of a leaf part; "" when it has no content.
std::string PartBytes(GMimePart* part);
// The decoded size of a leaf part, without keeping the bytes.
std::uint64_t PartSize(GMimePart* part);
// The bytes of a message/rfc822 part's message as it would be written.
std::string MessagePartBytes(GMimeMessagePart* part);
// Any object as written (headers and content), e.g. a subtree of parts.
std::string ObjectBytes(GMimeObject* object);

// A header value as the message holds it (folded lines joined), turned into UTF-8 text: raw
// 8-bit bytes that are not UTF-8 read as windows-1252, then encoded words decoded.
std::string DecodeHeaderValue(const char* rawValue);
// The same for a structured address list value.
std::vector<TAddress> ParseAddressList(const std::string& rawValue);
// The raw values of every top-level field called name, joined with ", " (address lists may be
// split over several fields). Empty when absent.
std::string JoinedRawHeader(GMimeObject* object, const char* name);
// The first raw value of name, and whether it exists.
bool RawHeader(GMimeObject* object, const char* name, std::string& value);

// The content type of an object as "type/subtype" in lower case ("text/plain" when missing).
std::string MimeTypeOf(GMimeObject* object);
// A content-type parameter (e.g. "charset"), decoded; "" when absent.
std::string ContentTypeParam(GMimeObject* object, const char* name);
// The part's file name: Content-Disposition filename (RFC 2231 / 2047 decoded), else the
// Content-Type name; "" when it has none.
std::string PartFileName(GMimeObject* object);
// True when Content-Disposition says "attachment".
bool IsAttachmentDisposition(GMimeObject* object);
// Content-ID without the angle brackets; "" when absent.
std::string ContentId(GMimeObject* object);

} // namespace gmw
