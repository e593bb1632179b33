/*
 * Loads a picture file into memory whole or not at all, and words the messages for a cancelled or
 * over-budget decode. The size is held against the budget before the buffer is allocated.
 */
#include "codecs/ModernFiles.h"

#include <QFile>

namespace ModernFiles {

QString CancelledText()
{
    return QStringLiteral("画像の読み込みを中止しました。");
}

QString OverBudgetText(QSize size, qint64 need, qint64 budget)
{
    // Rounds up to whole units of 2^20 bytes, so a need one byte over a 100 MB budget reads as 101
    // MB against 100.
    const auto mb = [](qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); };
    return QStringLiteral("この %1 x %2 の画像を読み込むには約 %3 MB が要り、許される %4 MB を超えます。")
        .arg(size.width())
        .arg(size.height())
        .arg(mb(need), mb(budget));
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
    // A short count fails even without a device error, as when the file shrank after its size was
    // taken; *bytes is then left untouched.
    if (file.read(data.data(), size) != size) {
        *error = file.error() != QFileDevice::NoError
                     ? file.errorString()
                     : QStringLiteral("読み込み中にファイルが変わりました。");
        return false;
    }
    *bytes = std::move(data);
    return true;
}

} // namespace ModernFiles
