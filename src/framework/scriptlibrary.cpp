/*
 * Gives a script engine its standard library: host routines for files, paths, messages and
 * waiting, then named constants and types. RegisterScriptLibrary hands over each routine as a
 * declaration in the script language with a lambda that unpacks the arguments and does the work or
 * calls a helper. The file search keeps its state in the engine, so findfirst must come before
 * findnext and one search runs at a time. The helpers that take paths apart work on text alone,
 * without looking at the disk.
 */
#include "framework/scriptlibrary.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>

#include "files/filenames.h"
#include "framework/bzscript.h"

namespace kalvio {

namespace {

QString WithSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Takes names from the front of the list and joins them to searchFolder, which ends with a slash.
// An empty text tells the script that nothing is left.
QString NextFound(TBzScript& engine)
{
    if (engine.searchNames.isEmpty()) return {};
    return engine.searchFolder + engine.searchNames.takeFirst();
}

// Every entry of the folder matching the mask (letter case ignored), of any kind, in name order;
// "." and ".." are no entries here. "*.*" matches every name, as it did where these scripts come
// from. A name that is not UTF-8 is left out: its decoded text would name no file, or another.
QStringList Search(const QString& folder, const QString& mask)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return {};
    // As a plain wildcard "*.*" would need a dot and miss "README".
    const QString pattern = mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
    // The expression covers the whole name: "*.txt" does not match "a.txt.bak".
    const QRegularExpression match = QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == ".." || !IsUtf8FileName(name)) continue;
        const QString text = QFile::decodeName(name);
        if (match.match(text).hasMatch()) names.append(text);
    }
    ::closedir(dir);
    // readdir promises no order. This comparison goes by character code, so "B" comes before "a".
    std::sort(names.begin(), names.end());
    return names;
}

void Sleep(TBzScript& engine, qint64 milliseconds)
{
    // Clamped because QDeadlineTimer takes -1 as a deadline that never expires.
    QDeadlineTimer deadline(std::max<qint64>(0, milliseconds));
    // Sleeps in slices of at most 20 ms, so a stop request is noticed soon: 50 ms takes about 20,
    // 20 and 10.
    while (!deadline.hasExpired()) {
        if (engine.StopRequested && engine.StopRequested()) return;
        QThread::msleep(quint64(std::min<qint64>(20, deadline.remainingTime())));
    }
}

} // namespace

// A dot counts only after the last slash: "/a.b/file" with ".txt" gives "/a.b/file.txt". ext is
// appended as given, so it must bring its own dot, and an empty one removes the extension.
QString ScriptChangeFileExt(const QString& file, const QString& ext)
{
    const int slash = int(file.lastIndexOf(QLatin1Char('/')));
    const int dot = int(file.lastIndexOf(QLatin1Char('.')));
    return (dot > slash ? file.left(dot) : file) + ext;
}

QString ScriptExtractFileName(const QString& file) { return file.mid(file.lastIndexOf(QLatin1Char('/')) + 1); }

// Keeps the last slash, so this and ScriptExtractFileName together give the input back: "/a/" and
// "b.txt". Without a slash the result is empty.
QString ScriptExtractFilePath(const QString& file) { return file.left(file.lastIndexOf(QLatin1Char('/')) + 1); }

// The result includes the dot, and only the last one counts: "x.tar.gz" gives ".gz", and
// ".profile" is all extension.
QString ScriptExtractFileExt(const QString& file)
{
    const int slash = int(file.lastIndexOf(QLatin1Char('/')));
    const int dot = int(file.lastIndexOf(QLatin1Char('.')));
    return dot > slash ? file.mid(dot) : QString();
}

// False for an empty name, an existing target or another failure. Only EXDEV leads to the second
// attempt, and only for a file, so a folder is not moved across file systems; errno is read before
// another call can change it.
bool ScriptRenameFile(const QString& from, const QString& to)
{
    if (from.isEmpty() || to.isEmpty()) return false;
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    // RENAME_NOREPLACE refuses an existing target in the same step as the rename; a test
    // beforehand would leave a gap in which one could appear.
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0) return true;
    // Across file systems a file is copied then removed; QFile refuses an existing target.
    return errno == EXDEV && QFileInfo(from).isFile() && QFile::rename(from, to);
}

void RegisterScriptLibrary(TBzScript& engine)
{
    // The lambdas copy this pointer, so the engine must live as long as they may be called.
    TBzScript* e = &engine;
    engine.AddFunction(QStringLiteral("function findfirst(dossier:widestring;masque:widestring):widestring;"),
                       [e](const QVariantList& a) {
                           // The folder is set first, as both the search and NextFound use it. A
                           // new findfirst replaces the names left from an earlier one, so a
                           // search nested in another takes over its list.
                           e->searchFolder = WithSlash(a.value(0).toString());
                           e->searchNames = Search(e->searchFolder, a.value(1).toString());
                           return QVariant(NextFound(*e));
                       });
    engine.AddFunction(QStringLiteral("function findnext:widestring;"),
                       [e](const QVariantList&) { return QVariant(NextFound(*e)); });
    engine.AddProcedure(QStringLiteral("procedure findclose;"), [e](const QVariantList&) { e->searchNames.clear(); });
    engine.AddProcedure(QStringLiteral("procedure showmessage(z:string);"), [e](const QVariantList& a) {
        if (e->OnShowMessage) e->OnShowMessage(a.value(0).toString());
    });
    engine.AddProcedure(QStringLiteral("procedure sleep(milli:Cardinal);"),
                        [e](const QVariantList& a) { Sleep(*e, a.value(0).toLongLong()); });
    engine.AddProcedure(QStringLiteral("procedure processmessages;"),
                        [](const QVariantList&) { QCoreApplication::processEvents(); });
    // mkpath also creates missing parents and accepts a folder that is already there; the script
    // gets no result.
    engine.AddProcedure(QStringLiteral("procedure forcedirectories(dir:widestring);"),
                        [](const QVariantList& a) { QDir().mkpath(a.value(0).toString()); });
    engine.AddFunction(QStringLiteral("function changefileext(fichier:widestring;ext:widestring):widestring;"),
                       [](const QVariantList& a) {
                           return QVariant(ScriptChangeFileExt(a.value(0).toString(), a.value(1).toString()));
                       });
    engine.AddFunction(QStringLiteral("function deletefiletorecyclebin(fichier:widestring):Boolean;"),
                       [](const QVariantList& a) {
                           QFile file(a.value(0).toString());
                           if (!file.exists()) return QVariant(false);
                           // Adds write permission for the owner to those already set; it stays
                           // added if the move to the trash fails.
                           file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
                           return QVariant(file.moveToTrash());
                       });
    engine.AddProcedure(QStringLiteral("procedure renamefile(oldfile,newname:widestring);"),
                        [](const QVariantList& a) { ScriptRenameFile(a.value(0).toString(), a.value(1).toString()); });
    engine.AddFunction(QStringLiteral("function extractfilename(fichier:widestring):widestring;"),
                       [](const QVariantList& a) { return QVariant(ScriptExtractFileName(a.value(0).toString())); });
    engine.AddFunction(QStringLiteral("function extractfilepath(fichier:widestring):widestring;"),
                       [](const QVariantList& a) { return QVariant(ScriptExtractFilePath(a.value(0).toString())); });
    engine.AddFunction(QStringLiteral("function extractfileext(fichier:widestring):widestring;"),
                       [](const QVariantList& a) { return QVariant(ScriptExtractFileExt(a.value(0).toString())); });

    // Red is in the low byte and blue in the high one, as clRed 0x0000FF and clBlue 0xFF0000 show,
    // the reverse of the usual 0xRRGGBB.
    const std::pair<const char*, int> colours[] = {
        {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF},  {"clBlack", 0x000000},
        {"clMaroon", 0x000080},     {"clGreen", 0x008000},   {"clOlive", 0x008080},  {"clNavy", 0x800000},
        {"clPurple", 0x800080},     {"clTeal", 0x808000},    {"clGray", 0x808080},   {"clSilver", 0xC0C0C0},
        {"clRed", 0x0000FF},        {"clLime", 0x00FF00},    {"clYellow", 0x00FFFF}, {"clBlue", 0xFF0000},
        {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},    {"clWhite", 0xFFFFFF},  {"clLtGray", 0xC0C0C0},
        {"clDkGray", 0x808080},
    };
    for (const auto& [name, value] : colours)
        engine.AddConstant(QString::fromLatin1(name), QStringLiteral("Integer"), value);
    // 24 × 60 × 60 = 86400 seconds, and 1000 times that in milliseconds, which still fits a 32-bit
    // integer.
    engine.AddConstant(QStringLiteral("SecsPerDay"), QStringLiteral("Longint"), 86400);
    engine.AddConstant(QStringLiteral("MSecPerDay"), QStringLiteral("Longint"), 86400000);

    // A type that another entry refers to stands above it, as TGUID before TCLSID and TBorderIcon
    // before TBorderIcons, and the loop below keeps this order. Place new entries the same way.
    const std::pair<const char*, const char*> types[] = {
        {"TAlignment", "(taLeftJustify, taRightJustify, taCenter)"},
        {"HResult", "LongInt"},
        {"TGUID", "record D1: LongWord; D2: Word; D3: Word; D4: array[0..7] of Byte; end;"},
        {"TCLSID", "TGUID"},
        {"TIID", "TGUID"},
        {"TPoint", "record x,y: Longint; end;"},
        {"TScrollBarKind", "(sbHorizontal, sbVertical)"},
        {"TScrollBarInc", "SmallInt"},
        {"TFormBorderStyle", "(bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)"},
        {"TBorderStyle", "TFormBorderStyle"},
        {"TWindowState", "(wsNormal, wsMinimized, wsMaximized)"},
        {"TFormStyle", "(fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)"},
        {"TPosition", "(poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, "
                      "poMainFormCenter, poOwnerFormCenter)"},
        {"TPrintScale", "(poNone, poProportional, poPrintToFit)"},
        {"TCloseAction", "(caNone, caHide, caFree, caMinimize)"},
        {"TBorderIcon", "(biSystemMenu, biMinimize, biMaximize, biHelp)"},
        {"TBorderIcons", "set of TBorderIcon"},
        {"THELPCONTEXT", "Longint"},
        {"TRect", "record Left, Top, Right, Bottom: Integer; end;"},
        {"TEditCharCase", "(ecNormal, ecUpperCase, ecLowerCase)"},
        {"TScrollStyle", "(ssNone, ssHorizontal, ssVertical, ssBoth)"},
        {"TComboBoxStyle", "(csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)"},
        {"TCheckBoxState", "(cbUnchecked, cbChecked, cbGrayed)"},
        {"TListBoxStyle", "(lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable)"},
        {"TScrollCode",
         "(scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll)"},
        {"TEOwnerDrawState",
         "(odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight, odInactive, "
         "odNoAccel, odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit)"},
        {"TTextLayout", "( tlTop, tlCenter, tlBottom )"},
        {"TOwnerDrawState", "set of TEOwnerDrawState"},
        {"TSHORTCUT", "WORD"},
        {"TSavePreferences", "(spRegistre,spPortable,spNone)"},
    };
    // TSavePreferences lists its names in the order of the C++ enumeration, so the positions
    // agree: spPortable is second, ordinal 1, in both.
    for (const auto& [name, definition] : types)
        engine.AddType(QString::fromLatin1(name), QString::fromLatin1(definition));
}

} // namespace kalvio
