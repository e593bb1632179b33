#pragma once

#include <QByteArrayView>
#include <QList>
#include <QSize>
#include <QtGlobal>

// What a HEIF file's own boxes say of the items that libheif composes itself
// (grids of tiles, overlays) rather than hands to a codec: libheif sizes the
// picture it allocates for one by the item's data, not by its ispe property.
struct ComposedItem
{
    quint32 id = 0;
    bool readable = false; // its data was found and holds a size
    QSize size;            // the output size its data gives
};

// The grid and overlay items that decoding itemId composes: itself, the items
// it is made of, their alpha items, and so on down; with an unreadable one
// when the boxes that say so are damaged.
QList<ComposedItem> ComposedItemsOf(QByteArrayView file, quint32 itemId);
