// Folder operations on real files:
//  - moving a folder of 10,000 files to another folder of the same file
//    system (one rename, whatever the count);
//  - renaming a folder whose subtree has 1,000 catalogued folders: the folder
//    renamed on disk and every DirTBL row under it carried to the new path in
//    one transaction, in a catalog that also holds 20,000 rows elsewhere.
//
//   cmake --build build --target bench_folderops
//   build/bench/bench_folderops [files] [catalogued folders] [rounds]

#include "TestEnv.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogRows.h"
#include "catalog/CatalogUpkeep.h"
#include "fileops/FolderTransfer.h"
#include "platform/FolderCopy.h"
#include "platform/Prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace {

double Ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? QString(argv[1]).toInt() : 10000;
    const int folders = argc > 2 ? QString(argv[2]).toInt() : 1000;
    const int rounds = argc > 3 ? QString(argv[3]).toInt() : 5;
    TestEnv env;
    ScriptedPrompter prompter;
    SetPrompter(&prompter);

    // A folder of small picture files, moved back and forth.
    const QString a = env.Work(QStringLiteral("a")), b = env.Work(QStringLiteral("b"));
    const QString big = a + QStringLiteral("/big");
    QDir().mkpath(big);
    for (int i = 0; i < files; ++i) {
        QFile f(big + QStringLiteral("/p%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    for (int r = 0; r < rounds; ++r) {
        FolderTransfer::Request request;
        request.source = (r % 2 ? b : a) + QStringLiteral("/big/");
        request.destination = (r % 2 ? a : b) + QLatin1Char('/');
        request.move = true;
        QElapsedTimer t;
        t.start();
        const FolderTransfer::Outcome o = FolderTransfer::Run(request, {});
        std::printf("move folder of %d files: %.3f ms (one rename: %s)\n", files, Ms(t),
                    o.oneRename ? "yes" : "no");
    }

    // A catalog with 20,000 folder rows elsewhere (a picture row each) and
    // the renamed folder's subtree of catalogued folders, on disk too.
    const QString catalog = env.Work(QStringLiteral("db")) + QStringLiteral("/PicFile.mdb");
    CatalogDb::CreateCatalog(catalog);
    const QString root = env.Work(QStringLiteral("photos")) + QLatin1Char('/');
    {
        auto db = CatalogDb::Open(catalog);
        DbTransaction tx(*db);
        CatalogRow row;
        row.size = 1000;
        row.date = QDateTime(QDate(2020, 1, 1), QTime(1, 2, 3));
        row.picture = QByteArray(200, 'p');
        row.width = 640;
        row.height = 480;
        for (int i = 0; i < 20000; ++i) {
            row.dirId = CatalogRows::FindOrAddDir(*db, root + QStringLiteral("other%1/").arg(i));
            row.fileName = QStringLiteral("p.jpg");
            CatalogRows::Insert(*db, row);
        }
        for (int i = 0; i < folders; ++i) {
            // Ten branches, each nested ten deep, then flat.
            const QString f = root + QStringLiteral("old/b%1/").arg(i % 10) +
                              QStringLiteral("d/").repeated((i / 10) % 10) + QStringLiteral("f%1/").arg(i);
            QDir().mkpath(f);
            row.dirId = CatalogRows::FindOrAddDir(*db, f);
            CatalogRows::Insert(*db, row);
        }
        tx.Commit();
    }
    for (int r = 0; r < rounds; ++r) {
        const QString from = root + (r % 2 ? QStringLiteral("new") : QStringLiteral("old"));
        const QString to = root + (r % 2 ? QStringLiteral("old") : QStringLiteral("new"));
        QElapsedTimer t;
        t.start();
        RenamePath(from, to, false);
        const int carried =
            CatalogUpkeep::CarryFolderRows(catalog, from + QLatin1Char('/'), to + QLatin1Char('/'));
        std::printf("rename folder with %d catalogued folders below: %.1f ms (%d rows carried)\n", folders,
                    Ms(t), carried);
    }
    SetPrompter(nullptr);
    return 0;
}
