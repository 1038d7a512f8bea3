// kalvio-bench-listing FOLDER [--limit S]: lists FOLDER as the desktop program lists a dropped
// folder (the session's file list, its scanning thread, the file probe building each entry on
// the main thread) while a 10 ms timer on the main thread measures how late it runs. Prints, one
// "name: value" a line: the files listed, those the probe read (a DV entry with a duration), the
// time until the scanning job ended and every file was listed, the ticks and their worst and
// 99th-percentile lateness, and when the worst came (seconds from the drop, files listed then).
// When the main thread answers no tick for 30 s, or the listing lasts
// more than the limit (default 1800 s), prints what it was doing and exits with 3.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "commands/commandsession.h"
#include "files/entryprobe.h"
#include "files/fileentry.h"
#include "files/filelist.h"
#include "media/fileprobe.h"

using namespace kalvio;

namespace {

constexpr qint64 kPeriodNs = 10'000'000;
constexpr qint64 kFreezeNs = 30'000'000'000;

double Ms(qint64 ns) { return double(ns) / 1e6; }

// Watches the main thread from another one: a tick older than kFreezeNs, or a listing older
// than the limit, ends the process with what the list had reached.
class Watchdog {
public:
    Watchdog(const QElapsedTimer& clock, qint64 limitNs, TCustomFichierListBox2& list)
        : clock_(clock), limitNs_(limitNs), list_(list), thread_([this] { Run(); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void Tick() { lastTickNs_ = clock_.nsecsElapsed(); }
    void Listed(int count) { listed_ = count; }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        while (!changed_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_; })) {
            const qint64 now = clock_.nsecsElapsed();
            const bool frozen = now - lastTickNs_ > kFreezeNs, tooLong = now > limitNs_;
            if (!frozen && !tooLong) continue;
            std::printf("fault: %s after %.1f s; files listed: %d; scanning thread busy: %s, handed over: %d, at: %s\n",
                        frozen ? "main thread answered no tick for 30 s" : "listing exceeded its time limit",
                        double(now) / 1e9, listed_.load(), list_.ScanningThread().Busy() ? "yes" : "no",
                        list_.ScanningThread().Count(), qPrintable(list_.ScanningThread().CurrentFile()));
            std::fflush(stdout);
            std::_Exit(3);
        }
    }

    const QElapsedTimer& clock_;
    const qint64 limitNs_;
    TCustomFichierListBox2& list_;
    std::atomic<qint64> lastTickNs_{0};
    std::atomic<int> listed_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    qint64 limitS = 1800;
    QStringList folders;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--limit") && i + 1 < args.size())
            limitS = args[++i].toLongLong();
        else
            folders.append(args[i]);
    }
    const QString folder = folders.size() == 1 ? folders[0] : QString();
    if (folder.isEmpty() || limitS <= 0 || !QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "usage: kalvio-bench-listing DOSSIER [--limit SECONDES]\n");
        return 2;
    }

    // As the main window: one probe for the program's life, installed before the session.
    TdmList probe;
    SetFileProbe(&probe);
    int status = 0;
    {
        TCommandSession session(nullptr);
        TCustomFichierListBox2& list = session.List();
        list.OnOpenTestExtension = [](const QString& extension) { return extension == QLatin1String(".avi"); };

        QElapsedTimer clock;
        clock.start();
        Watchdog watchdog(clock, limitS * 1'000'000'000, list);
        struct Tick {
            qint64 lateNs, atNs;
            int listed;
        };
        std::vector<Tick> ticks;
        ticks.reserve(1 << 16);
        qint64 dueNs = 0, listedNs = -1;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            ticks.push_back({std::max<qint64>(0, now - dueNs), now, list.Count()});
            watchdog.Tick();
            watchdog.Listed(list.Count());
            dueNs = now + kPeriodNs;
            timer.start(int(kPeriodNs / 1'000'000));
        });
        const TConnection listed = list.OnOpenEnd.Connect([&](int) {
            listedNs = clock.nsecsElapsed();
            timer.stop();
            QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
        });

        dueNs = clock.nsecsElapsed() + kPeriodNs;
        timer.start(int(kPeriodNs / 1'000'000));
        list.DropFiles(QStringList{QFileInfo(folder).absoluteFilePath()});
        app.exec();

        int probed = 0;
        for (int i = 0; i < list.Count(); ++i) {
            const auto* avi = dynamic_cast<const TaviFichier*>(list.EntryAt(i).get());
            if (avi && avi->IsDV() && avi->Duration() > 0) ++probed;
        }
        std::vector<Tick> sorted = ticks;
        std::sort(sorted.begin(), sorted.end(), [](const Tick& a, const Tick& b) { return a.lateNs < b.lateNs; });
        const Tick none{0, 0, 0};
        const Tick& worst = sorted.empty() ? none : sorted.back();
        const Tick& p99 = sorted.empty() ? none : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
        std::printf("files: %d\nprobed: %d\nlisted_s: %.3f\nticks: %zu\nworst_late_ms: %.1f\np99_late_ms: %.1f\n"
                    "worst_at_s: %.3f\nworst_at_listed: %d\n",
                    list.Count(), probed, double(listedNs) / 1e9, ticks.size(), Ms(worst.lateNs), Ms(p99.lateNs),
                    double(worst.atNs) / 1e9, worst.listed);
        std::fflush(stdout);
        if (probed != list.Count()) status = 1;
    }
    SetFileProbe(nullptr);
    return status;
}
