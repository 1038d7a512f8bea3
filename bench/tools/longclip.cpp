// kalvio-bench-longclip FILE FRAMES TYPE: one long PAL DV clip of FRAMES frames, DV type 1 or 2,
// one date run, written as OpenDML past 1 GB. Only 50 pictures are encoded; each frame still
// carries its own packs. Written under FILE.part and renamed when complete.
#include <cstdio>

#include <QCoreApplication>
#include <QFile>

#include "dvclip.h"

using namespace kalvio::fixtures;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool framesOk = false, typeOk = false;
    const uint32_t frames = argc == 4 ? QByteArray(argv[2]).toUInt(&framesOk) : 0;
    const int type = argc == 4 ? QByteArray(argv[3]).toInt(&typeOk) : 0;
    if (!framesOk || frames == 0 || !typeOk || (type != 1 && type != 2)) {
        std::fprintf(stderr, "usage: kalvio-bench-longclip FICHIER TRAMES 1|2\n");
        return 2;
    }
    ClipSpec clipSpec;
    clipSpec.dvType = type;
    clipSpec.frames = frames;
    clipSpec.pictureCycle = 50;
    clipSpec.shots = {25};
    const QString path = QString::fromLocal8Bit(argv[1]), part = path + QStringLiteral(".part");
    QString error;
    if (!WriteDVClip(part, clipSpec, &error) || !QFile::rename(part, path)) {
        QFile::remove(part);
        std::fprintf(stderr, "%s: %s\n", argv[1],
                     qPrintable(error.isEmpty() ? QStringLiteral("renommage impossible") : error));
        return 1;
    }
    return 0;
}
