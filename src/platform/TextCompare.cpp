#include "platform/TextCompare.h"

#include <QCollator>
#include <QLocale>

namespace {

// QCollator is not safe to share between threads; one per thread.
QCollator& Collator()
{
    thread_local QCollator collator = [] {
        QCollator c{QLocale()};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        return c;
    }();
    return collator;
}

} // namespace

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0 || a.toCaseFolded() == b.toCaseFolded();
}

int CompareNames(const QString& a, const QString& b)
{
    const QString fa = a.toCaseFolded();
    const QString fb = b.toCaseFolded();
    if (fa == fb)
        return 0;
    const int c = Collator().compare(fa, fb);
    if (c != 0)
        return c < 0 ? -1 : 1;
    return fa < fb ? -1 : 1;
}

NameKey MakeNameKey(const QString& name)
{
    // Keys are made from the folded name: Qt's C-locale collator makes
    // case-sensitive keys even when told to ignore case.
    const QString folded = name.toCaseFolded();
    return NameKey{Collator().sortKey(folded), folded};
}

int CompareNameKeys(const NameKey& a, const NameKey& b)
{
    if (a.folded == b.folded)
        return 0;
    const int c = a.collated.compare(b.collated);
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.folded < b.folded ? -1 : 1;
}
