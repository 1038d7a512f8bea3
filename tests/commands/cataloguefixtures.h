// Clips for the catalogue's tests, written once per test program and copied where a test needs
// them, and the real probe installed for the entries built from them.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "media/fileprobe.h"
#include "dvclip.h"
#include "files/entryprobe.h"

namespace kalvio::testing {

enum class TClip {
    Dated,  // PAL type 2, 4:3, recorded 2024-07-08 19:55:58, timecode 00.00.00.00
    Type1,  // NTSC type 1, recorded 1998-08-02 11:30:00
    NoDate, // PAL type 2 without any recording date
};

inline fixtures::ClipSpec ClipSpecOf(TClip clip)
{
    fixtures::ClipSpec clipSpec;
    clipSpec.frames = 4;
    clipSpec.start = QDateTime(QDate(2024, 7, 8), QTime(19, 55, 58));
    switch (clip) {
    case TClip::Dated: break;
    case TClip::Type1:
        clipSpec.dvType = 1;
        clipSpec.pal = false;
        clipSpec.start = QDateTime(QDate(1998, 8, 2), QTime(11, 30, 0));
        break;
    case TClip::NoDate: clipSpec.noDate = {{0, clipSpec.frames}}; break;
    }
    return clipSpec;
}

// Copies the clip (written at the first call) to `path`.
inline bool CopyClip(TClip clip, const QString& path)
{
    static QTemporaryDir cache;
    static std::map<TClip, QString> written;
    auto it = written.find(clip);
    if (it == written.end()) {
        const QString file = cache.filePath(QStringLiteral("clip%1.avi").arg(int(clip)));
        QString error;
        if (!fixtures::WriteDVClip(file, ClipSpecOf(clip), &error)) {
            ADD_FAILURE() << "clip not written: " << error.toStdString();
            return false;
        }
        it = written.emplace(clip, file).first;
    }
    QFile::remove(path);
    return QFile::copy(it->second, path);
}

inline bool WriteText(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The real probe for the entries of a test program's clips.
class TProbeEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        probe_ = std::make_unique<TdmList>();
        SetFileProbe(probe_.get());
    }
    void TearDown() override
    {
        SetFileProbe(nullptr);
        probe_.reset();
    }

private:
    std::unique_ptr<TdmList> probe_;
};

} // namespace kalvio::testing
