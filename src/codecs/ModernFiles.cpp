#include "codecs/ModernFiles.h"

#include <QFile>

namespace ModernFiles {

QString CancelledText()
{
    return QStringLiteral("The decode was cancelled.");
}

QString OverBudgetText(QSize size, qint64 need, qint64 budget)
{
    const auto mb = [](qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); };
    return QStringLiteral("Decoding this %1 x %2 picture needs about %3 MB, more than the %4 MB allowed.")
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
        *error = QStringLiteral("The file is empty.");
        return false;
    }
    if (size > budget) {
        *error = QStringLiteral("The file is too large to read (%1 bytes).").arg(size);
        return false;
    }
    QByteArray data(size, Qt::Uninitialized);
    if (data.size() != size) {
        *error = QStringLiteral("Not enough memory to read the file.");
        return false;
    }
    if (file.read(data.data(), size) != size) {
        *error = file.error() != QFileDevice::NoError ? file.errorString()
                                                      : QStringLiteral("The file changed while it was read.");
        return false;
    }
    *bytes = std::move(data);
    return true;
}

} // namespace ModernFiles
