/*
 * Hands out the opener installed with SetFileOpener, or a shared desktop one while none is set.
 */
#include "platform/FileOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

class DesktopFileOpener : public FileOpener
{
public:
    void Open(const QString& path) override { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
};

// Not owned; null brings back the desktop opener.
FileOpener* g_opener = nullptr;

} // namespace

FileOpener& Opener()
{
    static DesktopFileOpener desktop;
    return g_opener ? *g_opener : desktop;
}

void SetFileOpener(FileOpener* opener)
{
    g_opener = opener;
}
