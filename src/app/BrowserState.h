#pragma once

#include "app/Settings.h"
#include "app/StartUpPaths.h"
#include "browse/FolderNavigation.h"
#include "codecs/FileKind.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class LongOperations;
class RegisteredList;

// What the program knows apart from its windows: where the user is (the
// current folder, its listing and the sort), the options and the values made
// from them, the program's paths, the registered list and the long
// operations. Commands read and change it here; the windows show it and hear
// of changes by its signals.
class BrowserState : public QObject
{
    Q_OBJECT
public:
    explicit BrowserState(QObject* parent = nullptr);
    ~BrowserState() override;

    Settings& Options() { return settings_; }
    const Settings& Options() const { return settings_; }
    DerivedValues& Derived() { return derived_; }
    const DerivedValues& Derived() const { return derived_; }
    // AppFolder, CatalogPath and CompactTempPath, set by the start-up and by
    // the catalog folder buttons.
    StartUpPaths& Paths() { return paths_; }
    const StartUpPaths& Paths() const { return paths_; }
    RegisteredList* Registered() const { return registered_; }

    FolderNavigation& Navigation() { return navigation_; }
    FolderListing& Listing() { return navigation_.Listing(); }
    const FolderListing& Listing() const { return navigation_.Listing(); }
    // The current folder, ending in '/'.
    const QString& CurrentFolder() const { return navigation_.CurrentFolder(); }

    // The long operations lean on the window's menus and status bar, so the
    // window that has them makes them; the state keeps them from then on.
    void SetLongOperations(std::unique_ptr<LongOperations> operations);
    LongOperations& LongOps() const { return *longOps_; }
    bool HasLongOperations() const { return bool(longOps_); }

    // Lists folder's files as the current listing (the current one read again
    // when folder is current): what was kept for the old cells is let go
    // first. Throws TarnivoError; the folder is current all the same.
    void ListFolder(const QString& folder);
    // fresh, a new reading of the current folder, becomes the listing in the
    // current sort (fresh is left empty).
    void TakeListing(FolderListing& fresh);
    // No folder is current any more (it was deleted): the listing is empty
    // and the current folder "".
    void LeaveFolder();
    // Lets go of the listing and of everything kept per cell.
    void ReleaseListing();
    // The listing in the current sort.
    void SortListing();

    // The grid was rebuilt or reordered for the listing: listingRebuilt, then
    // the catalog load fills the cells. Throws DbError from the load.
    void LoadThumbnails();
    // The one catalog load (none at first: the cells stay empty).
    void SetCatalogLoad(std::function<void()> load) { catalogLoad_ = std::move(load); }

    // The catalog was replaced (cleared) or CatalogPath names another file.
    void ReplaceCatalog() { emit catalogReplaced(); }
    // A picture cell of the listing was opened; its format was decided there.
    void ActivatePicture(int cell, PictureFormat format) { emit pictureActivated(cell, format); }
    // Cells of the current folder were dropped on destinationFolder.
    void DropCells(const QString& destinationFolder, bool copy)
    {
        emit cellsDropped(CurrentFolder(), destinationFolder, copy);
    }
    // Files of another program were dropped on destinationFolder.
    void DropFiles(const QStringList& files, const QString& destinationFolder)
    {
        emit filesDropped(files, destinationFolder);
    }

signals:
    // The current folder is another one, or was read again.
    void folderChanged(const QString& folder);
    // The listing is about to be rebuilt: let go of what is kept per cell.
    void listingAboutToChange();
    // The listing has its new entries (and count).
    void listingChanged();
    // The grid shows the listing anew; the catalog load follows.
    void listingRebuilt();
    // The listing was read again for changes made outside the program and
    // shown: what points into it by position finds its file again.
    void listingFollowed();
    // Nothing read from the old catalog may be shown again.
    void catalogReplaced();
    void pictureActivated(int cell, PictureFormat format);
    void cellsDropped(const QString& sourceFolder, const QString& destinationFolder, bool copy);
    void filesDropped(const QStringList& files, const QString& destinationFolder);
    // A status text for the lower status bar ("" clears it).
    void statusChanged(const QString& text);

private:
    Settings settings_;
    DerivedValues derived_;
    StartUpPaths paths_;
    RegisteredList* registered_;
    FolderNavigation navigation_;
    std::unique_ptr<LongOperations> longOps_;
    std::function<void()> catalogLoad_;
};
