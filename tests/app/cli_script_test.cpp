// kalvio-cli script: a folder walked and renamed, clips opened and their scene lists made, an
// endless loop stopped by the time limit, and the failures' exit status.
#include <gtest/gtest.h>

#include <QFile>

#include "../commands/clisandbox.h"
#include "../text/qstringprint.h"
#include "dvclip.h"

using namespace kalvio::fixtures;

namespace {

// Adds to the command sandbox a way to run a script given as text and a way to create small files
// in its folder.
class CliScript : public CliSandbox {
protected:
    // Writes the source as UTF-8 to script.txt, replacing the previous script, then runs it
    // without preferences. The options go after the file name.
    CliResult RunScript(const QString& source, const QStringList& options = {})
    {
        QFile f(dir.filePath("script.txt"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(source.toUtf8());
        // Closed before the run, so that no part of the script is still in the write buffer when
        // the program reads it.
        f.close();
        return Run(QStringList{"--no-prefs", "script", f.fileName()} + options);
    }
    // The content is the file's own name, which makes the files differ from one another. A failed
    // assertion leaves only this helper, and the calling test continues.
    void Touch(const QString& name)
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8());
    }
};

} // namespace

TEST_F(CliScript, WalksAFolderAndRenamesItsFiles)
{
    // The last file already has the name that the first rename asks for. It does not match
    // IMG_*.avi itself, since the pattern has to match from the start of the name.
    for (const char* n : {"IMG_001.avi", "IMG_002.avi", "notes.txt", "2024_IMG_001.avi"}) Touch(n);
    // The one argument fills both places marked %1. The script never sets n before adding to it,
    // so the expected count of 2 also relies on integers starting at zero. It counts files
    // visited, not renames that succeeded.
    const CliResult r =
        RunScript(QStringLiteral("var f, nom: widestring; n: integer;\n"
                                 "begin\n"
                                 "  f := findfirst('%1', 'IMG_*.avi');\n"
                                 "  while f <> '' do\n"
                                 "  begin\n"
                                 "    nom := extractfilename(f);\n"
                                 "    renamefile(f, extractfilepath(f) + '2024_' + nom);\n"
                                 "    n := n + 1;\n"
                                 "    f := findnext;\n"
                                 "  end;\n"
                                 "  findclose;\n"
                                 "  if deletefiletorecyclebin('%1/notes.txt') then showmessage('corbeille');\n"
                                 "  showmessage(IntToStr(n) + ' fichiers');\n"
                                 "end.")
                      .arg(Folder()));
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "*** Compilation succeeded ***\ncorbeille\n2 fichiers\n*** Exécution réussie ***\n");
    EXPECT_EQ(Names(), (QStringList{"2024_IMG_001.avi", "2024_IMG_002.avi", "IMG_001.avi"}))
        << "the first rename would have replaced an existing file and did nothing";
    EXPECT_TRUE(QFile::exists(Trash() + "/notes.txt"));
}

TEST_F(CliScript, OpensClipsAndCreatesTheirSceneFiles)
{
    ClipSpec jumping;
    // From frame 10 the recording date jumps to the next morning, which gives the scene list a
    // place to cut. The second clip keeps the default dates and must get its file too.
    jumping.jumps = {{10, QDateTime(QDate(2024, 7, 9), QTime(8, 0, 0))}};
    ASSERT_TRUE(WriteDVClip(Path("a.avi"), jumping));
    ASSERT_TRUE(WriteDVClip(Path("b.avi"), ClipSpec{}));
    const CliResult r =
        RunScript("begin\n  OpenFiles(['a.avi', 'b.avi']);\n  Intervalle(30);\n  createscnbydate;\nend.");
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("*** Exécution réussie ***\n")) << r.out.toStdString();
    EXPECT_TRUE(QFile::exists(Path("a.scn")));
    EXPECT_TRUE(QFile::exists(Path("b.scn")));
    QFile scn(Path("a.scn"));
    ASSERT_TRUE(scn.open(QIODevice::ReadOnly));
    EXPECT_GE(scn.readAll().count('\n'), 3) << "two scenes after the date jump";
}

TEST_F(CliScript, FailuresExitWithOne)
{
    struct Case {
        const char* source;
        QStringList options;
        // The positions in these messages count from one. In the last script "begin " takes six
        // characters and "settimedifference(" eighteen, so the wrong argument starts at column 25.
        const char* lastLine;
        const char* stderrPart;
    };
    const Case cases[] = {
        {"begin while True do ; end.",
         {"--time-limit", "0.5"},
         "### Erreur pendant l'exécution: exécution interrompue (ligne 1, colonne 7)",
         "temps limite de 0,5 s atteint"},
        {"begin\n  showmessage('x')\n  createsrt;\nend.", {}, "### Compilation Failed", ""},
        {"begin OpenFiles(['absent.avi']); end.", {}, "*** Exécution réussie ***", "Impossible de lire le fichier"},
        {"begin createsrt; end.", {}, "*** Exécution réussie ***", "ne s'applique à aucun fichier"},
        {"begin settimedifference('x'); end.",
         {},
         "### Erreur pendant l'exécution: types incompatibles pour l'argument 1 de "
         "settimedifference : réel attendu, chaîne donné (ligne 1, colonne 25)",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const CliResult r = RunScript(QString::fromUtf8(c.source), c.options);
        // The status tells whether the script ran to its end, not whether its commands succeeded.
        // A file that cannot be opened is reported on stderr and still gives 0, while a
        // compilation error, a run-time error or the time limit gives 1.
        const bool ran = QString::fromUtf8(c.lastLine) == "*** Exécution réussie ***";
        EXPECT_EQ(r.exit, ran ? 0 : 1);
        EXPECT_TRUE(r.out.trimmed().endsWith(QString::fromUtf8(c.lastLine))) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.stderrPart))) << r.err.toStdString();
    }
    // A missing argument is bad usage and gives 2, whereas a script file that cannot be found
    // gives 1.
    EXPECT_EQ(Run({"script"}).exit, 2);
    EXPECT_EQ(Run({"script", dir.filePath("absent.txt")}).exit, 1);
}
