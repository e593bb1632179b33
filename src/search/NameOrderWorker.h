#pragma once

#include "platform/TextCompare.h"

#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Keeps names in CompareNames' order as they arrive, on a thread of its own,
// so that their sort keys are made and merged while a search still runs.
// Names are numbered in the order they are taken; equal names keep that
// order. Take, Order and Clear are called from one thread. The collation is
// the default locale's when the worker is made.
class NameOrderWorker
{
public:
    NameOrderWorker();
    ~NameOrderWorker();
    NameOrderWorker(const NameOrderWorker&) = delete;
    NameOrderWorker& operator=(const NameOrderWorker&) = delete;

    // Takes the next names; each must stay unchanged until Clear.
    void Take(std::vector<const QString*> names);
    // Waits for every name taken and gives their numbers in order.
    const std::vector<quint32>& Order();
    // Drops every name taken.
    void Clear();

private:
    using Run = std::vector<quint32>;
    void Work();
    // Sorts the next names taken, or else merges two runs, outside the lock;
    // whoever runs it is the one that is busy.
    void Step(std::unique_lock<std::mutex>& lock);
    void Sort(const std::vector<const QString*>& names);
    void Merge(); // the last two runs into one
    // The order is first the folded texts' plain one, each pair of new
    // neighbours checked with the collator (one comparison of neighbours
    // costs far less than making a sort key); once a pair is found out of
    // the collation's order, every name gets its key and is sorted again.
    bool Before(quint32 a, quint32 b) const;
    bool CollatedInOrder(quint32 a, quint32 b) const;
    void MakeKeys();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::vector<const QString*>> queue_;
    bool busy_ = false;
    bool stop_ = false;
    // Touched only by whoever is busy (the worker, or Order's caller).
    QCollator collator_;
    const bool plainCollation_; // the C locale's
    bool keyed_ = false;
    std::vector<QString> folded_;
    std::vector<NameKey> keys_; // while keyed_
    std::vector<Run> runs_;     // sorted runs, earlier names first
    Run merged_;
    std::thread thread_;
};
