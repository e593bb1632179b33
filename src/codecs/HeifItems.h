#pragma once

#include <QByteArrayView>
#include <QSize>
#include <QtGlobal>

// What a HEIF file's own boxes say of an item that libheif composes itself
// (a grid of tiles, an overlay) rather than hands to a codec: libheif sizes
// the picture it allocates by that item's data, not by its ispe property.
struct ComposedItem
{
    bool composed = false; // a 'grid' or an 'iovl' item
    bool readable = false; // its data was found and holds a size
    QSize size;            // the output size its data gives
};

ComposedItem ReadComposedItem(QByteArrayView file, quint32 itemId);
