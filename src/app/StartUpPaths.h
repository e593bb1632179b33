#pragma once

#include <QString>

// The program's folders and files, set by the start-up and by the catalog
// folder buttons.
struct StartUpPaths
{
    QString appFolder;       // ends in '/'
    QString catalogPath;     // DBPath + "PicFile.mdb", or the one used instead
    QString compactTempPath; // DBTempPath + "temp.mdb"
};
