#pragma once

#include <QString>

// What the main window asks of the parts that fill its grid and act on its
// cells. Each is optional: the window does nothing where no part answers.
class GridParts
{
public:
    virtual ~GridParts() = default;
    // Fills the cells from the catalog after the grid was rebuilt for the
    // current listing. Throws DbError.
    virtual void LoadThumbnails() {}
    // The listing is about to be rebuilt: let go of what is kept per cell.
    virtual void ReleaseCells() {}
    // The catalog at CatalogPath was replaced (cleared) or CatalogPath names
    // another file now: nothing read from the old one may be shown again.
    virtual void CatalogReplaced() {}
    // A double-click on a picture cell.
    virtual void OpenPicture(int cell) { Q_UNUSED(cell); }
    // Cells dropped on a folder of the tree.
    virtual void DropCells(const QString& sourceFolder, const QString& destinationFolder, bool copy)
    {
        Q_UNUSED(sourceFolder);
        Q_UNUSED(destinationFolder);
        Q_UNUSED(copy);
    }
};
