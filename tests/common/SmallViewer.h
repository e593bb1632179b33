/*
 * Prepares a viewer test in its constructor: the files are written to a work folder, the commands
 * are made on the small window, and then the folder is listed. The one-picture constructor
 * delegates to that and opens cell 0. The short accessors reach the form through the commands.
 */
#pragma once

#include "common/SmallWindow.h"
#include "common/TestPictures.h"
#include "viewer/PictureForm.h"
#include "viewer/ViewerCommands.h"

#include <QAction>
#include <QImage>
#include <QList>
#include <QPair>
#include <memory>

// The viewer's commands on a small window, its folder listed: each file a
// picture written in its name's format, or a few bytes for a null picture.
struct SmallViewer
{
    SmallWindowFixture fx;
    QString folder;
    // Declared after fx, so the commands are destroyed before the window and state they were made
    // with.
    std::unique_ptr<ViewerCommands> commands;

    explicit SmallViewer(const QList<QPair<QString, QImage>>& files)
    {
        // Names are appended directly, so the folder has to end in a slash.
        folder = fx.Env().Work(QStringLiteral("pictures")) + QLatin1Char('/');
        for (const auto& [name, picture] : files) {
            if (picture.isNull())
                TestPictures::WriteFile(folder + name, QByteArray("some words"));
            else
                TestPictures::WritePicture(picture, folder + name);
        }
        commands = std::make_unique<ViewerCommands>(fx.Window().State(), fx.Window());
        fx.State().ListFolder(folder);
    }
    // One picture, opened.
    SmallViewer(const QString& name, const QImage& picture)
        : SmallViewer(QList<QPair<QString, QImage>>{{name, picture}})
    {
        commands->OpenPicture(0);
    }
    PictureForm& F() { return *commands->Form(); }
    const ZoomedView& Box() { return F().PicDest()->View(); }
    QImage Shown() { return commands->DisplayedPicture().picture; }
    void Trigger(const QString& item) { F().MenuAction(item)->trigger(); }
    // Finds the cell by exact file name, case included; -1 when the listing has none.
    int Cell(const QString& name)
    {
        const FolderListing& listing = fx.State().Listing();
        for (int i = 0; i < listing.Count(); ++i)
            if (listing[i].fileName == name)
                return i;
        return -1;
    }
};
