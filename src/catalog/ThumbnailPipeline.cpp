#include "catalog/ThumbnailPipeline.h"

#include <QEventLoop>
#include <QThread>

ThumbnailPipeline::ThumbnailPipeline(QObject* parent) : QObject(parent), token_(std::make_shared<Token>())
{
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    pool_.setObjectName(QStringLiteral("ThumbnailPipeline"));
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
        // Queued to the pipeline's thread. The destructor waits for running
        // jobs, and events posted to an object that is deleted are dropped.
        QMetaObject::invokeMethod(
            this,
            [this, generation, key, r = std::move(r)]() mutable { Deliver(key, generation, std::move(r)); },
            Qt::QueuedConnection);
    });
}

void ThumbnailPipeline::Deliver(int key, quint64 generation, Result result)
{
    if (generation != generation_ || !pending_.contains(key))
        return;
    pending_.remove(key);
    ready_.insert(key, std::move(result));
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
}

bool ThumbnailPipeline::Wait(int key)
{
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
