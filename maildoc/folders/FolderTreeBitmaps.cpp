// The folder tree's image strip: twelve 19 x 16 cells, in the order the tree's icon numbers use.

#include "maildoc/base/BitmapTable.h"

void BitmapTable::AddFolderTreeRows(std::vector<Entry>& rows)
{
    rows.push_back(
        {6005,
         6064,
         228,
         16,
         State::Normal,
         {"folders/mailbox", "folders/tray_in", "folders/tray_out", "folders/envelope", "folders/trash_empty",
          "folders/trash_full", "folders/folder_page", "folders/folder_closed", "folders/folder_open",
          "folders/folder_open_page", "folders/folder_torn", "folders/folder_open_torn"}});
}
