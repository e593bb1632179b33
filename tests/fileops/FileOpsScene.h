#pragma once

// The real main window with the thumbnail, catalog and file commands, a
// source folder of pictures shown in the grid, and a destination folder: the
// stage of the file operation tests. Header only: each test executable
// includes it once.

#include "MainWindowFixture.h"
#include "TestPictures.h"
#include "app/CatalogCommands.h"
#include "app/FileSelect.h"
#include "app/ThumbnailCommands.h"
#include "browse/ThumbnailGrid.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogRows.h"
#include "fileops/FileCommands.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/mount.h>

struct FileOpsScene
{
    MainWindowFixture f;
    FileSelect& w = f.Window();
    ThumbnailCommands thumbnails{w.State(), w};
    CatalogCommands catalog{w.State(), w};
    FileCommands files{w.State(), w};
    QString source = f.Env().Work(QStringLiteral("src")) + QLatin1Char('/');
    QString destination = f.Env().Work(QStringLiteral("dst")) + QLatin1Char('/');

    FileOpsScene() { w.show(); }

    // A picture of its own content (size) under folder.
    static void Picture(const QString& folder, const QString& name, int side = 40)
    {
        TestPictures::WritePicture(TestPictures::Pattern(QSize(side, side + 3), 4), folder + name);
    }
    // Shows the source folder in the grid; with thumbnails made and catalogued.
    void Open(bool thumbnailsToo = true)
    {
        w.State().ListFolder(source);
        w.ShowListingInGrid();
        if (thumbnailsToo) {
            w.Menus().Action(QStringLiteral("ThumbSakusei"))->trigger();
            w.State().ListFolder(source);
            w.ShowListingInGrid();
        }
    }
    int CellOf(const QString& name) const
    {
        for (int i = 0; i < w.State().Listing().Count(); ++i)
            if (w.State().Listing()[i].fileName == name)
                return i;
        return -1;
    }
    void Select(const QStringList& names)
    {
        for (const QString& n : names)
            w.Grid()->Cells().Select(CellOf(n), true);
    }
    QStringList ShownNames() const
    {
        QStringList out;
        for (int i = 0; i < w.State().Listing().Count(); ++i)
            out.append(w.State().Listing()[i].fileName);
        out.sort();
        return out;
    }
    // Every entry of a folder, hidden ones (a left temporary file) included.
    static QStringList Entries(const QString& folder)
    {
        QStringList names =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }
    static QByteArray Bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    std::vector<CatalogRow> Rows(const QString& folder) const
    {
        auto db = CatalogDb::Open(w.State().Paths().catalogPath);
        const auto dir = CatalogRows::FindDir(*db, folder);
        return dir ? CatalogRows::RowsOfDir(*db, *dir, true) : std::vector<CatalogRow>();
    }
    QStringList RowNames(const QString& folder) const
    {
        QStringList out;
        for (const CatalogRow& r : Rows(folder))
            out.append(r.fileName);
        out.sort();
        return out;
    }
    std::optional<CatalogRow> Row(const QString& folder, const QString& name) const
    {
        for (const CatalogRow& r : Rows(folder))
            if (r.fileName == name)
                return r;
        return std::nullopt;
    }
};

// A tmpfs of a given size mounted on a folder for the object's life (the tests
// run as root); Mounted() false where the system refuses.
class TmpfsMount
{
public:
    TmpfsMount(const QString& folder, qint64 bytes) : path_(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        mounted_ = mount("tmpfs", path_.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~TmpfsMount()
    {
        if (mounted_)
            umount2(path_.constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool Mounted() const { return mounted_; }
    bool MakeReadOnly()
    {
        return mounted_ && mount(nullptr, path_.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QByteArray path_;
    bool mounted_ = false;
};
