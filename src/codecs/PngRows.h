#pragma once

#include "codecs/DecodeControl.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

// A PNG read row by row through libpng, keeping only every n-th pixel of
// every n-th row (the one in the middle of each n x n block) for the largest
// n whose picture still covers minSizeFor(stored size): a thumbnail's decode
// holds two rows and the small picture, never the whole one. ARGB32 (RGB32
// without alpha or a transparent colour), 8 bits a sample, as stored: the
// caller turns it upright and draws it on its background.
struct PngReduced
{
    // False when the file is not read this way (no smaller picture is
    // needed, an interlaced file, a size past libpng's limits): the caller
    // then decodes it whole.
    bool handled = false;
    QImage image; // null with the error set when handled and it failed
    QSize stored; // the full stored size
};

// file is read from its start; head is what PngWithoutPixels gave of it.
PngReduced DecodePngReduced(QIODevice* file, QByteArrayView head,
                            const std::function<QSize(QSize stored)>& minSizeFor, QString* error,
                            const DecodeControl& control);

// The file's signature and every whole chunk but the picture data (IDAT),
// read by seeking past those: what the profile and orientation readers need.
// Chunks that would take it past half the budget (or 32 MB) are left out.
QByteArray PngWithoutPixels(QIODevice* file, qint64 budget);
