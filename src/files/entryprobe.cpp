/*
 * Holds one probe pointer for the process, guarded by one mutex, and falls back on a probe that
 * finds nothing while the pointer is null.
 */
#include "files/entryprobe.h"

namespace kalvio {

namespace {

class TNoProbe final : public IFileProbe {
public:
    bool Probe(const QString&, uint32_t) override
    {
        results_ = TProbeResults{};
        return false;
    }
    const TProbeResults& Results() const override { return results_; }

private:
    TProbeResults results_;
};

TNoProbe& NoProbe()
{
    static TNoProbe probe;
    return probe;
}

IFileProbe* installed = nullptr; // guarded by EntryLock()

} // namespace

std::mutex& EntryLock()
{
    // Constructed on first use, so static initialisers elsewhere can already lock it.
    static std::mutex lock;
    return lock;
}

void SetFileProbe(IFileProbe* probe)
{
    std::lock_guard lock(EntryLock());
    installed = probe;
}

IFileProbe& FileProbe() { return installed ? *installed : NoProbe(); }

} // namespace kalvio
