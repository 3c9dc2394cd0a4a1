#pragma once
// Small, forgiving HTML text helpers for mail bodies (not a general HTML parser: broken markup
// gives a reasonable result, never a crash). All input and output is UTF-8. Thread: any.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mime {

// Readable text of an HTML body: tags stripped (scripts, styles and the title dropped),
// entities decoded, block elements and <br> turned into line breaks, other whitespace folded.
std::string HtmlToText(std::string_view html);
// Decodes character references (&amp; &#233; &#xE9; and every HTML5 name, as the HTML5 parser reads them).
std::string DecodeEntities(std::string_view text);
// Plain text as a small HTML page that keeps its lines.
std::string TextToHtml(std::string_view text);
// Text escaped for HTML content and attribute values.
std::string EscapeHtml(std::string_view text);

// The charset an HTML text declares in a <meta> near its start, lower case; "" when none.
std::string SniffHtmlCharset(std::string_view html);
// The HTML with every <meta> charset declaration removed and <meta charset="utf-8"> put where
// a browser looks for it (inside <head>, or at the very start).
std::string DeclareUtf8(std::string_view html);

// The Content-IDs a body refers to with cid: URLs (percent-decoded), in order of appearance.
std::vector<std::string> CidReferences(std::string_view html);
// Replaces each cid:ID whose ID is a key of urls by the mapped URL; other references stay.
std::string RewriteCidReferences(std::string_view html, const std::map<std::string, std::string>& urls);
// A file name as a relative URL (every byte but unreserved ones percent-encoded).
std::string FileNameToUrl(std::string_view name);

} // namespace mime
