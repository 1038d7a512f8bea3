// The paths of the files the commands produce or rename: the destination of converted files, the
// name templates with their codes, the time-shift suffix, the shortening of names the program
// itself lengthened and the rule that never lets a new name take an existing file's place.
// "/" alone separates folders; every rule keeps the new file in its folder.
#pragma once

#include <QString>

#include <functional>

#include "text/datetime.h"

namespace kalvio {

class TaviFichier;
struct TSettingValues;

// ---- path parts ----------------------------------------------------------------------------

// From the last "." that comes after the last "/", dot included; empty when there is none.
QString PathExtension(const QString& path);
// Everything up to and including the last "/"; empty when there is none.
QString PathFolder(const QString& path);
// Everything after the folder.
QString PathFileName(const QString& path);
// The file name without its extension.
QString PathBaseName(const QString& path);
// The path cut before its extension (when it has one), then `text` ("_type1.avi" as well as ".scn").
QString ChangeExtension(const QString& path, const QString& text);

// Whether something, a dangling symbolic link included, is at that path.
using TPathExists = std::function<bool(const QString&)>;
bool PathExists(const QString& path);

// ---- destinations --------------------------------------------------------------------------

// The file a conversion writes: the source with its extension changed to `suffix`, in the
// source's folder when `sameFolder`, else in `saveFolder` ("/" added when it lacks one; the
// documents folder when it is empty).
QString ConversionDestination(const QString& source, const QString& suffix, bool sameFolder, const QString& saveFolder);
// The same with the settings SameFolder and DossierSave.
QString ConversionDestination(const QString& source, const QString& suffix);

// "_(+1jours2h30mn).avi": the suffix of a file whose datecode was shifted by `days`.
QString TimeShiftSuffix(double days);

// The first free path: `path` itself, else `path` with "_1", "_2" … put before its extension.
QString UniquePath(const QString& path, const TPathExists& exists = PathExists);

// ---- name templates ------------------------------------------------------------------------

// What the template codes print of an entry.
struct TNameFields {
    QString folder;         // ends with "/"
    QString baseName;       // %F
    QString extension;      // %E, with its dot
    TDateTime datecode = 0; // %D, the display time shift already added
    QString timecode;       // %T
    QString codec;          // %C
    QString picture;        // %I, followed by the aspect
    QString aspect;
    QString audio;    // %A
    QString duration; // %U
};

TNameFields NameFields(const TaviFichier& entry);

// The template with its codes (any letter case) replaced, once each, by the entry's texts: %F base
// name, %E extension, %D datecode formatted with `dateFormat`, %T timecode, %C codec, %I picture
// and aspect, %A audio, %U duration. In the result "<", ">", '"', "/", "\" and "|" become "_" and
// ":" becomes "."; a name that would be empty, "." or ".." has its dots turned into "_" ("_" when
// empty). The entry's folder is put in front. Empty when the template holds %D and the date
// cannot be printed with that format (a quote left open).
QString ExpandNameTemplate(const QString& tmpl, const QString& dateFormat, const TNameFields& fields);
QString ExpandNameTemplate(const QString& tmpl, const QString& dateFormat, const TaviFichier& entry);

// A line template of the overlay prepared for one file: %D becomes %D1 or %D2 (the line number),
// %F, %E, %P (folder), %C, %I, %A, %U are replaced as above; %T, %D1 and %D2 stay for the
// overlay, which prints them frame by frame. Nothing else changes. Without an entry the template
// comes back as it is.
QString ExpandOverlayTemplate(const QString& tmpl, int line, const TNameFields* fields);
QString ExpandOverlayTemplate(const QString& tmpl, int line, const TaviFichier* entry);

// The renaming commands.
enum class TNameRule {
    AjouterDatecode, // "%D_%F%E" (DatecodeAvant) or "%F_%D%E", date format FormatAjouterDatecode
    AjouterTimecode, // "%F_%T%E" (TimecodeAvant) or "%T_%F%E"
    Renommer,        // TemplateRenommer, date format FormatRenommer
};

struct TNameTemplate {
    QString tmpl, dateFormat;
};
TNameTemplate RuleTemplate(TNameRule rule, const TSettingValues& settings);

// The new path of a renamed entry: its template expanded, then made unique. Empty when the
// template cannot be expanded.
QString RenameDestination(TNameRule rule, const TaviFichier& entry, const TSettingValues& settings,
                          const TPathExists& exists = PathExists);

// ---- shortening ----------------------------------------------------------------------------

// The path with the suffixes the program adds ("_type2", "_in", "_(+1jours)", dates, times …)
// taken off the end of its file name, then made unique. Only the file name is ever cut: its
// extension stays as it is written and the name never becomes empty, "." or "..".
QString ShortenPath(const QString& path, const TPathExists& exists = PathExists);
// Whether the last suffix of the file name is one the shortening offers to take off.
bool CanShortenPath(const QString& path);

QString ShortenName(const TaviFichier& entry, const TPathExists& exists = PathExists);
bool CanShortenName(const TaviFichier& entry);

} // namespace kalvio
