#pragma once

#include "codecs/DecodeControl.h"

#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QWaitCondition>

// JPEG XL (.jxl) through libjxl, upright: the orientation the codestream
// carries is applied as the library's rows come in. An animation gives its
// first frame, layers are merged as the file says.
//
// With minSize valid, a lossy file's decode stops at the eighth-size picture
// it codes first when that covers minSize, and the result is that smaller
// picture (a file with alpha has none). Otherwise, and for lossless files,
// the whole picture is decoded. *fullSize (when given) is its upright size.
// Such a thumbnail of a large picture first waits for its turn
// (JxlThumbnailTurns).
//
// Bounds: the file is read only when its size is within control.memoryBudget,
// and what the decode needs (the library's planes of 32 bits a sample for
// every colour and extra channel, and the result) is worked out from the
// header and checked against the budget before the library decodes a pixel.
// The coded data is handed to the library a piece at a time, so
// control.cancelled is looked at between pieces. Null on failure with *error
// set; never a partial picture (a file that ends early fails). The result is
// RGB32, or ARGB32 when the picture has alpha, with the colour profile of its
// pixels as its colour space.
QImage DecodeJxlFile(const QString& path, QSize minSize, QSize* fullSize, QString* error,
                     const DecodeControl& control = {});

// Thumbnail decodes of large JPEG XL pictures (their planes 64 MB or more:
// 4 megapixels, 3.2 with alpha) take turns across threads, a quarter as many
// at once as there are processors (at least one): even the coarse picture's
// decode holds some 30 to 50 MB of the library's workspace at 12 megapixels,
// and a picture it must decode whole (with alpha, or stored lossless: it
// codes no coarse picture first there) hundreds, while the library spreads
// the coarse picture of one over about four threads.
class JxlThumbnailTurns
{
public:
    static JxlThumbnailTurns& Shared();

    int AtOnce() const { return atOnce_; }
    // Waits for a free turn; false when control is cancelled first.
    bool Take(const DecodeControl& control);
    void Give();
    int Waiting() const;

private:
    JxlThumbnailTurns();

    const int atOnce_;
    mutable QMutex mutex_;
    QWaitCondition freed_;
    int free_;
    int waiting_ = 0;
};
