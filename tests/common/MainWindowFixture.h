#pragma once

#include "TestEnv.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"

#include <QString>
#include <QStringList>
#include <memory>

class FileSelect;

// The program's main window made the way the start-up makes it, in a fresh
// TestEnv, with a ScriptedPrompter installed for the object's life. The
// catalog is the start-up's PicFile.mdb in the program's data folder.
class MainWindowFixture
{
public:
    MainWindowFixture();
    ~MainWindowFixture();

    FileSelect& Window() { return *window_; }
    ScriptedPrompter& Prompts() { return prompter_; }
    TestEnv& Env() { return env_; }
    QString CatalogPath() const;

    // Replaces the tree's roots by one volume node for folder (a test's own
    // tree of folders); returns nothing, the node is the only top-level item.
    void UseSingleVolume(const QString& folder);

private:
    TestEnv env_;
    ScriptedPrompter prompter_;
    std::unique_ptr<IniSettingsStore> store_;
    std::unique_ptr<FileSelect> window_;
};

// Catalog helpers on a real catalog file.
namespace CatalogFixture {

// Adds a row for folder + name with a small PNG picture; returns its FileID.
qint64 AddRow(const QString& catalogPath, const QString& folder, const QString& name);
// "folder|name" of every row, in FileID order.
QStringList AllRows(const QString& catalogPath);
// Dir名 of every DirTBL row in DirID order.
QStringList AllFolders(const QString& catalogPath);

} // namespace CatalogFixture

// Writes a small BMP picture at path (folders made as needed).
void WritePictureFile(const QString& path, int size = 16);
