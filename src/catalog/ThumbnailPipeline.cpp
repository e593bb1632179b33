#include "catalog/ThumbnailPipeline.h"

#include "codecs/Pictures.h"

#include <QEventLoop>
#include <QThread>

namespace {

// How often finished results are collected while requests are out: often
// enough for the progress and the stop button, seldom enough that the
// user-interface thread does not wake for every picture.
constexpr int kCollectMs = 40;
// How long the pipeline is idle before its memory goes: the next folder's
// thumbnails, asked for at once, would want it again.
constexpr int kGiveBackMs = 1000;

} // namespace

ThumbnailPipeline::ThumbnailPipeline(QObject* parent) : QObject(parent), token_(std::make_shared<Token>())
{
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    pool_.setObjectName(QStringLiteral("ThumbnailPipeline"));
    collect_.setInterval(kCollectMs);
    connect(&collect_, &QTimer::timeout, this, &ThumbnailPipeline::CollectArrivals);
    giveBack_.setSingleShot(true);
    giveBack_.setInterval(kGiveBackMs);
    connect(&giveBack_, &QTimer::timeout, this, [this] {
        // A cancelled decode may still be ending on its worker.
        if (pool_.activeThreadCount() > 0) {
            giveBack_.start();
            return;
        }
        GiveBackDecodeMemory();
        ++givenBack_;
    });
}

void ThumbnailPipeline::GiveBackWhenIdle()
{
    if (pending_.isEmpty())
        giveBack_.start();
}

ThumbnailPipeline::~ThumbnailPipeline()
{
    Cancel();
    pool_.waitForDone();
}

void ThumbnailPipeline::Request(int key, const QString& path, const ThumbnailCell& cell)
{
    if (pending_.contains(key) || ready_.contains(key))
        return;
    pending_.insert(key, true);
    giveBack_.stop();
    const std::shared_ptr<Token> token = token_;
    const quint64 generation = generation_;
    pool_.start([this, token, generation, key, path, cell] {
        if (token->cancelled.load())
            return;
        // The decode itself looks at the token, so a cancel ends it within
        // a few scanlines instead of at its end.
        DecodeControl control;
        control.cancelled = &token->cancelled;
        Result r;
        r.made = MakeThumbnail(path, cell, control);
        if (token->cancelled.load())
            return;
        if (r.made.ok)
            r.png = EncodeThumbnail(r.made.thumbnail);
        if (token->cancelled.load())
            return;
        // The destructor waits for running jobs before the list goes.
        const std::lock_guard<std::mutex> lock(arrivedMutex_);
        arrived_.push_back(Arrival{key, generation, std::move(r)});
    });
    if (!collect_.isActive())
        collect_.start();
}

void ThumbnailPipeline::CollectArrivals()
{
    std::vector<Arrival> arrived;
    {
        const std::lock_guard<std::mutex> lock(arrivedMutex_);
        arrived.swap(arrived_);
    }
    std::vector<int> delivered;
    for (Arrival& a : arrived) {
        if (a.generation != generation_ || !pending_.contains(a.key))
            continue;
        pending_.remove(a.key);
        ready_.insert(a.key, std::move(a.result));
        delivered.push_back(a.key);
    }
    if (pending_.isEmpty()) {
        collect_.stop();
        GiveBackWhenIdle();
    }
    for (int key : delivered)
        emit resultReady(key);
}

ThumbnailPipeline::Result ThumbnailPipeline::Take(int key)
{
    return ready_.take(key);
}

void ThumbnailPipeline::Cancel()
{
    token_->cancelled.store(true);
    token_ = std::make_shared<Token>();
    ++generation_;
    pool_.clear();
    pending_.clear();
    ready_.clear();
    collect_.stop();
    GiveBackWhenIdle();
    const std::lock_guard<std::mutex> lock(arrivedMutex_);
    arrived_.clear();
}

bool ThumbnailPipeline::Wait(int key)
{
    if (!ready_.contains(key) && pending_.contains(key))
        CollectArrivals();
    if (ready_.contains(key))
        return true;
    if (!pending_.contains(key))
        return false;
    QEventLoop loop;
    const auto connection = connect(this, &ThumbnailPipeline::resultReady, &loop, [&loop, key](int k) {
        if (k == key)
            loop.quit();
    });
    loop.exec();
    disconnect(connection);
    return ready_.contains(key);
}
