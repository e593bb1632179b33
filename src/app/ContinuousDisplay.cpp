#include "app/ContinuousDisplay.h"

#include "app/FileSelect.h"
#include "app/PanelBar.h"
#include "browse/FolderTree.h"
#include "platform/Error.h"
#include "platform/Prompter.h"

#include <QCoreApplication>

void ContinuousDisplay::ShowNode(QTreeWidgetItem* item)
{
    FolderTree* tree = window_.Tree();
    tree->setCurrentItem(item);
    // A click on an expanded node would collapse it; the walk only shows it.
    if (item->isExpanded())
        item->setExpanded(false);
    window_.NodeClick(item);
    // The click puts back the normal pointer; the walk keeps its own.
    window_.setCursor(Qt::BusyCursor);
}

void ContinuousDisplay::Run()
{
    if (!window_.BeginLongOperation())
        return;
    PanelBar* bar = window_.StatusBar1();
    window_.ShowGridPanel();
    window_.SetStopButtonRunning(true);
    window_.setCursor(Qt::BusyCursor);
    bar->SetText(2, QStringLiteral("連続表示中．．．"));
    window_.SetRunFlag(true);
    try {
        FolderTree* tree = window_.Tree();
        QTreeWidgetItem* node = tree->currentItem();
        if (!node)
            throw TarnivoError(QStringLiteral("フォルダが選択されていません。"));
        const WalkBounds bounds = tree->WalkBoundsFrom(node);
        ShowNode(node);
        bar->SetText(2, QStringLiteral("連続表示中．．．"));
        while (window_.RunFlag()) {
            node = tree->NextInWalk(node, bounds);
            if (!node)
                break;
            ShowNode(node);
            bar->SetText(2, QStringLiteral("連続表示中．．．"));
            // Here the stop button (and every other event) gets its turn.
            QCoreApplication::processEvents();
        }
    } catch (const TarnivoError& e) {
        Prompt().Message(QStringLiteral("RenzokuHyouji") + e.Description());
    }
    window_.unsetCursor();
    bar->SetText(2, QString());
    window_.SetRunFlag(false);
    window_.SetStopButtonRunning(false);
    window_.EndLongOperation();
}
