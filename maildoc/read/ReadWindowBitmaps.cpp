// The read window's toolbar strips: nine buttons, large and small, normal, hot and disabled. The
// buttons it shares with the mailbox look as they do there.

#include "maildoc/base/BitmapTable.h"

void BitmapTable::AddReadWindowRows(std::vector<Entry>& v)
{
    const std::vector<const char*> icons = {"toolbar/reply", "toolbar/replyall", "toolbar/forward",
                                            "read/save",     "toolbar/delete",   "toolbar/junk",
                                            "toolbar/print", "read/addsender",   "toolbar/filter"};
    v.push_back({6020, 6079, 306, 26, State::Normal, icons});
    v.push_back({6016, 6075, 306, 26, State::Hot, icons});
    v.push_back({6017, 6076, 306, 26, State::Disabled, icons});
    v.push_back({6042, 6089, 306, 16, State::Normal, icons});
    v.push_back({6041, 6088, 306, 16, State::Hot, icons});
    v.push_back({6040, 6087, 306, 16, State::Disabled, icons});
}
