// The video view's seek-and-show time: the slider released at a random value, until the view has
// painted the frame of that value. Prints "FRAME MICROSECONDS" per seek, as kalvio-cli frame
// --bench-seeks does, on the offscreen platform.
// Usage: kalvio-bench-viewseek CLIP SEEKS
#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>

#include "commands/commandsession.h"
#include "files/entryprobe.h"
#include "files/fileentry.h"
#include "files/filelist.h"
#include "media/fileprobe.h"
#include "media/playback.h"
#include "ui/panes/videoview.h"

using namespace kalvio;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: kalvio-bench-viewseek CLIP SEEKS\n");
        return 2;
    }
    const QString clip = QString::fromLocal8Bit(argv[1]);
    const int seeks = std::atoi(argv[2]);
    // The entries are probed as the desktop program probes them: without it the clip would be
    // listed as no DV file and shown through the other files' pipeline.
    static TdmList probe;
    SetFileProbe(&probe);
    TCommandSession session(nullptr);
    session.List().OpenPaths({clip});
    session.List().WaitOpen();
    const TFichierPtr entry = session.List().EntryAt(0);
    const auto* avi = dynamic_cast<const TaviFichier*>(entry.get());
    if (!avi || !avi->IsDV()) {
        std::fprintf(stderr, "%s is not listed as a DV file\n", argv[1]);
        return 1;
    }
    TVueFrame view;
    view.resize(800, 600);
    Tviewdm& playback = session.PlaybackModule();
    view.SetPlayback(&playback);
    view.show();
    view.SetEntry(entry);
    session.ShowInPlayback(entry.get());
    if (!playback.Loaded()) {
        std::fprintf(stderr, "cannot show %s\n", argv[1]);
        return 1;
    }
    int64_t painted = -1;
    qint64 seekedNs = 0, seekedTotal = 0;
    QElapsedTimer clock;
    const TConnection ticks = view.OnUpdateInfo.Connect([&](const TUpdateInfo&) { seekedNs = clock.nsecsElapsed(); });
    const TConnection paints = view.Window().OnPainted.Connect([&](int64_t position) { painted = position; });
    QRandomGenerator random(20240708);
    for (int i = 0; i < seeks; ++i) {
        const int value = int(random.bounded(1001));
        const int64_t target = SliderPosition(value, playback.RangeStart(), playback.RangeEnd());
        painted = -1;
        QElapsedTimer t;
        t.start();
        clock.start();
        view.SliderReleased(value);
        seekedTotal += seekedNs;
        while (painted != target && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (painted != target) {
            std::fprintf(stderr, "frame %lld was not painted\n", static_cast<long long>(target));
            return 1;
        }
        std::printf("%lld %lld\n", static_cast<long long>(target), static_cast<long long>(t.nsecsElapsed() / 1000));
    }
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("KALVIO_BENCH_DETAIL"))
        std::fprintf(stderr, "mean time to the end of the seek: %.3f ms\n", double(seekedTotal) / seeks / 1e6);
    view.SetEntry(nullptr);
    playback.Close();
    SetFileProbe(nullptr);
    return 0;
}
