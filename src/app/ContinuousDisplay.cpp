#include "app/ContinuousDisplay.h"

#include "app/BrowserState.h"
#include "app/MainWindowParts.h"
#include "app/LongOperation.h"
#include "app/PanelBar.h"
#include "browse/FolderTree.h"
#include "platform/Error.h"
#include "platform/Prompter.h"

#include <QCoreApplication>

void ContinuousDisplay::ShowNode(QTreeWidgetItem* item)
{
    FolderTree* tree = parts_.Tree();
    tree->setCurrentItem(item);
    // A click on an expanded node would collapse it; the walk only shows it.
    if (item->isExpanded())
        item->setExpanded(false);
    parts_.NodeClick(item);
    // The click puts back the normal pointer; the walk keeps its own.
    parts_.Window()->setCursor(Qt::BusyCursor);
}

void ContinuousDisplay::Run()
{
    const QString status = QStringLiteral("連続表示中．．．");
    LongOperation op(state_.LongOps(), {Qt::BusyCursor, status, true, true});
    if (!op.Started())
        return;
    parts_.ShowGridPanel();
    try {
        FolderTree* tree = parts_.Tree();
        QTreeWidgetItem* node = tree->currentItem();
        if (!node)
            throw TarnivoError(QStringLiteral("フォルダが選択されていません。"));
        const WalkBounds bounds = tree->WalkBoundsFrom(node);
        ShowNode(node);
        op.SetStatus(status);
        while (op.KeepGoing()) {
            node = tree->NextInWalk(node, bounds);
            if (!node)
                break;
            ShowNode(node);
            op.SetStatus(status);
            // Here the stop button (and every other event) gets its turn.
            QCoreApplication::processEvents();
        }
    } catch (const TarnivoError& e) {
        Prompt().Message(QStringLiteral("RenzokuHyouji") + e.Description());
    }
}
