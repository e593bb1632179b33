#include "StartUp.h"

#include "codecs/ColourProfile.h"
#include "platform/ScreenProfile.h"

#include "app/CatalogCommands.h"
#include "app/FileSelect.h"
#include "app/LiveFolder.h"
#include "app/OpenPaths.h"
#include "app/RegisteredList.h"
#include "app/RegisteredPanel.h"
#include "app/ThumbnailCommands.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogMaintenance.h"
#include "fileops/FileCommands.h"
#include "fileops/FolderCommands.h"
#include "platform/Environment.h"
#include "platform/HeapMemory.h"
#include "platform/InstanceChannel.h"
#include "platform/NumberText.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"
#include "print/PrintCommands.h"
#include "search/SearchCommands.h"
#include "settings/SetteiForm.h"
#include "show/Playback.h"
#include "show/ShowCommands.h"
#include "viewer/ViewerCommands.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLibraryInfo>
#include <QRandomGenerator>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

namespace {

// The catalog this run uses: the one at `wanted`, made when no file is
// there. One that cannot be made is reported, and the run goes on with the
// default catalog in the program's folder (made when missing), or with none
// (an empty path) when that cannot be had either; never with a path where no
// catalog is. The stored database folder stays, so the next start tries it
// again (a removable drive may be back by then).
QString ReadyCatalog(const QString& wanted, const QString& fallback)
{
    if (QFile::exists(wanted))
        return wanted;
    QString failure;
    try {
        CatalogDb::CreateCatalog(wanted);
        return wanted;
    } catch (const DbError& e) {
        failure = CatalogDb::CreateCatalogErrorText(e.Description());
    }
    QString used;
    if (fallback != wanted) {
        try {
            if (!QFile::exists(fallback))
                CatalogDb::CreateCatalog(fallback);
            used = fallback;
        } catch (const DbError&) {
        }
    }
    if (!used.isEmpty())
        failure += QStringLiteral("\r") + used + QStringLiteral(" を使います。");
    Prompt().Message(failure);
    return used;
}

// The installed icon from the icon theme; the copy built into the program when
// the theme has none (a run from the build folder).
QIcon ProgramIcon()
{
    QIcon builtIn;
    for (const int size : {16, 32, 48, 256})
        builtIn.addFile(QStringLiteral(":/icons/%1/org.tarnivo.Tarnivo.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("org.tarnivo.Tarnivo"), builtIn);
}

} // namespace

StartUpPaths RunStartUp(FileSelect& w, SettingsStore& store,
                        const std::function<void(int startFunc)>& startFunction)
{
    KeepHeapThresholds();
    StartUpPaths paths;
    w.Timer1()->stop();
    w.Timer2()->stop();
    paths.appFolder = AppFolderPath();
    SeedShowRandom(quint64(QDateTime::currentMSecsSinceEpoch()));
    // Pictures with a colour profile are shown in the screen's.
    SetScreenProfile(ScreenIccProfile());
    // The record starts at the defaults, with the window where the load step put it.
    Settings& s = w.State().Options();
    if (LoadSettings(store, s)) {
        RegisteredList* list = w.State().Registered();
        if (list->ReadFile(paths.appFolder + QStringLiteral("File.txt")))
            w.Panel3()->Label21()->setText(QString::number(list->Count()));
    }
    w.SetFormGeometryTwips(s.formTop, s.formLeft, s.formHeight, s.formWidth);
    w.ApplySettings();

    if (s.dbPath.isEmpty())
        s.dbPath = paths.appFolder;
    if (s.dbTempPath.isEmpty())
        s.dbTempPath = paths.appFolder;
    paths.catalogPath = ReadyCatalog(s.dbPath + QStringLiteral("PicFile.mdb"),
                                     paths.appFolder + QStringLiteral("PicFile.mdb"));
    paths.compactTempPath = s.dbTempPath + QStringLiteral("temp.mdb");
    // A compaction killed half-way may have left its files.
    if (!paths.catalogPath.isEmpty())
        CatalogMaintenance::RemoveCompactionLeftovers(paths.catalogPath);

    if (store.Contains(QStringLiteral("WindowState"))) {
        if (const auto state = ParseInt16(store.Read(QStringLiteral("WindowState")));
            state && *state >= 0 && *state <= 2)
            w.SetFormWindowState(*state);
    }
    if (s.startSize == 1)
        w.SetFormWindowState(1);
    else if (s.startSize == 2)
        w.SetFormWindowState(2);

    w.State().Paths() = paths;
    // Where the user was at the last exit, when asked; a folder gone since
    // is passed over.
    if (s.startInLastFolder && !s.lastFolder.isEmpty())
        w.OpenFolderInTree(s.lastFolder);
    if (startFunction)
        startFunction(s.startFunc);
    w.PlaceSplitter();
    return paths;
}

QTranslator* LoadQtTranslations()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

int RunProgram(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnivo"));
    QApplication::setOrganizationName(QStringLiteral("Tarnivo"));
    const QStringList paths = AbsolutePaths(QCoreApplication::arguments().mid(1), QDir::currentPath());
    SingleInstance instance;
    if (!instance.TryAcquire()) {
        // The running program opens them; this one ends at once either way.
        if (!paths.isEmpty() && !InstanceChannel::Send(paths))
            std::fprintf(stderr, "tarnivo: the running program did not take the paths\n");
        return 0;
    }
    // Listening from here on: a start while this one builds its window is
    // answered once the window is there.
    InstanceChannel channel;
    if (!channel.Listen())
        std::fprintf(stderr, "tarnivo: a second start cannot hand this program its paths\n");
    SetUpFontsAndIcons();
    LoadQtTranslations();
    // Every window without its own icon, dialogs included, takes this one.
    QApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tarnivo.Tarnivo"));
    IniSettingsStore store;
    FileSelect window(&store);
    // The thumbnail runs make the progress window that the purges share.
    ThumbnailCommands thumbnailCommands(window.State(), window);
    CatalogCommands catalogCommands(window.State(), window);
    FileCommands fileCommands(window.State(), window);
    SearchCommands searchCommands(window.State(), window);
    SetteiForm setteiForm(window.State(), window, catalogCommands);
    ViewerCommands viewerCommands(window.State(), window);
    ShowCommands showCommands(window.State(), window);
    showCommands.AttachViewer(viewerCommands);
    PrintCommands printCommands(window.State(), window);
    FolderCommands folderCommands(window.State(), window);
    QtPrompter prompter(&window);
    SetPrompter(&prompter);
    QObject::connect(&window, &FileSelect::exitRequested, &app, [&app] {
        QApplication::closeAllWindows();
        app.quit();
    });
    LiveFolder liveFolder(window.State(), window);
    QObject::connect(&channel, &InstanceChannel::argumentsReceived, &window,
                     [&window](const QStringList& given) {
                         if (window.isMinimized())
                             window.showNormal();
                         window.raise();
                         window.activateWindow();
                         OpenPathsWhenIdle(window, given);
                     });
    RunStartUp(window, store, [&showCommands](int startFunc) { showCommands.StartFunction(startFunc); });
    window.show();
    OpenPathsWhenIdle(window, paths);
    catalogCommands.CheckCatalogInBackground();
    const int rc = app.exec();
    SetPrompter(nullptr);
    return rc;
}
