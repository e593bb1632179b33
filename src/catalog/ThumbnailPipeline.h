#pragma once

#include "catalog/Thumbnailer.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// Makes thumbnails of picture files on worker threads (one per core) and
// hands them to the user-interface thread.
//
// Requests and cancels happen on the user-interface thread. A request is
// recorded when it is queued; its result arrives later on that thread
// through resultReady(key) and is taken with Take(key). Finished results
// are collected a few times a second, or at once by Wait, rather than
// waking the user-interface thread for each: every wake-up there takes
// processor time from the decoders. Cancel() drops every
// request not yet delivered: a decode already running sees the cancel between
// its scanlines and ends with an error on its thread, its result thrown away,
// never delivered; a request not yet started never starts. Keys are the
// caller's (cell numbers).
class ThumbnailPipeline : public QObject
{
    Q_OBJECT
public:
    struct Result
    {
        ThumbnailResult made;
        QByteArray png; // the thumbnail's catalog bytes; empty when made failed
    };

    explicit ThumbnailPipeline(QObject* parent = nullptr);
    ~ThumbnailPipeline() override; // cancels and waits for running decodes

    // Picture files only: a media file's icon is made on the user-interface
    // thread with MakeThumbnail.
    void Request(int key, const QString& path, const ThumbnailCell& cell);
    bool IsPending(int key) const { return pending_.contains(key); }
    bool IsReady(int key) const { return ready_.contains(key); }
    int InFlight() const { return int(pending_.size()); }
    Result Take(int key);
    void Cancel();

    // Runs the event loop until key's result is ready. False when the loop
    // was ended from outside first (the program is quitting) or the key was
    // never requested.
    bool Wait(int key);

    int ThreadCount() const { return pool_.maxThreadCount(); }

    // A little after the last request is delivered or cancelled, once no
    // worker is busy, the memory the decoders keep for their next files and
    // the heap's free pages go back to the system; a new request comes
    // first. For the folder's change too.
    void GiveBackWhenIdle();
    // How often memory was given back (for tests).
    int GiveBackCount() const { return givenBack_; }

signals:
    void resultReady(int key);

private:
    struct Token
    {
        std::atomic<bool> cancelled{false};
    };
    struct Arrival
    {
        int key;
        quint64 generation;
        Result result;
    };
    // Moves the finished results of current requests to ready_.
    void CollectArrivals();

    QThreadPool pool_;
    QTimer collect_;
    QTimer giveBack_;
    int givenBack_ = 0;
    std::mutex arrivedMutex_;
    std::vector<Arrival> arrived_; // guarded by arrivedMutex_
    std::shared_ptr<Token> token_;
    quint64 generation_ = 0;
    QHash<int, bool> pending_;
    QHash<int, Result> ready_;
};
