#include "engine/mime/MimeTypes.h"

#include <gio/gio.h>

namespace mime {

std::string GuessMimeType(std::string_view name)
{
    // The system's shared MIME database, which every other program on the desktop types files
    // with; only the name is looked at (the content may not be readable yet, or at all).
    const std::string file(name);
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(file.c_str(), nullptr, 0, &uncertain); // owned
    gchar* mimeType = type ? g_content_type_get_mime_type(type) : nullptr;    // owned
    std::string out = mimeType && *mimeType ? mimeType : "application/octet-stream";
    g_free(mimeType);
    g_free(type);
    // A name the database does not know comes back as a guess of some other kind.
    if (uncertain || out.find('/') == std::string::npos)
        out = "application/octet-stream";
    return out;
}

} // namespace mime
