/*
 * Builds the main window over its own settings store, runs the start-up on it, and gives tests
 * helpers that fill and read a catalog or write a picture. The window borrows the store and the
 * prompter, so both are members declared ahead of it. The catalog helpers open the file by its
 * path on each call and share no handle with the window.
 */
#include "MainWindowFixture.h"

#include "StartUp.h"
#include "app/FileSelect.h"
#include "browse/FolderTree.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogRows.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

MainWindowFixture::MainWindowFixture()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tarnivo"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnivo"));
    // Installed ahead of the window, so a question asked during start-up already reaches the
    // scripted prompter.
    SetPrompter(&prompter_);
    store_ = std::make_unique<IniSettingsStore>();
    window_ = std::make_unique<FileSelect>(store_.get());
    RunStartUp(*window_, *store_);
}

MainWindowFixture::~MainWindowFixture()
{
    // The window goes while the prompter is still installed and the store it points to still
    // lives.
    window_.reset();
    SetPrompter(nullptr);
}

QString MainWindowFixture::CatalogPath() const
{
    return window_->State().Paths().catalogPath;
}

void MainWindowFixture::UseSingleVolume(const QString& folder)
{
    FolderTree* tree = window_->Tree();
    tree->clear();
    Volume v;
    // "/tmp/a" becomes "/tmp/a/", and "/tmp/a/" stays as it is.
    v.mountPath = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    tree->FillDrives({v});
}

namespace CatalogFixture {

qint64 AddRow(const QString& catalogPath, const QString& folder, const QString& name)
{
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    auto db = CatalogDb::Open(catalogPath);
    CatalogRow row;
    row.dirId = CatalogRows::FindOrAddDir(*db, folder);
    row.fileName = name;
    row.size = 1234;
    row.date = QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9));
    row.picture = png;
    // These figures match no file: the stored picture is 8 x 6.
    row.width = 640;
    row.height = 480;
    return CatalogRows::Insert(*db, row);
}

QStringList AllRows(const QString& catalogPath)
{
    QStringList out;
    auto db = CatalogDb::Open(catalogPath);
    // The inner join leaves out a row whose DirID has no DirTBL row.
    auto st =
        db->Prepare(R"(SELECT d."Dir名", f."File名" FROM "画像TBL" f JOIN "DirTBL" d ON d."DirID" = f."DirID"
                            ORDER BY f."FileID")");
    while (st.Step())
        out.append(st.Text(0) + QLatin1Char('|') + st.Text(1));
    return out;
}

QStringList AllFolders(const QString& catalogPath)
{
    QStringList out;
    auto db = CatalogDb::Open(catalogPath);
    for (const auto& d : CatalogRows::AllDirs(*db))
        out.append(d.dirName);
    return out;
}

} // namespace CatalogFixture

void WritePictureFile(const QString& path, int size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage picture(size, size, QImage::Format_RGB32);
    picture.fill(QColor(200, 100, 50));
    // The format is named, so the suffix of path does not choose it.
    picture.save(path, "BMP");
}
