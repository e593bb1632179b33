#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class BrowserState;
class MainWindowParts;
class PrtForm;
class QPrinter;

// The main window's printing: the cell menu's "印刷" (and btnPrint with it)
// opens the page layout dialog on the current cell's picture; "ﾌﾟﾘﾝﾀｰの設定(&P)"
// opens the printer set-up dialog. Both work on one printer, the default one
// when first asked for, so a choice made in either is the one printed on.
class PrintCommands : public QObject
{
    Q_OBJECT
public:
    explicit PrintCommands(BrowserState& state, MainWindowParts& parts);
    ~PrintCommands() override;

    void PrtStyleSet();
    void PrtSettei();

    // The printer, made on first use; tests may give one of their own first.
    QPrinter& Printer();
    void UsePrinter(std::unique_ptr<QPrinter> printer);
    // The layout dialog, made on first use.
    PrtForm* Form();
    bool HasForm() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BrowserState& state_;
    MainWindowParts& parts_;
    std::unique_ptr<QPrinter> printer_;
    QPointer<PrtForm> form_;
};
