/*
 * Turns one listing entry into text for display, a caption of chosen items or a fixed status line,
 * sharing one wording for the picture size.
 */
#include "browse/CellCaption.h"

#include "platform/LocaleFormat.h"

namespace {

void AppendLine(QString& s, const QString& line)
{
    // The CR goes before a line, so size and picture size alone give size, CR, picture size, with
    // none at either end.
    if (!s.isEmpty())
        s += QChar(13);
    s += line;
}

// Gives "0 w x 0 h" while the entry's picture size is still unknown.
QString PictureSizeText(const ListingEntry& e)
{
    return QString::number(e.picWidth) + QStringLiteral(" w x ") + QString::number(e.picHeight) +
           QStringLiteral(" h");
}

} // namespace

QString CellCaption(const ListingEntry& entry, const CaptionItems& items)
{
    QString s;
    if (items.fileName)
        s = entry.fileName;
    if (items.fileDate)
        AppendLine(s, FormatDateTime(entry.Date()));
    if (items.fileSize)
        AppendLine(s, FormatGrouped(entry.size, true) + QStringLiteral(" ﾊﾞｲﾄ"));
    if (items.picSize)
        AppendLine(s, PictureSizeText(entry));
    if (items.takenDate)
        AppendLine(s, FormatDateTime(entry.Taken()));
    return s;
}

QString CellStatusText(const ListingEntry& entry)
{
    const QString bar = QStringLiteral("│");
    return entry.fileName + bar + FormatGrouped(entry.size, true) + QStringLiteral(" ﾊﾞｲﾄ") + bar +
           FormatDateTime(entry.Date()) + bar + PictureSizeText(entry) + QStringLiteral(" ﾋﾟｸｾﾙ");
}
