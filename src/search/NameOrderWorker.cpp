#include "search/NameOrderWorker.h"

#include <algorithm>
#include <iterator>

NameOrderWorker::NameOrderWorker()
    : collator_(NewNameCollator()), plainCollation_(collator_.locale().language() == QLocale::C),
      thread_([this] { Work(); })
{
}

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
    folded_.clear();
    runs_.clear();
    keyed_ = false;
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
    const int c = keyed_ ? CompareNameKeys(keys_[a], keys_[b]) : QStringView(folded_[a]).compare(folded_[b]);
    return c < 0 || (c == 0 && a < b);
}

bool NameOrderWorker::CollatedInOrder(quint32 a, quint32 b) const
{
    const QString& x = folded_[a];
    const QString& y = folded_[b];
    // Where the collation ties, the folded texts decide, as they do here.
    if (keyed_ || x == y)
        return true;
    if (!plainCollation_)
        return collator_.compare(x, y) <= 0;
    // Without a locale's collation the keys are the folded texts in UTF-8,
    // whose order is the code points': it parts from the order of the UTF-16
    // units only where a surrogate meets a unit from U+E000 up.
    const qsizetype n = std::min(x.size(), y.size());
    qsizetype i = 0;
    while (i < n && x[i] == y[i])
        ++i;
    if (i == n)
        return true;
    const bool xs = x[i].isSurrogate(), ys = y[i].isSurrogate();
    return xs == ys || (xs ? y[i].unicode() : x[i].unicode()) < 0xe000;
}

void NameOrderWorker::Sort(const std::vector<const QString*>& names)
{
    const auto first = quint32(folded_.size());
    Run run(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        folded_.push_back(names[i]->toCaseFolded());
        if (keyed_)
            keys_.push_back(MakeNameKey(folded_.back(), collator_));
        run[i] = first + quint32(i);
    }
    std::sort(run.begin(), run.end(), [this](quint32 a, quint32 b) { return Before(a, b); });
    bool proven = true;
    for (size_t i = 1; i < run.size() && proven; ++i)
        proven = CollatedInOrder(run[i - 1], run[i]);
    runs_.push_back(std::move(run));
    if (!proven)
        return MakeKeys();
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
    // Every name of b comes after every name of a. Neighbours from one run
    // were proven in order there; the new neighbours are proven here.
    const quint32 firstOfB = keyed_ ? 0 : *std::min_element(b.begin(), b.end());
    bool proven = true;
    for (size_t i = 1; i < merged_.size() && proven && !keyed_; ++i)
        if ((merged_[i - 1] >= firstOfB) != (merged_[i] >= firstOfB))
            proven = CollatedInOrder(merged_[i - 1], merged_[i]);
    runs_.pop_back();
    runs_.back().swap(merged_);
    if (!proven)
        MakeKeys();
}

void NameOrderWorker::MakeKeys()
{
    keyed_ = true;
    keys_.clear();
    keys_.reserve(folded_.size());
    for (const QString& f : folded_)
        keys_.push_back(MakeNameKey(f, collator_));
    Run all;
    all.reserve(folded_.size());
    for (const Run& r : runs_)
        all.insert(all.end(), r.begin(), r.end());
    std::sort(all.begin(), all.end(), [this](quint32 a, quint32 b) { return Before(a, b); });
    runs_.clear();
    runs_.push_back(std::move(all));
}
