// What every script can use: file functions over "/" paths, showmessage, sleep,
// processmessages, the colour and time constants, and the types the program's declarations use.
#pragma once

#include <QString>

namespace kalvio {

class TBzScript;

void RegisterScriptLibrary(TBzScript& engine);

// The path helpers, split at "/".
QString ScriptChangeFileExt(const QString& file, const QString& ext);
QString ScriptExtractFileName(const QString& file);
QString ScriptExtractFilePath(const QString& file);
QString ScriptExtractFileExt(const QString& file);
// Renames (moves) a file or folder; never replaces an existing one. False when nothing moved.
bool ScriptRenameFile(const QString& from, const QString& to);

} // namespace kalvio
