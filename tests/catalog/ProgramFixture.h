#pragma once

// The real main window as the start-up makes it, with the thumbnail
// commands, for the end-to-end catalog tests. Header only: each test
// executable includes it once.

#include "StartUp.h"
#include "TestEnv.h"
#include "TestPictures.h"
#include "app/FileSelect.h"
#include "app/LongOperation.h"
#include "app/ThumbnailCommands.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogRows.h"
#include "codecs/Pictures.h"
#include "platform/Icons.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidgetItem>
#include <memory>

struct Program
{
    IniSettingsStore store;
    FileSelect window{&store};
    StartUpPaths paths;
    std::unique_ptr<ThumbnailCommands> commands;

    Program()
    {
        SetUpIconTheme();
        paths = RunStartUp(window, store);
        commands = std::make_unique<ThumbnailCommands>(window.State(), window);
        window.show();
    }
    ~Program() { commands.reset(); }

    // Walks the tree down to folder (ending in '/') and clicks its node, as
    // the user would: the grid shows it, filled from the catalog.
    QTreeWidgetItem* Open(const QString& folder)
    {
        FolderTree* tree = window.Tree();
        QTreeWidgetItem* node = nullptr;
        QString rootPath;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = tree->topLevelItem(i);
            const QString p = tree->FolderOf(top);
            if (folder.startsWith(p) && p.size() > rootPath.size()) {
                node = top;
                rootPath = p;
            }
        }
        if (!node)
            return nullptr;
        const QStringList parts = folder.mid(rootPath.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString& part : parts) {
            tree->ReadChildrenOnce(node);
            QTreeWidgetItem* next = nullptr;
            for (int c = 0; c < node->childCount() && !next; ++c)
                if (node->child(c)->text(0) == part)
                    next = node->child(c);
            if (!next)
                return nullptr;
            node = next;
        }
        // A node clicked while expanded collapses but is shown all the same.
        window.NodeClick(node);
        return node;
    }

    ThumbnailGrid& Grid() { return *window.Grid(); }
    FolderListing& Listing() { return window.State().Listing(); }

    int CellsWithPictures()
    {
        int n = 0;
        for (int i = 0; i < Listing().Count(); ++i)
            n += Grid().Cells().HasPicture(i) ? 1 : 0;
        return n;
    }
    int CellOf(const QString& name)
    {
        for (int i = 0; i < Listing().Count(); ++i)
            if (Listing()[i].fileName == name)
                return i;
        return -1;
    }

    std::vector<CatalogRow> Rows(const QString& folder, bool withPictures = true)
    {
        auto db = CatalogDb::Open(paths.catalogPath);
        const auto dir = CatalogRows::FindDir(*db, folder);
        return dir ? CatalogRows::RowsOfDir(*db, *dir, withPictures) : std::vector<CatalogRow>();
    }
    qint64 AllRows()
    {
        auto db = CatalogDb::Open(paths.catalogPath);
        return CatalogRows::CountRows(*db);
    }
};

// A folder of test pictures: each kind the program decodes, and a media file.
inline QStringList MakeMixedFolder(const QString& folder)
{
    QDir().mkpath(folder);
    const QStringList names = {"a.bmp", "b.jpg", "c.gif", "d.ico", "e.wmf", "f.wav"};
    TestPictures::WritePicture(TestPictures::Pattern({320, 240}, 16), folder + "a.bmp");
    TestPictures::WritePicture(TestPictures::Gradient({640, 480}), folder + "b.jpg");
    TestPictures::WritePicture(TestPictures::Pattern({60, 40}, 8), folder + "c.gif");
    TestPictures::WritePicture(TestPictures::Pattern({32, 32}, 8), folder + "d.ico");
    TestPictures::WriteFile(folder + "e.wmf", TestPictures::MakeTestWmf({300, 200}));
    TestPictures::WriteFile(folder + "f.wav", QByteArray("RIFF\0\0\0\0WAVE", 12));
    return names;
}

// Many JPEG photographs-to-be, big enough that decoding them takes a while.
inline void MakeJpegFolder(const QString& folder, int count, QSize size = QSize(1600, 1200))
{
    QDir().mkpath(folder);
    const QImage img = TestPictures::Gradient(size);
    for (int i = 0; i < count; ++i)
        TestPictures::WritePicture(img, folder + QStringLiteral("p%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
}
