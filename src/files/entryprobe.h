// The file probe the entries use, and the lock that serialises building them: the probe leaves
// one set of results for the whole process, read by the entry that ran it.
#pragma once

#include <mutex>

#include "analysis/probeformats.h"

namespace kalvio {

// The process-wide entry lock. Held for the whole video part of an entry's construction.
std::mutex& EntryLock();

// Installs the probe (not owned; it must outlive its use). nullptr puts back the built-in probe,
// which loads nothing and answers false. Takes the entry lock, so it waits for an entry being
// built and must not be called while holding that lock.
void SetFileProbe(IFileProbe* probe);

// The installed probe. Call it with the entry lock held.
IFileProbe& FileProbe();

} // namespace kalvio
