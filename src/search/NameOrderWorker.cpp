#include "search/NameOrderWorker.h"

#include <algorithm>
#include <iterator>

NameOrderWorker::NameOrderWorker() : collator_(NewNameCollator()), thread_([this] { Work(); }) {}

NameOrderWorker::~NameOrderWorker()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void NameOrderWorker::Take(std::vector<const QString*> names)
{
    if (names.empty())
        return;
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(names));
    }
    wake_.notify_one();
}

const std::vector<quint32>& NameOrderWorker::Order()
{
    static const Run kNone;
    std::unique_lock lock(mutex_);
    // What the worker has not begun is done here rather than waited for: on
    // a busy machine the worker may not run at once.
    while (busy_ || !queue_.empty() || runs_.size() > 1) {
        if (busy_) {
            idle_.wait(lock);
            continue;
        }
        Step(lock);
    }
    return runs_.empty() ? kNone : runs_.front();
}

void NameOrderWorker::Clear()
{
    std::unique_lock lock(mutex_);
    queue_.clear();
    idle_.wait(lock, [this] { return !busy_; });
    keys_.clear();
    runs_.clear();
}

void NameOrderWorker::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // New names first; between them, while idle, the runs are merged
        // down so that reading the order finds little left to do.
        wake_.wait(lock, [this] { return stop_ || (!busy_ && (!queue_.empty() || runs_.size() > 1)); });
        if (stop_)
            return;
        Step(lock);
        idle_.notify_all();
    }
}

void NameOrderWorker::Step(std::unique_lock<std::mutex>& lock)
{
    std::vector<const QString*> names;
    const bool sorting = !queue_.empty();
    if (sorting) {
        names = std::move(queue_.front());
        queue_.pop_front();
    }
    busy_ = true;
    lock.unlock();
    if (sorting)
        Sort(names);
    else
        Merge();
    lock.lock();
    busy_ = false;
}

bool NameOrderWorker::Before(quint32 a, quint32 b) const
{
    const int c = CompareNameKeys(keys_[a], keys_[b]);
    return c < 0 || (c == 0 && a < b);
}

void NameOrderWorker::Sort(const std::vector<const QString*>& names)
{
    const auto first = quint32(keys_.size());
    Run run(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        keys_.push_back(MakeNameKey(*names[i], collator_));
        run[i] = first + quint32(i);
    }
    std::sort(run.begin(), run.end(), [this](quint32 a, quint32 b) { return Before(a, b); });
    runs_.push_back(std::move(run));
    // Runs of like length are merged, so every name takes part in few merges.
    while (runs_.size() >= 2 && runs_[runs_.size() - 2].size() <= runs_.back().size())
        Merge();
}

void NameOrderWorker::Merge()
{
    const Run& a = runs_[runs_.size() - 2];
    const Run& b = runs_.back();
    const auto less = [this](quint32 x, quint32 y) { return Before(x, y); };
    merged_.clear();
    merged_.reserve(a.size() + b.size());
    if (b.size() * 16 < a.size()) {
        // A few names into many: each is looked up rather than every one
        // of the many compared.
        auto from = a.begin();
        for (const quint32 x : b) {
            const auto to = std::lower_bound(from, a.end(), x, less);
            merged_.insert(merged_.end(), from, to);
            merged_.push_back(x);
            from = to;
        }
        merged_.insert(merged_.end(), from, a.end());
    } else {
        std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(merged_), less);
    }
    runs_.pop_back();
    runs_.back().swap(merged_);
}
