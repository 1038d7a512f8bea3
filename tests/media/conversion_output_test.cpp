// The part file of a conversion: hidden beside its destination until committed, removed on any
// other way out, stale ones of killed runs cleared, and a commit that never replaces a file it
// was not told to replace, whatever the file system's rename can do.
#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "media/conversion_output.h"

using namespace kalvio;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Every name in the folder, hidden ones included.
QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The hooks are put back however a test ends.
struct THooksGuard {
    explicit THooksGuard(TPartFile::THooks hooks) { TPartFile::SetHooks(std::move(hooks)); }
    ~THooksGuard() { TPartFile::SetHooks({}); }
};

class ConversionOutput : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(ConversionOutput, TheDestinationAppearsOnlyAtTheCommit)
{
    const QString destination = Path("clip_type1.avi");
    TPartFile part;
    ASSERT_TRUE(part.Create(destination)) << part.Cause().toStdString();
    const QString name = QFileInfo(part.Path()).fileName();
    EXPECT_TRUE(name.startsWith(".clip_type1.avi.kalvio-")) << name.toStdString();
    EXPECT_TRUE(name.endsWith(".part")) << name.toStdString();
    EXPECT_EQ(QFileInfo(part.Path()).absolutePath(), QFileInfo(destination).absolutePath());
    EXPECT_EQ(TPartFile::PartFiles(destination), QStringList{part.Path()});
    ASSERT_TRUE(WriteAll(part.Path(), "complet"));
    EXPECT_FALSE(QFileInfo::exists(destination));

    ASSERT_TRUE(part.Commit(false)) << part.Cause().toStdString();
    EXPECT_EQ(ReadAll(destination), "complet");
    EXPECT_EQ(Names(dir.path()), QStringList{"clip_type1.avi"});
    EXPECT_FALSE(part.Active());
}

TEST_F(ConversionOutput, WhatIsNotCommittedIsRemoved)
{
    const QString destination = Path("clip.wav");
    for (const bool explicitDiscard : {true, false}) {
        SCOPED_TRACE(explicitDiscard ? "discarded" : "dropped");
        {
            TPartFile part;
            ASSERT_TRUE(part.Create(destination));
            ASSERT_TRUE(WriteAll(part.Path(), "moitié"));
            EXPECT_EQ(Names(dir.path()).size(), 1);
            if (explicitDiscard) part.Discard();
        }
        EXPECT_TRUE(Names(dir.path()).isEmpty()) << Names(dir.path()).join(' ').toStdString();
    }
}

// A part file nobody holds is what a killed run left: the next one made for the same destination
// removes it. One that a living run holds, or one of another destination, stays.
TEST_F(ConversionOutput, StalePartsOfKilledRunsAreRemoved)
{
    const QString destination = Path("clip_fixed.avi");
    const QString stale = Path(".clip_fixed.avi.kalvio-AbC123.part");
    const QString otherDestination = Path(".clip_16x9.avi.kalvio-AbC123.part");
    const QString lookalike = Path(".clip_fixed.avi.kalvio-AbC1234.part"); // not of that form
    for (const QString& p : {stale, otherDestination, lookalike}) ASSERT_TRUE(WriteAll(p, "reste"));

    TPartFile living;
    ASSERT_TRUE(living.Create(destination));
    EXPECT_FALSE(QFileInfo::exists(stale));
    for (const QString& p : {otherDestination, lookalike}) EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();

    // Another run of the same destination meanwhile: the living part is locked and kept.
    TPartFile second;
    ASSERT_TRUE(second.Create(destination));
    EXPECT_NE(second.Path(), living.Path());
    EXPECT_TRUE(QFileInfo::exists(living.Path()));
    EXPECT_EQ(TPartFile::RemoveStaleParts(destination), 0);
    EXPECT_EQ(TPartFile::PartFiles(destination).size(), 2);

    // Its owner gone without a word (as a killed program's lock goes): stale now.
    const QString abandoned = Path(".clip_fixed.avi.kalvio-Zz9Zz9.part");
    ASSERT_TRUE(WriteAll(abandoned, "tuée"));
    const int fd = open(QFile::encodeName(abandoned).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(TPartFile::RemoveStaleParts(destination), 0) << "held";
    close(fd);
    EXPECT_EQ(TPartFile::RemoveStaleParts(destination), 1);
    EXPECT_FALSE(QFileInfo::exists(abandoned));
}

// The destination appears between the command's check and the rename (another program, another
// run): the commit fails, that file keeps its bytes, the part file goes. On every way the commit
// can take: renameat2(RENAME_NOREPLACE); a file system that refuses the flag (EINVAL), with hard
// links; one with neither.
struct NoReplaceCase {
    const char* name;
    int renameError; // 0: the real renameat2
    int linkError;   // 0: the real link
};

class ConversionOutputNoReplace : public ConversionOutput, public ::testing::WithParamInterface<NoReplaceCase> {};

TEST_P(ConversionOutputNoReplace, NeverReplacesAFileThatAppeared)
{
    const NoReplaceCase& c = GetParam();
    int renameCalls = 0, linkCalls = 0;
    TPartFile::THooks hooks;
    if (c.renameError)
        hooks.renameNoReplace = [&](const char*, const char*) {
            ++renameCalls;
            errno = c.renameError;
            return -1;
        };
    if (c.linkError)
        hooks.link = [&](const char*, const char*) {
            ++linkCalls;
            errno = c.linkError;
            return -1;
        };
    for (const bool appears : {false, true}) {
        SCOPED_TRACE(appears ? "the name is taken meanwhile" : "the name stays free");
        const QString destination = Path(appears ? "pris.avi" : "libre.avi");
        TPartFile part;
        ASSERT_TRUE(part.Create(destination));
        ASSERT_TRUE(WriteAll(part.Path(), "conversion"));
        TPartFile::THooks withHook = hooks;
        withHook.beforeRename = [&](const QString& target) {
            EXPECT_EQ(target, destination);
            if (appears) {
                ASSERT_TRUE(WriteAll(target, "autre programme"));
            }
        };
        const THooksGuard guard(withHook);
        const bool committed = part.Commit(false);
        EXPECT_EQ(committed, !appears) << part.Cause().toStdString();
        EXPECT_EQ(ReadAll(destination), appears ? "autre programme" : "conversion");
        if (appears) {
            EXPECT_EQ(part.Error(), "Le fichier " + destination + " existe déjà : il n'est pas remplacé");
            EXPECT_FALSE(part.Cause().isEmpty());
        }
        EXPECT_TRUE(TPartFile::PartFiles(destination).isEmpty());
    }
    EXPECT_EQ(renameCalls, c.renameError ? 2 : 0);
    EXPECT_EQ(linkCalls, c.linkError ? 2 : 0);
    EXPECT_EQ(Names(dir.path()), (QStringList{"libre.avi", "pris.avi"}));
}

INSTANTIATE_TEST_SUITE_P(Ways, ConversionOutputNoReplace,
                         ::testing::Values(NoReplaceCase{"renameat2", 0, 0}, NoReplaceCase{"link", EINVAL, 0},
                                           NoReplaceCase{"checkedRename", EINVAL, EPERM}),
                         [](const auto& info) { return std::string(info.param.name); });

// The user agreed to overwrite: the old file is replaced whole, in one rename.
TEST_F(ConversionOutput, ReplacesWhenTold)
{
    const QString destination = Path("clip_4x3.avi");
    ASSERT_TRUE(WriteAll(destination, "ancienne version"));
    TPartFile part;
    ASSERT_TRUE(part.Create(destination));
    ASSERT_TRUE(WriteAll(part.Path(), "nouvelle"));
    EXPECT_EQ(ReadAll(destination), "ancienne version") << "untouched while the part is written";
    ASSERT_TRUE(part.Commit(true)) << part.Cause().toStdString();
    EXPECT_EQ(ReadAll(destination), "nouvelle");
    EXPECT_EQ(Names(dir.path()), QStringList{"clip_4x3.avi"});
}

TEST_F(ConversionOutput, ACreationThatFailsSaysWhy)
{
    const QString destination = Path("absent/clip_type2.avi");
    TPartFile part;
    EXPECT_FALSE(part.Create(destination));
    EXPECT_FALSE(part.Active());
    EXPECT_EQ(part.Error(), "Impossible de créer le fichier " + destination);
    EXPECT_TRUE(part.Cause().contains(QString::fromLocal8Bit(strerror(ENOENT)))) << part.Cause().toStdString();
    EXPECT_FALSE(part.Commit(false));
    EXPECT_TRUE(Names(dir.path()).isEmpty());
}

// A name near the file system's limit still gets a part file (its name cut), found again as
// such.
// Names of two-byte and of four-byte characters (a surrogate pair each in Qt's text): the part
// file's name is cut to fit, never inside a character.
TEST_F(ConversionOutput, LongNamesStillGetAPartFile)
{
    const QString clapper = QString::fromUtf8("\xF0\x9F\x8E\xAC"); // U+1F3AC, two UTF-16 units
    for (const QString& stem : {QString(120, QChar(u'é')), clapper.repeated(60)}) {
        const QString destination = Path(stem + QStringLiteral("_scene_12.avi"));
        SCOPED_TRACE(QFile::encodeName(QFileInfo(destination).fileName()).size());
        ASSERT_GT(QFile::encodeName(QFileInfo(destination).fileName()).size(), 240);
        TPartFile part;
        ASSERT_TRUE(part.Create(destination)) << part.Cause().toStdString();
        const QByteArray partName = QFile::encodeName(QFileInfo(part.Path()).fileName());
        EXPECT_LE(partName.size(), 255);
        EXPECT_EQ(QFile::encodeName(QFile::decodeName(partName)), partName) << "valid UTF-8, no half character";
        EXPECT_FALSE(QFileInfo(part.Path()).fileName().contains(QChar(QChar::ReplacementCharacter)));
        EXPECT_EQ(TPartFile::PartFiles(destination), QStringList{part.Path()});
        ASSERT_TRUE(part.Commit(false)) << part.Cause().toStdString();
        EXPECT_TRUE(QFileInfo::exists(destination));
    }
}
