#include "print/PrintCommands.h"

#include "app/BrowserState.h"
#include "app/MainMenus.h"
#include "app/MainWindowParts.h"
#include "browse/ThumbnailGrid.h"
#include "codecs/FileKind.h"
#include "platform/Error.h"
#include "platform/Prompter.h"
#include "print/PrinterAccess.h"
#include "print/PrtForm.h"

#include <QAction>
#include <QEvent>
#include <QPrinter>

PrintCommands::PrintCommands(BrowserState& state, MainWindowParts& parts)
    : QObject(parts.Window()), state_(state), parts_(parts)
{
    // The dialog goes with the main window: closing the window by its close
    // box must not leave the program running for a layout dialog.
    parts_.Window()->installEventFilter(this);
    if (QAction* a = parts_.Menus().Action(QStringLiteral("PrtStyleSet"))) {
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, &PrintCommands::PrtStyleSet);
    }
    if (QAction* a = parts_.Menus().Action(QStringLiteral("PrtSettei"))) {
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, &PrintCommands::PrtSettei);
    }
}

PrintCommands::~PrintCommands()
{
    // The form must not outlive the printer.
    delete form_.data();
}

bool PrintCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parts_.Window() && event->type() == QEvent::Close && form_)
        form_->close();
    return QObject::eventFilter(watched, event);
}

QPrinter& PrintCommands::Printer()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void PrintCommands::UsePrinter(std::unique_ptr<QPrinter> printer)
{
    // The old form refers to the old printer, so it goes first; the next call of Form makes one on
    // the new printer.
    delete form_.data();
    printer_ = std::move(printer);
}

bool PrintCommands::HasForm() const
{
    return !form_.isNull();
}

PrtForm* PrintCommands::Form()
{
    // A top-level window of its own, not the main window's child: it stays
    // usable while the main window is disabled (the settings dialog, a
    // chooser).
    if (!form_)
        form_ = new PrtForm(Printer(), parts_.Tpx(), parts_.Tpy());
    return form_;
}

void PrintCommands::PrtStyleSet()
{
    ThumbnailGrid* grid = parts_.Grid();
    if (grid->Cells().SelectedIndices().isEmpty())
        return;
    const int i = grid->Label25() - 1;
    const FolderListing& listing = state_.Listing();
    if (i < 0 || i >= listing.Count() || PictureKindOf(listing[i].fileName) != 1)
        return;
    QString error;
    PrtForm* form = Form();
    if (!form->LoadPicture(listing.FullPath(i), &error)) {
        Prompt().Message(QStringLiteral("印刷　") + error);
        return;
    }
    form->Open();
}

void PrintCommands::PrtSettei()
{
    // Every failure of the set-up dialog is silent here, a cancel included.
    try {
        RunPrinterSetup(Printer(), parts_.Window());
    } catch (const TarnivoError&) {
    }
}
