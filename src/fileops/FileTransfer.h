#pragma once

#include "fileops/MsgForm.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class BrowserState;
class MainWindowParts;

// CopyFiles and MoveFiles: the selected cells' files copied or moved one by
// one into a destination folder, with the report window MsgForm, the question
// before a file at the target path is replaced, and the catalog kept in step
// (a copied cell's thumbnail registered under the destination, a stale cell's
// row copied there as it is, so the copy shows stale too; a moved cell's row
// moved there). A move lists the source folder again and rebuilds the
// grid. The first failure ends the run with "ﾌｧｲﾙｺﾋﾟｰ  " / "ﾌｧｲﾙ移動  " and
// the description; what was done before stays done.
//
// The bytes are copied on a worker thread while this thread paints but takes
// no input; the main window is disabled for the run and left so: the caller
// enables it (a menu command at once, a drop when MsgForm closes).
class FileTransfer : public QObject
{
    Q_OBJECT
public:
    enum class Mode
    {
        Copy,
        Move
    };

    explicit FileTransfer(BrowserState& state, MainWindowParts& parts, QObject* parent = nullptr);
    ~FileTransfer() override;

    // Both folders end in '/'. True when every file was handled (copied,
    // moved, or left by the answer No).
    bool Run(Mode mode, const QString& sourceFolder, const QString& destinationFolder);
    bool CopyFiles(const QString& sourceFolder, const QString& destinationFolder)
    {
        return Run(Mode::Copy, sourceFolder, destinationFolder);
    }
    bool MoveFiles(const QString& sourceFolder, const QString& destinationFolder)
    {
        return Run(Mode::Move, sourceFolder, destinationFolder);
    }

    // Files of another program dropped on a folder: copied there one by one
    // as cells are, with the same report and question; each keeps the
    // catalog row its own folder has. The grid shows the folder again when
    // it is the destination.
    bool CopyOutsideFiles(const QStringList& files, const QString& destinationFolder);

    // The report window, made on first use; null after it was closed.
    MsgForm* Report() const { return report_; }
    // Runs when "閉じる" of the report window is pressed.
    std::function<void()> onReportCommand1;

private:
    struct WorkItem
    {
        QString sourcePath;
        QString fileName;
        int cell = -1; // -1: not a cell of the grid
    };
    bool Transfer(Mode mode, const QString& sourceFolder, const QString& destinationFolder,
                  const std::vector<WorkItem>& work);
    MsgForm* ShowReport(Mode mode);
    // The thumbnail cell i shows, from the grid or else from its row under folder.
    QImage ThumbnailOf(int cell, const QString& folder) const;
    // The destination's rows of a file the move replaced, so the moved row
    // is the only one of its name there. False after a catalog failure (shown).
    bool DropReplacedRows(const QString& folder, const QString& fileName) const;

    BrowserState& state_;
    MainWindowParts& parts_;
    QPointer<MsgForm> report_;
};
