// The image strips of the mailbox and write toolbars, the attachment list, the filter rule list,
// and the spare 16 x 16 image, each with its low-colour twin (the table makes the twin).

#include "maildoc/base/BitmapTable.h"

namespace {
// The three strips of one toolbar size: normal, hot and disabled.
void addToolbar(std::vector<BitmapTable::Entry>& rows, const std::uint32_t (&ids)[3][2], int width,
                int height, const std::vector<const char*>& icons)
{
    using BitmapTable::State;
    const State states[3] = {State::Normal, State::Hot, State::Disabled};
    for (int i = 0; i < 3; ++i)
        rows.push_back({ids[i][0], ids[i][1], width, height, states[i], icons});
}
} // namespace

void BitmapTable::AddMailboxRows(std::vector<Entry>& rows)
{
    // In button order: Read, Write, Reply, Reply All, Forward, Check, Delete, Junk, Address, Print,
    // Filter, Find.
    const std::vector<const char*> icons = {"toolbar/read",     "toolbar/write",   "toolbar/reply",
                                            "toolbar/replyall", "toolbar/forward", "toolbar/check",
                                            "toolbar/delete",   "toolbar/junk",    "toolbar/address",
                                            "toolbar/print",    "toolbar/filter",  "toolbar/find"};
    addToolbar(rows, {{6014, 6073}, {6012, 6071}, {6013, 6072}}, 408, 26, icons);
    addToolbar(rows, {{6039, 6086}, {6037, 6084}, {6038, 6085}}, 408, 16, icons);
    // Not shown anywhere, but part of the component's bitmaps.
    rows.push_back({6008, 6067, 16, 16, State::Normal, {"misc/envelope"}});
}

void BitmapTable::AddWriteWindowRows(std::vector<Entry>& rows)
{
    // Send, Spelling, Addresses, Attach, Print.
    const std::vector<const char*> icons = {"toolbar/send", "toolbar/spelling", "toolbar/addresses",
                                            "toolbar/attach", "toolbar/print"};
    addToolbar(rows, {{6018, 6077}, {6019, 6078}, {6015, 6074}}, 170, 26, icons);
    addToolbar(rows, {{6045, 6092}, {6044, 6091}, {6043, 6090}}, 170, 16, icons);
    // The attachment strip's list: a file, and a picture.
    rows.push_back({6022, 6080, 32, 16, State::Normal, {"attach/attachment", "attachments/picture"}});
}

void BitmapTable::AddFilterRows(std::vector<Entry>& rows)
{
    // A rule's state: on (check mark), off (empty box), waiting for its folder (prohibition sign).
    rows.push_back(
        {6049, 6093, 48, 16, State::Normal, {"filters/enabled", "filters/disabled", "filters/needsfolder"}});
}
