#include "catalog/CatalogMaintenance.h"

#include "catalog/CatalogDb.h"
#include "catalog/CatalogRows.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/FolderReader.h"
#include "platform/LocaleFormat.h"
#include "platform/Prompter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace CatalogMaintenance {

namespace {

// Clears the way for the compacted copy. Whatever is at tempPath is removed
// only when it is one of the program's own catalogs (a copy left by a run
// that was stopped); anything else stays where it is and the compaction ends.
void ClearTempPath(const QString& tempPath)
{
    if (!MeasureEntry(tempPath))
        return;
    if (!IsOwnCatalogFile(tempPath))
        throw DbError(QStringLiteral(
                          "'%1' はこのプログラムのデータベースではないため、削除せずに最適化を中止しました。")
                          .arg(tempPath));
    if (!QFile::remove(tempPath))
        throw DbError(QStringLiteral("'%1' を削除できません。").arg(tempPath));
}

const QByteArray kMarkFirstLine = "Tarnivo compaction";
const QByteArray kMarkLastLine = "end";

// Every file a compaction into tempPath may make and leave when it is killed:
// the compacted copy and the engine's journals beside it, and the copy
// beside the catalog when the two are on different file systems.
QStringList CompactionFiles(const QString& catalogPath, const QString& tempPath)
{
    return {tempPath, tempPath + QStringLiteral("-journal"), tempPath + QStringLiteral("-wal"),
            tempPath + QStringLiteral("-shm"), CompactedCopyPath(catalogPath)};
}

void RemoveFiles(const QStringList& paths)
{
    for (const QString& path : paths)
        if (const QFileInfo info(path); info.isFile() || info.isSymLink())
            QFile::remove(path);
}

// The mark of a compaction under way: written whole, and synced, before the
// compaction makes anything; removed after what it made is gone.
class CompactionMark
{
public:
    CompactionMark(const QString& catalogPath, const QString& tempPath)
        : lock_(CompactionMarkPath(catalogPath), FileLock::Open::Create),
          files_(CompactionFiles(catalogPath, tempPath)), path_(CompactionMarkPath(catalogPath))
    {
        if (!lock_.Held())
            throw DbError(QStringLiteral("'%1' を使えません。ほかの最適化が実行中です。").arg(path_));
        QByteArray content = kMarkFirstLine + '\n';
        for (const QString& f : files_)
            content += QFile::encodeName(f) + '\n';
        lock_.Write(content + kMarkLastLine + '\n');
    }
    ~CompactionMark()
    {
        RemoveFiles(files_);
        QFile::remove(path_);
    }
    CompactionMark(const CompactionMark&) = delete;
    CompactionMark& operator=(const CompactionMark&) = delete;

private:
    FileLock lock_;
    QStringList files_;
    QString path_;
};

// Steps 1 to 5 shared by both buttons. Returns false when the folder was refused.
bool CheckFolderAndFigures(const QString& boxText, const QList<Volume>& volumes,
                           const QString& badNameMessage, const QString& missingMessage,
                           const FiguresSource& figuresOf, FolderButtonResult& result, qint64& freeBytes)
{
    result.boxText = boxText;
    // A "drive name" here is a volume's mount path: the text must be an
    // absolute path on one of them.
    if (!boxText.startsWith(QLatin1Char('/')) || VolumeIndexOf(volumes, boxText) < 0) {
        Prompt().Message(badNameMessage, Prompter::Icon::Exclamation);
        return false;
    }
    result.boxText = WithSlash(boxText);
    if (!QFileInfo(result.boxText).isDir()) {
        Prompt().Message(missingMessage, Prompter::Icon::Exclamation, QString());
        return false;
    }
    // From here a failing step is skipped; free space that cannot be read
    // counts as none.
    freeBytes = 0;
    try {
        const DriveFigures f = figuresOf(result.boxText);
        freeBytes = f.freeBytes;
        result.figures = FiguresTextsOf(f);
        result.figuresShown = true;
    } catch (const TarnivoError&) {
    }
    return true;
}

// The folder of the catalog in use, as the box shows a folder; otherwise
// when none is in use.
QString InUseFolder(const QString& catalogPath, const QString& otherwise)
{
    if (catalogPath.isEmpty())
        return otherwise;
    return catalogPath.left(catalogPath.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

void CompactCatalog(const QString& catalogPath, const QString& tempPath)
{
    if (!QFileInfo(catalogPath).isFile())
        throw DbError(QStringLiteral("ファイル '%1' が見つかりません。").arg(catalogPath));
    if (QFileInfo(tempPath).absoluteFilePath() == QFileInfo(catalogPath).absoluteFilePath())
        throw DbError(QStringLiteral("'%1' は一時ファイルに使えません。").arg(tempPath));
    // Compacting a damaged file would carry over only what the engine can
    // still read, and hide the damage.
    if (const QString damage = CatalogDamage(catalogPath, CheckDepth::Full); !damage.isEmpty())
        throw CatalogDamaged(damage);
    // What a killed compaction left is no use and would make VACUUM INTO fail.
    RemoveCompactionLeftovers(catalogPath);
    ClearTempPath(tempPath);
    const CompactionMark mark(catalogPath, tempPath);

    qint64 rowsBefore = 0;
    size_t dirsBefore = 0;
    {
        auto db = CatalogDb::Open(catalogPath);
        rowsBefore = CatalogRows::CountRows(*db);
        dirsBefore = CatalogRows::AllDirs(*db).size();
        auto st = db->Prepare("VACUUM INTO ?1");
        st.Bind(1, tempPath);
        st.Run();
    }
    {
        auto copy = CatalogDb::Open(tempPath);
        auto check = copy->Prepare("PRAGMA quick_check");
        if (!check.Step() || check.Text(0) != QLatin1String("ok"))
            throw DbError(QStringLiteral("圧縮したデータベースが壊れています。"));
        if (CatalogRows::CountRows(*copy) != rowsBefore || CatalogRows::AllDirs(*copy).size() != dirsBefore)
            throw DbError(QStringLiteral("圧縮したデータベースの行数が元と合いません。"));
    }
    MoveFileIntoPlace(tempPath, catalogPath, CompactedCopyPath(catalogPath));
}

QString CompactionMarkPath(const QString& catalogPath)
{
    return catalogPath + QStringLiteral(".compacting");
}

QString CompactedCopyPath(const QString& catalogPath)
{
    return catalogPath + QStringLiteral(".compacted");
}

void RemoveCompactionLeftovers(const QString& catalogPath)
{
    const QString markPath = CompactionMarkPath(catalogPath);
    if (!QFileInfo(markPath).isFile())
        return;
    FileLock lock(markPath, FileLock::Open::Existing);
    if (!lock.Held())
        return; // a compaction is under way
    const QList<QByteArray> lines = lock.Read().split('\n');
    // A mark cut short was being written when the compaction was killed,
    // before it made anything else.
    if (lines.size() >= 3 && lines.first() == kMarkFirstLine && lines.at(lines.size() - 2) == kMarkLastLine &&
        lines.last().isEmpty()) {
        QStringList files;
        for (qsizetype i = 1; i + 2 < lines.size(); ++i)
            files.append(QFile::decodeName(lines.at(i)));
        RemoveFiles(files);
    }
    QFile::remove(markPath);
}

QString CatalogDamage(const QString& catalogPath, CheckDepth depth)
{
    const SqliteCheck check = CheckSqliteFile(catalogPath, depth == CheckDepth::Full);
    return check.verdict == SqliteCheck::Verdict::Damaged ? check.words : QString();
}

QString DamagedCatalogName(const QString& catalogPath)
{
    const QFileInfo info(catalogPath);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                         QStringLiteral("-damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stem + QStringLiteral(".mdb");
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = stem + QStringLiteral("-%1.mdb").arg(n);
    return name;
}

void SetDamagedCatalogAside(const QString& catalogPath, const QString& keptPath)
{
    try {
        RenameIntoPlace(catalogPath, keptPath, false);
    } catch (const TarnivoError& e) {
        throw DbError(QStringLiteral("'%1' の名前を変えられません (%2)。").arg(catalogPath, e.Description()));
    }
    // A journal belongs to its database: left behind, the engine would play
    // it into the new catalog.
    for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal")})
        if (QFileInfo::exists(catalogPath + suffix))
            QFile::rename(catalogPath + suffix, keptPath + suffix);
    try {
        CatalogDb::CreateCatalog(catalogPath);
    } catch (const DbError&) {
        for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal")})
            if (QFileInfo::exists(keptPath + suffix))
                QFile::rename(keptPath + suffix, catalogPath + suffix);
        RenameIntoPlace(keptPath, catalogPath, false);
        throw;
    }
}

bool IsOwnCatalogFile(const QString& path)
{
    return SqliteApplicationId(path) == CatalogDb::kApplicationId;
}

QString CompactSpaceMessage(qint64 freeBytes, qint64 catalogSize)
{
    if (freeBytes >= catalogSize)
        return {};
    return QStringLiteral("最適化(ｺﾝﾊﾟｸﾄ)のためのディスクの空き領域が不足しています。\r"
                          "不要なﾌｧｲﾙを削除して空き領域を増やして下さい。\r必要ｻｲｽﾞ > ") +
           FormatGrouped(catalogSize, true) + QStringLiteral(" ﾊﾞｲﾄ");
}

qint64 CountThumbnails(const QString& catalogPath)
{
    auto db = CatalogDb::Open(catalogPath);
    return CatalogRows::CountRows(*db);
}

void ClearCatalog(const QString& catalogPath)
{
    // The new, empty catalog is made beside the old one and renamed over it,
    // so there is never a moment without a catalog, and a catalog that
    // cannot be made leaves the old one as it was.
    CatalogDb::CreateCatalog(catalogPath, CatalogDb::Existing::Replace);
}

FiguresTexts FiguresTextsOf(const DriveFigures& figures)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString unit = QStringLiteral(" ﾊﾞｲﾄ");
    FiguresTexts t;
    t.heads =
        QStringLiteral("空き領域 ") + crlf + QStringLiteral("使用領域 ") + crlf + QStringLiteral("全 容 量 ");
    t.values = FormatGrouped(figures.freeBytes, true) + unit + crlf +
               FormatGrouped(figures.UsedBytes(), true) + unit + crlf +
               FormatGrouped(figures.totalBytes, true) + unit;
    return t;
}

FolderButtonResult ApplyDatabaseFolder(const QString& boxText, const QString& textAtFocus,
                                       const QList<Volume>& volumes, QString& catalogPath,
                                       const FiguresSource& figuresOf)
{
    FolderButtonResult result;
    qint64 freeBytes = 0;
    if (!CheckFolderAndFigures(boxText, volumes, QStringLiteral("正しいﾌｫﾙﾀﾞ名を入力して下さい。"),
                               QStringLiteral("ﾌｫﾙﾀﾞが存在しません。"), figuresOf, result, freeBytes))
        return result;
    const QString folder = result.boxText;
    const QString candidate = folder + QStringLiteral("PicFile.mdb");
    const QFileInfo existing(candidate);
    if (existing.exists() && !existing.isDir()) {
        // A file of that name must be a catalog this program can use (not an
        // old database of another program): else the catalog in use stays.
        try {
            CatalogDb::Open(candidate);
        } catch (const DbError& e) {
            const QString kept = catalogPath.isEmpty() ? QString()
                                                       : QStringLiteral("\r") + catalogPath +
                                                             QStringLiteral(" を使い続けます。");
            Prompt().Message(QStringLiteral("ﾌｫﾙﾀﾞ   ") + folder +
                                 QStringLiteral("\rのﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙは使えません。\r") + e.Description() + kept,
                             Prompter::Icon::Exclamation);
            result.boxText = InUseFolder(catalogPath, textAtFocus);
            return result;
        }
        // An existing catalog needs no space.
        catalogPath = candidate;
        result.pathChanged = true;
        Prompt().Message(QStringLiteral("ﾌｫﾙﾀﾞ   ") + folder +
                             QStringLiteral("\rにﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙが見つかりました。\r"),
                         Prompter::Icon::Exclamation);
        return result;
    }
    if (freeBytes < kNewCatalogMinimumFree) {
        Prompt().Message(
            QStringLiteral("空き領域が不足しています。\r"
                           "他のﾄﾞﾗｲﾌﾞを選択するか、不要なﾌｧｲﾙを削除して空き領域を増やして下さい。\r"
                           "必要ｻｲｽﾞ > 100KB"),
            Prompter::Icon::Exclamation);
        result.boxText = InUseFolder(catalogPath, textAtFocus);
        return result;
    }
    try {
        CatalogDb::CreateCatalog(candidate);
    } catch (const DbError& e) {
        // Nothing was made: the catalog in use stays, and the box gets back its text.
        Prompt().Message(CatalogDb::CreateCatalogErrorText(e.Description()));
        result.boxText = InUseFolder(catalogPath, textAtFocus);
        return result;
    }
    catalogPath = candidate;
    result.pathChanged = true;
    Prompt().Message(QStringLiteral("ﾌｫﾙﾀﾞ   ") + folder +
                         QStringLiteral("\rにﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙを新しく作成しました。"),
                     Prompter::Icon::Exclamation);
    return result;
}

FolderButtonResult ApplyCompactFolder(const QString& boxText, const QList<Volume>& volumes,
                                      QString& compactTempPath, const FiguresSource& figuresOf)
{
    FolderButtonResult result;
    qint64 freeBytes = 0;
    if (!CheckFolderAndFigures(boxText, volumes, QStringLiteral("正しいﾃﾞｨﾚｸﾄﾘ名を入力して下さい。"),
                               QStringLiteral("ﾃﾞｨﾚｸﾄﾘが存在しません。"), figuresOf, result, freeBytes))
        return result;
    compactTempPath = result.boxText + QStringLiteral("temp.mdb");
    result.pathChanged = true;
    return result;
}

} // namespace CatalogMaintenance
