#include "codecs/WmfDecoder.h"

#include "codecs/WmfCanvas.h"
#include "codecs/WmfPlayer.h"
#include "codecs/WmfRecords.h"
#include "codecs/WmfWork.h"

using namespace Wmf;

QSize WmfPictureSize(const QByteArray& data, QString* error)
{
    Header h;
    Frame f;
    if (!ParseHeader(data, &h, error) || !FrameOf(data, h, &f, error))
        return QSize();
    return f.size;
}

QImage DecodeWmf(const QByteArray& data, QString* error, const DecodeControl& control)
{
    Header h;
    Frame f;
    if (!ParseHeader(data, &h, error) || !FrameOf(data, h, &f, error))
        return QImage();
    const qint64 pictureBytes = qint64(f.size.width()) * f.size.height() * 4;
    if (pictureBytes > control.memoryBudget) {
        Fail(error,
             QStringLiteral("メタファイルの %1 x %2 ピクセルの画像には、画像 1 枚に許される %3 MB より多くの"
                            "メモリが要ります。")
                 .arg(f.size.width())
                 .arg(f.size.height())
                 .arg(control.memoryBudget / (1024 * 1024)));
        return QImage();
    }
    {
        // The whole file is priced first: a file past a budget fails before
        // its picture is made, and so does a damaged one, unless a bitmap
        // the pricing did not decode may hold an earlier fault for drawing
        // to report.
        WorkBudget budget(control, pictureBytes);
        Canvas pricing(f.size, &budget);
        Player player(h, f, &pricing, &budget);
        if (!player.Play(data, error) &&
            (budget.Stopped() != WorkBudget::Stop::None || !pricing.SkippedDecodes()))
            return QImage();
    }
    QImage image(f.size, QImage::Format_RGB32);
    if (image.isNull()) {
        Fail(error, QStringLiteral("%1 x %2 の画像を作るメモリが足りません。")
                        .arg(f.size.width())
                        .arg(f.size.height()));
        return QImage();
    }
    image.fill(Qt::white);
    WorkBudget budget(control, pictureBytes);
    Canvas canvas(f.size, &budget);
    canvas.Begin(&image);
    Player player(h, f, &canvas, &budget);
    const bool played = player.Play(data, error);
    canvas.End();
    return played ? image : QImage();
}
