#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class BrowserState;
class MainWindowParts;
class PropertyForm;
class QTreeWidgetItem;

// The folder menu Menu3 of the tree (create, delete, move, copy, rename of
// the right-clicked or selected folder) and the properties window of the
// current cell. Creating it enables and connects those menu items.
class FolderCommands : public QObject
{
    Q_OBJECT
public:
    explicit FolderCommands(BrowserState& state, MainWindowParts& parts);
    ~FolderCommands() override;

    void FolderSakusei();
    void FolderSakujyo();
    void FolderIdou();
    void FolderCopyTo();
    void FolderNameHenkou();
    void FileProperty();

    // The properties window while it is shown (null otherwise).
    PropertyForm* Properties() const;

private:
    void Wire(const char* name, void (FolderCommands::*command)());
    // The drop-highlighted node (the right-click), else the selected one.
    QTreeWidgetItem* TargetNode() const;
    // A volume's root (the home folder too) is refused with text and title.
    bool RefusedAsVolume(QTreeWidgetItem* node, const QString& text, const QString& title) const;
    void Transfer(bool move);
    // The grid after the folder oldFolder (ending in '/') was deleted (newFolder
    // empty), moved or renamed to newFolder: when the current folder was it or
    // lay inside it, the grid shows that folder's new place, the folder itself
    // when it is still there (a move that left files behind), or nothing.
    void FollowCurrentFolder(const QString& oldFolder, const QString& newFolder);

    BrowserState& state_;
    MainWindowParts& parts_;
    QPointer<PropertyForm> properties_;
};
