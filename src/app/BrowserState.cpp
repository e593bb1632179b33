#include "app/BrowserState.h"

#include "app/LongOperation.h"
#include "app/RegisteredList.h"

BrowserState::BrowserState(QObject* parent) : QObject(parent), registered_(new RegisteredList(this)) {}

BrowserState::~BrowserState() = default;

void BrowserState::SetLongOperations(std::unique_ptr<LongOperations> operations)
{
    longOps_ = std::move(operations);
}

void BrowserState::ReleaseListing()
{
    // The cells' records first, the entries their cells refer to last.
    emit listingAboutToChange();
    navigation_.Listing().Clear();
}

void BrowserState::ListFolder(const QString& folder)
{
    const auto status = [this](const QString& t) { emit statusChanged(t); };
    // The last folder's entries and cells go first: the new listing then
    // takes their memory instead of fresh pages, which cost far more here.
    ReleaseListing();
    navigation_.SetTakenDatesNeeded(settings_.showTakenDate);
    if (folder == navigation_.CurrentFolder()) {
        navigation_.Reread(status);
    } else {
        // The folder is current even when it cannot be read.
        try {
            navigation_.Open(folder, status);
        } catch (...) {
            emit folderChanged(navigation_.CurrentFolder());
            throw;
        }
        emit folderChanged(navigation_.CurrentFolder());
    }
    emit listingChanged();
}

void BrowserState::TakeListing(FolderListing& fresh)
{
    ReleaseListing();
    fresh.folder = navigation_.CurrentFolder();
    navigation_.Listing() = std::move(fresh);
    fresh.Clear();
    SortListing();
    emit listingChanged();
}

void BrowserState::LeaveFolder()
{
    ReleaseListing();
    navigation_.Leave();
    emit folderChanged(navigation_.CurrentFolder());
    emit listingChanged();
}

void BrowserState::SortListing()
{
    navigation_.Sort([this](const QString& t) { emit statusChanged(t); });
}

void BrowserState::LoadThumbnails()
{
    emit listingRebuilt();
    if (catalogLoad_)
        catalogLoad_();
}
