// kalvio-cli: the program's commands without a window.
// Exit status: 0 success, 1 a file could not be read or a command failed on it, 2 bad usage.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>

#include <QStringList>

namespace kalvio {
struct DVFrameMeta;
}

namespace kalvio::cli {

enum Exit { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

// One French line on stderr.
void error(const QString& message);
// What failed underneath the error before it: "kalvio-cli: cause: …" on stderr.
void errorCause(const QString& cause);
int usage(const QString& message);
// Whether the file list takes the path: its extension is ".avi", in any letter case.
bool listedExtension(const QString& path);
// Why a file cannot be listed or read: "… n'est pas un fichier AVI" for a file that is there but
// not of AVI form or not named ".avi" (raw DV among them), else "Impossible de lire le fichier …".
QString unreadableFile(const QString& path);

// A word of the command line, from argv's bytes: its text when they are valid UTF-8; else the
// text they decode to (U+FFFD in place of the bad bytes) behind a NUL, which no path can hold,
// so that it never opens a file (that text may be another file's valid name).
QString commandLineWord(const char* bytes);
// The text of a word for a message (the NUL of an unreadable one left out).
QString wordText(const QString& word);
// For a word that was not valid UTF-8: prints "Nom de fichier illisible (pas en UTF-8) : PATH"
// and answers true; false for any other word.
bool refuseUnreadable(const QString& word);

// The words after a command split at the first "--": before it the options and files the
// command reads, after it files only, a name beginning with "-" among them.
struct TCommandWords {
    QStringList options;
    QStringList files;
};
TCommandWords splitAtDoubleDash(const QStringList& args);

// A JSON string of UTF-8 text.
std::string jsonString(const std::string& utf8);
std::string jsonString(const QString& text);
// A JSON string of raw bytes (four-character codes), each byte one character.
std::string jsonBytes(const std::string& bytes);

// Applies and removes every "--set NAME=VALUE" pair of args (anywhere among them) to the
// shared settings; false after printing the error of the first bad one.
bool applySettings(QStringList& args);

// Parses a non-negative integer option value; false when it is not one.
bool parseCount(const QString& text, uint32_t& value);

int runFrames(const QStringList& args);
// One line of `frames`: the frame's packs (null fields without them), then `extra` (fields that
// begin with a comma) before the closing brace.
void printFrameLine(std::FILE* out, uint32_t number, const DVFrameMeta* meta, const std::string& extra = {});
// `frames --damage`: every block of each frame read, its damage and sequence marks added.
int runFramesDamage(const QString& path, uint32_t from, uint32_t count);
// The health of each file as one JSON line.
int runHealth(const QStringList& args);
int runAvi(const QStringList& args);
int runInfo(const QStringList& args);
int runList(const QStringList& args);
// The scene list of one video as JSON lines.
int runScenes(const QStringList& args);
// One picture of a video as the playback view shows it, saved as PNG.
int runFrame(const QStringList& args);
// The AVI structure report, printed or saved.
int runRiffHeader(const QStringList& args);
// Compiles and runs a script with the program's declarations.
int runScript(const QStringList& args);
// Any other first word: the script name of a catalogue command.
int runCommand(const QString& scriptName, const QStringList& args);

} // namespace kalvio::cli
