/*
 * Keeps a recursive walk on its start volume with two tests: the folder's path against the other
 * tree roots, then its device against the one measured once for the start folder.
 */
#include "platform/WalkBounds.h"

#include "platform/Volumes.h"

WalkBounds::WalkBounds(const QString& startFolder, const QStringList& roots, DeviceLookup deviceOf)
    : start_(WithSlash(startFolder)), deviceOf_(std::move(deviceOf))
{
    for (const QString& r : roots)
        roots_.append(WithSlash(r));
    // Stays empty when the start folder cannot be measured; then only the roots bound the walk.
    if (deviceOf_)
        device_ = deviceOf_(start_);
}

bool WalkBounds::IsOtherRoot(const QString& folder) const
{
    return folder != start_ && roots_.contains(folder);
}

bool WalkBounds::MayEnter(const QString& folder) const
{
    const QString f = WithSlash(folder);
    if (f == start_)
        return true;
    if (IsOtherRoot(f))
        return false;
    if (!device_ || !deviceOf_)
        return true;
    const std::optional<quint64> device = deviceOf_(f);
    return !device || *device == *device_;
}

bool WalkBounds::MayEnter(const QString& folder, quint64 device) const
{
    const QString f = WithSlash(folder);
    if (f == start_)
        return true;
    return !IsOtherRoot(f) && (!device_ || device == *device_);
}
