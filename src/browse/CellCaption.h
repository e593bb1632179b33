#pragma once

#include "browse/FolderListing.h"

#include <QString>

// Which items a cell caption shows (the settings dialog's four tick boxes).
struct CaptionItems
{
    bool fileName = true;
    bool fileDate = false;
    bool fileSize = false;
    bool picSize = false;
    bool takenDate = false; // 撮影日, after the others
};

// The caption of a cell: the ticked items in the order name, date, size,
// picture size, date taken, joined by CR (character 13) alone. Empty with nothing ticked.
QString CellCaption(const ListingEntry& entry, const CaptionItems& items);

// The status line of a mouse-down on a cell:
// name│size ﾊﾞｲﾄ│date│width w x height h ﾋﾟｸｾﾙ
QString CellStatusText(const ListingEntry& entry);
