#pragma once

#include <QObject>
#include <QString>

class BrowserState;
class MainWindowParts;
class RegisteredList;
class RegisteredPanel;

// The registered list's commands: the panel's buttons (一括登録↓, 全削除,
// 削除, 保存, 読込), the menu item that shows the panel, and the grid's
// Touroku. File.txt lives in the program's folder.
class RegisteredCommands : public QObject
{
    Q_OBJECT
public:
    explicit RegisteredCommands(BrowserState& state, MainWindowParts& parts);

    QString FilePath() const;
    // 読込: the list becomes the lines of File.txt; a failure shows
    // "File.txt  " and the description, the lines read before staying.
    void LoadRegisteredList();
    // 保存: File.txt replaced in one step; a failure shows "File.txt  " and
    // the description and leaves the old file whole.
    void SaveRegisteredList();
    // 全削除: the list emptied and the count field blank.
    void ClearAll();
    // 削除: the selected entries dropped.
    void RemoveSelected();
    // 一括登録↓: the current folder's pictures, with "展開する" those of every
    // subfolder too (gathered until the stop button is pressed).
    void RegisterAll();
    // The list becomes the current listing's pictures. False, and nothing
    // changed, when the listing is empty.
    bool FillFromCurrentFolder();
    // The grid's Touroku: after "登録しますか？ " the selected picture cells.
    void TourokuFromGrid();
    // The viewer's Touroku: the shown picture's path, without asking.
    void TourokuPath(const QString& path);

private:
    BrowserState& state_;
    MainWindowParts& parts_;
    RegisteredList* list_;
    RegisteredPanel* panel_;
};
