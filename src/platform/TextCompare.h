#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QString>
#include <QStringView>
#include <functional>
#include <vector>

// The one name comparison of the program: case-blind and locale-aware.
// The collation is the default locale's (the system's unless a test pins
// another before the first comparison). Two names compare equal exactly when they are equal after Unicode
// case folding; among names that differ otherwise the locale's collation decides, with the folded code points
// breaking its ties so the order is total.
int CompareNames(const QString& a, const QString& b);

// True when the names are the same but for letter case (all of Unicode).
bool SameName(const QString& a, const QString& b);

// A precomputed key whose order equals CompareNames' order, for sorting many
// names without running the collator O(n log n) times.
struct NameKey
{
    QCollatorSortKey collated;
    QString folded;
};
NameKey MakeNameKey(const QString& name);
// The same with a collator of the caller's (NewNameCollator), which may then
// make keys on any thread, one thread at a time.
NameKey MakeNameKey(const QString& name, const QCollator& collator);
QCollator NewNameCollator();
int CompareNameKeys(const NameKey& a, const NameKey& b);

// The positions 0 to count - 1 ordered by their names (nameOf(i)) in
// CompareNames' order, ascending or descending; equal names keep their
// order. The names are folded once into one block, so that comparing two
// costs no allocation and touches little memory.
std::vector<int> StableOrderByName(int count, const std::function<QStringView(int)>& nameOf, bool descending);
