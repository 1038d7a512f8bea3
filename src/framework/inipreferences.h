// The preferences kept in an INI file beside the program (portable mode). The whole file is held
// as lines: read when the back end is made, written when it is destroyed (or by Save).
//
// Format: UTF-16LE with a byte-order mark and CR LF line ends on write; UTF-16 of either byte
// order, UTF-8 with or without a mark, or Windows-1252 on read. A key is the section "[path]",
// the root "[]". A section's body runs to the next empty line or header line; a value is a body
// line "name=value", names compared without letter case. Booleans are "True"/"False", integers
// decimal, floats in the French format (decimal comma).
#pragma once

#include "framework/preferencesman.h"

#include <functional>

namespace kalvio {

class TIniPreferencesMan final : public TPreferencesMan {
public:
    // A file larger than this is neither read nor written back.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // readOnly: the file is never written, whatever is changed in memory.
    explicit TIniPreferencesMan(const QString& file, bool readOnly = false);
    ~TIniPreferencesMan() override;

    bool GetValueNames(QStringList& names) override;
    bool GetKeyNames(QStringList& names) override;
    bool OpenKey(const QString& name, bool create) override;
    bool CloseKey() override;
    bool WriteString(const QString& name, const QString& value) override;
    bool ReadString(const QString& name, QString& value) override;
    bool DeleteValue(const QString& name) override;
    bool WriteBool(const QString& name, bool value) override;
    bool ReadBool(const QString& name, bool& value) override;
    bool WriteInteger(const QString& name, int value) override;
    bool ReadInteger(const QString& name, int& value) override;
    bool WriteFloat(const QString& name, double value) override;
    bool ReadFloat(const QString& name, double& value) override;

    // Writes the file now through a temporary file renamed over it; false when it cannot be
    // written, or may not (read-only, or the file on disk was too large or unreadable).
    bool Save();
    const QStringList& Lines() const { return lines_; }

    // Called between writing the temporary file and renaming it (tests stop there).
    void SetBeforeRenameHook(std::function<void()> hook) { beforeRename_ = std::move(hook); }

private:
    // Index of the current section's header line; -1 when absent and not created.
    int Section(const QString& path, bool create);
    // End of the body that starts after `header` (the index of its boundary line or the size).
    int BodyEnd(int header) const;
    // Index of the value line `name` in the current section; -1 when absent.
    int ValueLine(const QString& name);

    QString file_;
    QStringList lines_;
    bool writable_ = true;
    std::function<void()> beforeRename_;
};

// The texts of the INI format's simple values.
QString IniFloatText(double value); // 29.97 → "29,97", 1e20 → "1E20"
bool ParseIniFloat(const QString& text, double& value);
// The lines of a text: CR, LF and CR LF end a line; a last line end adds no empty line.
QStringList SplitIniLines(const QString& text);

} // namespace kalvio
