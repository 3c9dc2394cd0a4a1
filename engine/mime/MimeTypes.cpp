#include "mime/MimeTypes.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace mime
{

std::string GuessMimeType(std::string_view name)
{
    static const std::pair<const char*, const char*> kTypes[] = {
        {"txt", "text/plain"}, {"text", "text/plain"}, {"log", "text/plain"}, {"csv", "text/csv"},
        {"htm", "text/html"}, {"html", "text/html"}, {"css", "text/css"}, {"xml", "application/xml"},
        {"json", "application/json"}, {"ics", "text/calendar"}, {"vcf", "text/vcard"}, {"md", "text/markdown"},
        {"rtf", "application/rtf"}, {"pdf", "application/pdf"}, {"png", "image/png"}, {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"}, {"jpe", "image/jpeg"}, {"gif", "image/gif"}, {"bmp", "image/bmp"},
        {"tif", "image/tiff"}, {"tiff", "image/tiff"}, {"svg", "image/svg+xml"}, {"webp", "image/webp"},
        {"ico", "image/vnd.microsoft.icon"}, {"heic", "image/heic"}, {"mp3", "audio/mpeg"}, {"wav", "audio/wav"},
        {"ogg", "audio/ogg"}, {"flac", "audio/flac"}, {"mp4", "video/mp4"}, {"mpeg", "video/mpeg"},
        {"mov", "video/quicktime"}, {"avi", "video/x-msvideo"}, {"webm", "video/webm"}, {"zip", "application/zip"},
        {"gz", "application/gzip"}, {"tgz", "application/gzip"}, {"bz2", "application/x-bzip2"},
        {"xz", "application/x-xz"}, {"7z", "application/x-7z-compressed"}, {"tar", "application/x-tar"},
        {"rar", "application/vnd.rar"}, {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"odt", "application/vnd.oasis.opendocument.text"},
        {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
        {"odp", "application/vnd.oasis.opendocument.presentation"}, {"eml", "message/rfc822"},
        {"js", "text/javascript"}, {"sh", "application/x-sh"}, {"asc", "application/pgp-signature"}};
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 >= name.size())
        return "application/octet-stream";
    std::string ext(name.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [e, type] : kTypes)
        if (ext == e)
            return type;
    return "application/octet-stream";
}

}  // namespace mime
