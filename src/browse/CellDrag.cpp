/*
 * Packs a drag of grid cells into mime data and unpacks it at the drop. Cells travel as a
 * versioned binary record that only the reader here understands, while their files go along as
 * URLs for other programs. Drops from elsewhere are reduced to a list of local files, and two
 * small pointer pictures are painted in code.
 */
#include "browse/CellDrag.h"

#include "platform/Error.h"
#include "platform/FileCopy.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QPainter>
#include <QPolygon>
#include <QUrl>

namespace {

constexpr quint32 kFormatVersion = 1;

// An arrow pointer with a small sheet of paper under it.
QPixmap DragPicture(bool copy)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    const QPolygon arrow({QPoint(0, 0), QPoint(0, 15), QPoint(4, 11), QPoint(7, 17), QPoint(9, 16),
                          QPoint(6, 10), QPoint(11, 10)});
    // The sheet is painted before the arrow, so the arrow covers it where they overlap.
    p.drawRect(10, 14, 13, 15);
    p.drawLine(12, 18, 20, 18);
    p.drawLine(12, 21, 20, 21);
    p.drawLine(12, 24, 18, 24);
    p.drawPolygon(arrow);
    if (copy) {
        p.setBrush(Qt::white);
        p.drawRect(21, 3, 10, 10);
        p.drawLine(23, 8, 29, 8);
        p.drawLine(26, 5, 26, 11);
    }
    return pm;
}

} // namespace

QMimeData* MakeCellDragMimeData(const CellDragData& data)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The reader takes these fields in the same order and widths; a change to either needs a new
    // kFormatVersion.
    out << kFormatVersion << data.sourceFolder << qint32(data.draggedCell) << data.selectedCells;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(CellDragMimeType), bytes);
    if (!data.filePaths.isEmpty()) {
        QList<QUrl> urls;
        QByteArray copied("copy");
        for (const QString& path : data.filePaths) {
            const QUrl url = QUrl::fromLocalFile(path);
            urls.append(url);
            copied += '\n' + url.toEncoded();
        }
        mime->setUrls(urls);
        mime->setData(QString::fromLatin1(GnomeCopiedFilesMimeType), copied);
    }
    return mime;
}

bool ReadCellDragMimeData(const QMimeData* mime, CellDragData& data)
{
    if (!mime || !mime->hasFormat(QString::fromLatin1(CellDragMimeType)))
        return false;
    const QByteArray bytes = mime->data(QString::fromLatin1(CellDragMimeType));
    QDataStream in(bytes);
    quint32 version = 0;
    qint32 dragged = -1;
    // Filled apart from the caller's data, which stays untouched when the record is short or of
    // another version. On success filePaths comes back empty.
    CellDragData read;
    in >> version >> read.sourceFolder >> dragged >> read.selectedCells;
    if (in.status() != QDataStream::Ok || version != kFormatVersion)
        return false;
    read.draggedCell = dragged;
    data = read;
    return true;
}

QStringList DroppedLocalFiles(const QMimeData* mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        // Relative paths are dropped, and a file named twice keeps its first place.
        if (!path.startsWith(QLatin1Char('/')) || files.contains(path))
            continue;
        try {
            if (KindAtPath(path) == PathKind::File)
                files.append(path);
        } catch (const TarnivoError&) {
            // Not to be looked at: not to be copied either.
        }
    }
    return files;
}

QPixmap MoveDragPicture()
{
    return DragPicture(false);
}

QPixmap CopyDragPicture()
{
    return DragPicture(true);
}
