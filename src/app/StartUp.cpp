#include "app/StartUp.h"

#include "app/CatalogCommands.h"
#include "app/FileSelect.h"
#include "app/ThumbnailCommands.h"
#include "catalog/CatalogDb.h"
#include "platform/Environment.h"
#include "platform/NumberText.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"
#include "show/RegisteredList.h"
#include "show/RegisteredPanel.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>
#include <QTimer>

StartUpPaths RunStartUp(FileSelect& w, SettingsStore& store)
{
    StartUpPaths paths;
    w.Timer1()->stop();
    w.Timer2()->stop();
    paths.appFolder = AppFolderPath();
    // The record starts at the defaults, with the window where the load step put it.
    Settings& s = w.Options();
    if (LoadSettings(store, s)) {
        RegisteredList* list = w.Registered();
        if (list->ReadFile(paths.appFolder + QStringLiteral("File.txt")))
            w.Panel3()->Label21()->setText(QString::number(list->Count()));
    }
    w.SetFormGeometryTwips(s.formTop, s.formLeft, s.formHeight, s.formWidth);
    w.ApplySettings();

    if (s.dbPath.isEmpty())
        s.dbPath = paths.appFolder;
    if (s.dbTempPath.isEmpty())
        s.dbTempPath = paths.appFolder;
    paths.catalogPath = s.dbPath + QStringLiteral("PicFile.mdb");
    paths.compactTempPath = s.dbTempPath + QStringLiteral("temp.mdb");
    if (!QFile::exists(paths.catalogPath)) {
        try {
            CatalogDb::CreateCatalog(paths.catalogPath);
        } catch (const DbError&) {
            // A catalog that cannot be made is reported when it is first used.
        }
    }

    if (store.Contains(QStringLiteral("WindowState"))) {
        if (const auto state = ParseInt16(store.Read(QStringLiteral("WindowState")));
            state && *state >= 0 && *state <= 2)
            w.SetFormWindowState(*state);
    }
    if (s.startSize == 1)
        w.SetFormWindowState(1);
    else if (s.startSize == 2)
        w.SetFormWindowState(2);

    // The start functions (wallpaper change, slideshow) come with their own
    // commands; until then the grid stays.

    w.Paths() = paths;
    w.PlaceSplitter();
    return paths;
}

int RunProgram(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnivo"));
    QApplication::setOrganizationName(QStringLiteral("Tarnivo"));
    SingleInstance instance;
    if (!instance.TryAcquire())
        return 0;
    SetUpFontsAndIcons();
    IniSettingsStore store;
    FileSelect window(&store);
    // The thumbnail runs make the progress window that the purges share.
    ThumbnailCommands thumbnailCommands(window);
    CatalogCommands catalogCommands(window);
    QtPrompter prompter(&window);
    SetPrompter(&prompter);
    QObject::connect(&window, &FileSelect::exitRequested, &app, [&app] {
        QApplication::closeAllWindows();
        app.quit();
    });
    RunStartUp(window, store);
    window.show();
    const int rc = app.exec();
    SetPrompter(nullptr);
    return rc;
}
