#pragma once

#include "TestEnv.h"
#include "app/BrowserState.h"
#include "app/MainMenus.h"
#include "app/MainWindowParts.h"
#include "platform/Prompter.h"

#include <QMainWindow>
#include <memory>

// The parts a command takes from the main window, on a plain widget of their
// own, with a state of their own: for a test of one command that needs
// neither the main window's layout, nor its start-up, nor the volumes.
class SmallWindow : public QMainWindow, public MainWindowParts
{
public:
    SmallWindow();
    ~SmallWindow() override;

    BrowserState& State() { return *state_; }

    QWidget* Window() override { return this; }
    ThumbnailGrid* Grid() const override { return grid_; }
    FolderTree* Tree() const override { return tree_; }
    PanelBar* StatusBar1() const override { return statusBar1_; }
    QProgressBar* ProgressBar1() const override { return progress_; }
    const MainMenus& Menus() const override { return menus_; }
    RegisteredPanel* Panel3() const override { return panel3_; }
    void ShowRegisteredPanel() override;
    void ShowGridPanel() override;
    QTimer* Timer1() const override { return timer1_; }
    QTimer* Timer2() const override { return timer2_; }
    double Tpx() const override { return 15; }
    double Tpy() const override { return 15; }
    void NodeClick(QTreeWidgetItem* item) override;
    void ShowListingInGrid() override;

private:
    std::unique_ptr<BrowserState> state_;
    MainMenus menus_;
    ThumbnailGrid* grid_;
    FolderTree* tree_;
    PanelBar* statusBar1_;
    QProgressBar* progress_;
    RegisteredPanel* panel3_;
    QTimer* timer1_;
    QTimer* timer2_;
};

// A small window in a fresh TestEnv, with a ScriptedPrompter installed for
// the object's life and the catalog path pointing into the program's folder.
class SmallWindowFixture
{
public:
    SmallWindowFixture();
    ~SmallWindowFixture();

    SmallWindow& Window() { return *window_; }
    BrowserState& State() { return window_->State(); }
    ScriptedPrompter& Prompts() { return prompter_; }
    TestEnv& Env() { return env_; }

private:
    TestEnv env_;
    ScriptedPrompter prompter_;
    std::unique_ptr<SmallWindow> window_;
};
