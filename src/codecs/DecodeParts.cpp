#include "codecs/DecodeParts.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace DecodeParts {

// The least size a picture of size may be read at to cover minSize, keeping
// its shape; size itself when no smaller one does.
QSize CoveringSize(QSize size, QSize minSize)
{
    if (!minSize.isValid() || minSize.isEmpty() || size.isEmpty())
        return size;
    const double f =
        std::max(double(minSize.width()) / size.width(), double(minSize.height()) / size.height());
    if (f >= 1)
        return size;
    return QSize(std::max(1, int(std::ceil(size.width() * f))),
                 std::max(1, int(std::ceil(size.height() * f))));
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString CancelledText()
{
    return QStringLiteral("画像の読み込みを中止しました。");
}

QString OverBudgetText(QSize size, qint64 need, qint64 budget)
{
    const auto mb = [](qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); };
    return QStringLiteral("この %1 x %2 の画像を読み込むには約 %3 MB が要り、許される %4 MB を超えます。")
        .arg(size.width())
        .arg(size.height())
        .arg(mb(need), mb(budget));
}

// Transparent parts show the surface behind them.
QImage OnBackground(QImage image, QRgb background)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return image;
    QImage out(image.size(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    out.fill(QColor::fromRgb(background));
    QPainter p(&out);
    p.drawImage(0, 0, image);
    p.end();
    return out;
}

QImage OnWhite(QImage image)
{
    return OnBackground(std::move(image), 0xffffffff);
}

// Qt's readers check each picture they allocate against one process-wide
// limit. It is set once, to what a single picture may take under the default
// budget (the estimate below counts two); the budget of each decode is
// checked here before Qt is asked to read.
void LimitQtAllocations()
{
    static std::once_flag once;
    std::call_once(
        once, [] { QImageReader::setAllocationLimit(int(DecodeControl::kDefaultMemoryBudget / 2 >> 20)); });
}

bool ReadWhole(const QString& path, qint64 budget, const DecodeControl& control, QByteArray* bytes,
               QString* error)
{
    if (control.Cancelled()) {
        *error = CancelledText();
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    if (size <= 0) {
        *error = QStringLiteral("ファイルが空です。");
        return false;
    }
    if (size > budget) {
        *error = QStringLiteral("ファイルが大きすぎて読み込めません (%1 バイト)。").arg(size);
        return false;
    }
    QByteArray data(size, Qt::Uninitialized);
    if (data.size() != size) {
        *error = QStringLiteral("ファイルを読み込むメモリが足りません。");
        return false;
    }
    if (file.read(data.data(), size) != size) {
        *error = file.error() != QFileDevice::NoError
                     ? file.errorString()
                     : QStringLiteral("読み込み中にファイルが変わりました。");
        return false;
    }
    *bytes = std::move(data);
    return true;
}

} // namespace DecodeParts
