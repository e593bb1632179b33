/*
 * Reads a file's properties with one statx call and switches its owner write bit with stat and
 * chmod. Both ways follow links and turn a failed call into a SystemError.
 */
#include "platform/FileAttributes.h"

#include "platform/Error.h"
#include "platform/LocalTime.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

QDateTime TimeOf(const struct statx_timestamp& t)
{
    return LocalDateTime(qint64(t.tv_sec));
}

} // namespace

FileFacts FactsOfFile(const QString& path)
{
    struct statx stx;
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0,
                STATX_MODE | STATX_ATIME | STATX_MTIME | STATX_BTIME, &stx) != 0)
        throw SystemError(errno);
    FileFacts facts;
    facts.readOnly = (stx.stx_mode & S_IWUSR) == 0;
    // Taken from the name as given, so a link is judged by its own name, not its target's.
    facts.hidden = QFileInfo(path).fileName().startsWith(QLatin1Char('.'));
    RefreshLocalTimeZone();
    // statx can succeed without a birth time; created then stays empty.
    if (stx.stx_mask & STATX_BTIME)
        facts.created = TimeOf(stx.stx_btime);
    facts.accessed = TimeOf(stx.stx_atime);
    facts.modified = TimeOf(stx.stx_mtime);
    return facts;
}

void SetReadOnly(const QString& path, bool readOnly)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st;
    if (::stat(p.constData(), &st) != 0)
        throw SystemError(errno);
    mode_t mode = st.st_mode & 07777;
    // Read-only turns 0664 into 0464, and switching back gives 0664 again.
    mode = readOnly ? (mode & ~mode_t(S_IWUSR)) : (mode | S_IWUSR);
    if (::chmod(p.constData(), mode) != 0)
        throw SystemError(errno);
}
