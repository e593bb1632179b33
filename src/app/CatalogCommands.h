#pragma once

#include "catalog/CatalogMaintenance.h"
#include "catalog/CatalogRows.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class CompactNoticeWindow;
class ContinuousDisplay;
class BrowserState;
class MainWindowParts;
class LongOperation;
class ProgressWindow;

// The main window's catalog upkeep and maintenance commands: compaction,
// count and clear of the catalog, the orphan purges, clearing the selected
// cells' thumbnails, and the continuous folder display. Creating it enables
// and connects their menu items.
class CatalogCommands : public QObject
{
    Q_OBJECT
public:
    explicit CatalogCommands(BrowserState& state, MainWindowParts& parts);
    ~CatalogCommands() override;

    // Menu commands.
    void DBCompress();
    void DBCount();
    void DBClear();
    void ThumbDelete();
    void ThumbDeleteRenzoku();
    void ThumbSakujyo();
    void RenzokuHyouji();

    // The orphan purge of one folder with its pointer and status texts, the
    // removed rows going to the progress window's list (shown or not). For
    // the file deletion too. Throws TarnivoError / DbError.
    QStringList PurgeOrphanThumbnails(const QString& folder);

    // For the file move: the moved file's row follows it from sourceFolder
    // to destinationFolder ("DB画像登録　" + description on failure).
    bool RelinkThumbnail(const QString& fileName, const QString& destinationFolder,
                         const QString& sourceFolder);

    // The settings dialog's "設定" buttons of the catalog page, applied to
    // the window's paths and options.
    CatalogMaintenance::FolderButtonResult ApplyDatabaseFolder(const QString& boxText,
                                                               const QString& textAtFocus);
    CatalogMaintenance::FolderButtonResult ApplyCompactFolder(const QString& boxText);

    // The engine's quick check of the catalog, on a worker; damage it finds
    // is told once, after any long operation that runs then, with the offer
    // of a new catalog (OfferNewCatalog). checked() follows in every case.
    // The future holds the damage found (empty for none).
    QFuture<QString> CheckCatalogInBackground();

    // Tells the damage in the engine's words below head and offers a new
    // catalog in place of the damaged one, which is kept beside it under
    // another name.
    void OfferNewCatalog(const QString& head, const QString& damage);

    // The progress window MsgForm3 that every long operation shares.
    ProgressWindow* Progress();
    CompactNoticeWindow* Notice();

    // Free and total bytes of a folder's file system (tests play full drives).
    CatalogMaintenance::FiguresSource figuresOf = FiguresOf;

signals:
    void checked();

private:
    void TellDamage(const QString& catalogPath, const QString& damage);
    void Wire(const char* name, void (CatalogCommands::*command)());
    void PurgeAllFolders(const std::vector<CatalogRows::DirRow>& folders, const LongOperation& op);

    BrowserState& state_;
    MainWindowParts& parts_;
    QPointer<CompactNoticeWindow> notice_;
    std::unique_ptr<ContinuousDisplay> continuous_;
    QFuture<QString> check_;
    bool damageTold_ = false;
};
