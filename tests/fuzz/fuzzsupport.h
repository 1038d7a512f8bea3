// What the fuzz targets share: the one input file of the process (for the parsers that take a
// path), the Qt application object where a parser needs one, and the check that stops a run
// when a parser breaks a promise of its header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// The entry point every target defines (libFuzzer's, or replay_main.cpp's caller).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace kalvio::fuzz {

// A broken promise is a finding like a crash: the run stops here with the reason.
#define KALVIO_FUZZ_CHECK(condition)                                                                                   \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: promise broken: %s\n", __FILE__, __LINE__, #condition);                       \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

// The process's own temporary folder, removed when the process ends normally.
inline const QTemporaryDir& WorkFolder()
{
    static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kalvio-fuzz-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(folder.errorString()));
        std::abort();
    }
    return folder;
}

// A path in the work folder (the same one every time for the same name).
inline QString WorkPath(const QString& name) { return WorkFolder().filePath(name); }

// Replaces the file's contents with the input; false when it cannot be written.
inline bool WriteInput(const QString& path, const uint8_t* data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return size == 0 || file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
}

// A QCoreApplication for the parsers whose Qt classes want one; made once, kept for the process.
inline void EnsureCoreApplication()
{
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "kalvio-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

// Keeps a computed value alive, so that the work that made it is not optimised away.
template <typename T> inline void Use(const T& value) { asm volatile("" : : "r"(&value) : "memory"); }

} // namespace kalvio::fuzz
