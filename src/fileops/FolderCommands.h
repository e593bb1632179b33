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

    BrowserState& state_;
    MainWindowParts& parts_;
    QPointer<PropertyForm> properties_;
};

// Carries the catalog's folder rows from oldFolder to newFolder (both ending
// in '/'): the folder's own row and every row below it, matched by exact
// path, in one transaction, all or none. Rows already under newFolder belong
// to a folder that is no longer there (nothing may be at the new name before
// a rename) and would hide the carried rows: they go, in the same
// transaction. Returns the number of folder rows carried. Throws DbError.
int CarryFolderRows(const QString& catalogPath, const QString& oldFolder, const QString& newFolder);
