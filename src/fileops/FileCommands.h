#pragma once

#include "fileops/FileTransfer.h"

#include <QObject>
#include <QString>

class BrowserState;
class MainWindowParts;

// The file commands of the cell menu and the toolbar: copy ("FileCopyTo",
// btnFileCopyto) and move ("FileMoveTo", btnFileMoveto) of the selected
// cells into a folder named in the folder chooser, and the same on a drop of
// cells on a folder of the tree; delete ("FileSakujyo", btnFileSakujyo) and
// rename ("FileNameHenkou", btnFileNameHenkou) of the selected cells' files.
// Creating it enables and connects the menu items and takes the drops the
// state announces.
class FileCommands : public QObject
{
    Q_OBJECT
public:
    explicit FileCommands(BrowserState& state, MainWindowParts& parts);
    ~FileCommands() override;

    // Menu commands.
    void FileCopyTo();
    void FileMoveTo();
    void FileSakujyo();
    void FileNameHenkou();

    // Cells dropped on a tree folder: copied or moved there; the window stays
    // disabled until the report window is closed.
    void DropCells(const QString& sourceFolder, const QString& destinationFolder, bool copy);

    // Files of another program dropped on a tree folder: copied there.
    void DropFiles(const QStringList& files, const QString& destinationFolder);

    FileTransfer& Transfer() { return transfer_; }

private:
    void Wire(const char* name, void (FileCommands::*command)());
    // The chooser's answer for a copy or move, with '/' appended; empty when
    // cancelled.
    QString ChooseDestination(FileTransfer::Mode mode);
    void CopyOrMove(FileTransfer::Mode mode);
    // Renames one cell's file and its catalog row; throws TarnivoError.
    void RenameCell(int cell, const QString& folder, const QString& newName);

    BrowserState& state_;
    MainWindowParts& parts_;
    FileTransfer transfer_;
};
