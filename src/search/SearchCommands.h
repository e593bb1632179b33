#pragma once

#include <QObject>
#include <QPointer>

class BrowserState;
class MainWindowParts;
class FindForm;

// The main window's search: btnFind shows the search dialog, made on first
// use and afterwards only shown again.
class SearchCommands : public QObject
{
    Q_OBJECT
public:
    explicit SearchCommands(BrowserState& state, MainWindowParts& parts);
    ~SearchCommands() override;

    // btnFind.
    void ShowFindForm();
    // The dialog, once made.
    FindForm* Form() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BrowserState& state_;
    MainWindowParts& parts_;
    QPointer<FindForm> form_;
};
