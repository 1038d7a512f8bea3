#include "commands/listadapter.h"

namespace kalvio {

TFichierPtr TEngineListAdapter::shared(TEntry* entry) const
{
    const int index = list_.IndexOf(entry);
    return index >= 0 ? list_.EntryAt(index) : nullptr;
}

TEntry* TEngineListAdapter::AddPath(const QString& path, const TEntryFactory& make)
{
    // The pool's entry of that path when it is listed already or can be built, else the
    // engine's own.
    TFichierPtr entry = list_.Pool().Find(path);
    if (!entry && make) entry = TFichierPtr(make(path).release());
    if (!entry) return nullptr;
    const int index = list_.IndexOf(entry.get());
    if (index >= 0) return entry.get();
    return list_.AddEntry(entry, false) >= 0 ? entry.get() : nullptr;
}

TEntry* TEngineListAdapter::PutInPlace(TEntry* old, std::unique_ptr<TEntry> fresh)
{
    const int index = list_.IndexOf(old);
    TFichierPtr entry(fresh.release());
    if (index < 0) return list_.AddEntry(entry, false) >= 0 ? entry.get() : nullptr;
    list_.PutEntryAt(index, entry);
    return entry.get();
}

TEntry* TEngineListAdapter::ReplaceEntry(TEntry* old, std::unique_ptr<TEntry> fresh)
{
    TFichierPtr entry(fresh.release());
    const TFichierPtr previous = shared(old);
    if (previous)
        list_.ReplaceEntry(previous, entry);
    else
        list_.AddEntry(entry, true);
    return entry.get();
}

TEntry* TEngineListAdapter::RenameEntry(TEntry* entry, const QString& newPath, const TEntryFactory& make)
{
    // Entries keep their path for life: the renamed file gets an entry of its own.
    if (!make) return entry;
    return ReplaceEntry(entry, make(newPath));
}

} // namespace kalvio
