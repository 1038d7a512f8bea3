// The AVI structure window: a generated type 1 clip analysed from the window's menu, a truncated
// file, the report saved as RTF and as plain text, a long walk stopped by "Fermer" or by closing
// the window, files that cannot be read, and the report of the command's thread handed over
// through the window's hooks.
#include "ui/windows/riffform.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest/QTest>

#include <functional>
#include <memory>
#include <thread>

#include "../text/qstringprint.h"
#include "avi/riffreport.h"
#include "dvclip.h"
#include "framework/linkedit.h"
#include "windowtesting.h"

using namespace kalvio;
using namespace kalvio::fixtures;
using namespace kalvio::windowtesting;

namespace {

// The same list is expected for rich and for plain text; Qt separates the entries with two
// semicolons.
const QString kSaveFilter = QStringLiteral("Fichiers Log (*.log);;Fichiers Txt (*.txt);;Tous (*.*)");

// RIFF stores its sizes with the lowest byte first, whatever the machine: 12 becomes 0C 00 00 00.
QByteArray Le32(uint32_t value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// The clip is written once and only read by the tests, while the form, the dialogs and the output
// folder are new for each test. No test may change the clip, since the following ones analyse it
// again.
class RiffForm : public ::testing::Test {
protected:
    // One generated type 1 clip for the whole suite.
    static void SetUpTestSuite()
    {
        clipDir_ = new QTemporaryDir;
        ClipSpec clip;
        clip.dvType = 1;
        clip.frames = 3;
        // The error is static, so it is cleared here in case the suite is run several times in one
        // process.
        clipError_.clear();
        // A failure that gives no message would look like a success to SetUp(), which tests the
        // text alone, so a message is put in its place.
        if (!WriteDVClip(Clip(), clip, &clipError_) && clipError_.isEmpty())
            clipError_ = QStringLiteral("the clip was not written");
    }
    static void TearDownTestSuite()
    {
        delete clipDir_;
        clipDir_ = nullptr;
    }
    // A fatal failure in SetUp() makes gtest skip the test's body, so no test works on a clip that
    // was not written.
    void SetUp() override { ASSERT_TRUE(clipError_.isEmpty()) << clipError_.toStdString(); }

    static QString Clip() { return clipDir_->filePath(QStringLiteral("type1.avi")); }

    // A RIFF form holding an old index of 4 GB less 16 bytes, sparse: its walk reads 4 GB.
    QString LongWalk()
    {
        const QString path = dir_.filePath(QStringLiteral("long.avi"));
        // The largest round size that leaves room for the headers: the RIFF size adds 4 bytes for
        // "AVI " and 8 for the header of idx1, which gives 0xFFFFFFFC and still fits in 32 bits.
        constexpr uint32_t indexSize = 0xFFFFFFF0u;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF" + Le32(indexSize + 12) + "AVI idx1" + Le32(indexSize));
        // The headers written take 20 bytes. The sum is made in 64 bits, because in 32 bits it
        // would wrap round to 4. resize() extends the file without writing the data, so it is
        // ready at once.
        EXPECT_TRUE(f.resize(20 + qint64(indexSize)));
        return path;
    }

    QString Text() const { return text_->toPlainText(); }
    bool Shows(const QString& part) const { return Text().contains(part); }
    // The save button is the sign that a report is complete: it is disabled while one is built. A
    // file that cannot be read never enables it, so such a test has to wait for the window to
    // close instead.
    bool Finished() const { return save_->isEnabled(); }

    QTemporaryDir dir_;
    ScriptedDialogs dialogs_;
    // The order of these members matters: the form takes the dialogs declared above it, and the
    // pointers below are looked up among the form's children, so the form must exist first.
    TRiffForm form_{dialogs_};
    TLinkEdit* text_ = form_.findChild<TLinkEdit*>(QStringLiteral("riffText"));
    QPushButton* save_ = form_.findChild<QPushButton*>(QStringLiteral("riffSave"));
    QPushButton* close_ = form_.findChild<QPushButton*>(QStringLiteral("riffClose"));
    QCheckBox* rich_ = form_.findChild<QCheckBox*>(QStringLiteral("riffRich"));

    static inline QTemporaryDir* clipDir_ = nullptr;
    static inline QString clipError_;
};

TEST_F(RiffForm, TheMenuOpensATypeOneFileAndShowsItsStructure)
{
    ASSERT_TRUE(text_ && save_ && close_ && rich_);
    EXPECT_EQ(form_.windowTitle(), QStringLiteral("Analyser un fichier AVI"));
    EXPECT_TRUE(rich_->isChecked()) << "rich text by default";
    EXPECT_FALSE(save_->isEnabled()) << "nothing to save yet";

    QAction* open = nullptr;
    // The action is found by the caption the user sees, so the test goes through the menu's own
    // entry and not straight to Analyse().
    for (QAction* action : form_.findChildren<QAction*>())
        if (action->text() == QStringLiteral("Ouvrir le fichier AVI à Analyser")) open = action;
    ASSERT_TRUE(open);
    dialogs_.openFile = Clip();
    open->trigger();
    // The list gains an entry with each dialog, so equality with a single one also shows that the
    // file was asked for just once.
    EXPECT_EQ(dialogs_.filters, QStringList{QStringLiteral("Fichiers AVI (*.avi)")});
    EXPECT_TRUE(form_.isVisible());
    EXPECT_EQ(form_.windowTitle(), QStringLiteral("En-tête du fichier ") + Clip());
    EXPECT_FALSE(save_->isEnabled()) << "while the report is built";

    ASSERT_TRUE(WaitFor([&] { return Finished(); }));
    EXPECT_TRUE(form_.isVisible());
    EXPECT_EQ(form_.windowTitle(), QStringLiteral("En-tête du fichier ") + Clip());
    EXPECT_TRUE(Shows(QStringLiteral("En-tête du fichier type1.avi")));
    EXPECT_TRUE(Shows(QStringLiteral("Début du AVI Main Header")));
    // One interleaved stream whose format is the DV block.
    EXPECT_TRUE(Shows(QStringLiteral("(Entrelacé)")));
    // A type 1 DV file keeps picture and sound together in one stream of type iavs.
    EXPECT_TRUE(Shows(QStringLiteral("FourccType = iavs")));
    EXPECT_TRUE(Shows(QStringLiteral("Début de DVInfo")));
    EXPECT_FALSE(Shows(QStringLiteral("Fin du fichier inattendue")));
    // RichText() gives the markup with its tags, whereas Text() gives what is displayed; colours
    // can be checked only in the former.
    EXPECT_TRUE(text_->RichText().startsWith(QStringLiteral("<COLOR Blue><B>")));

    // The next file is looked for in the folder of this one.
    dialogs_.openFile.clear();
    open->trigger();
    EXPECT_EQ(dialogs_.folders.last(), QFileInfo(Clip()).absolutePath());
    EXPECT_EQ(form_.windowTitle(), QStringLiteral("En-tête du fichier ") + Clip()) << "no file chosen: nothing changes";
}

TEST_F(RiffForm, ATruncatedFileEndsWithTheRedBanner)
{
    QFile clip(Clip());
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    const QByteArray bytes = clip.readAll();
    const qsizetype strh = bytes.indexOf("strh");
    ASSERT_GT(strh, 0);
    // Cut in the middle of the stream header.
    const QString path = dir_.filePath(QStringLiteral("cut.avi"));
    QFile cut(path);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Keeps the 8 bytes of the chunk's name and size, then 20 bytes of its body. The size field
    // still announces the full header, which is 56 bytes in AVI, so the reader meets the end of
    // the file inside it.
    cut.write(bytes.left(strh + 8 + 20));
    // Closing writes out the buffered bytes; the form opens the file by its path and would
    // otherwise find it shorter than meant.
    cut.close();

    form_.Analyse(path);
    // A truncated file still ends with a finished report and an open window, unlike a file that
    // cannot be opened at all.
    ASSERT_TRUE(WaitFor([&] { return Finished(); }));
    EXPECT_TRUE(form_.isVisible());
    EXPECT_TRUE(Shows(QStringLiteral("Fin du fichier inattendue")));
    EXPECT_TRUE(text_->RichText().contains(QStringLiteral("<COLOR Red><B>")));
    EXPECT_TRUE(Shows(QStringLiteral(">>> Mauvaise longueur du chunk:")));
}

TEST_F(RiffForm, TheReportIsSavedAsRichOrPlainText)
{
    form_.Analyse(Clip());
    ASSERT_TRUE(WaitFor([&] { return Finished(); }));
    const QString base = QFileInfo(Clip()).absolutePath() + QStringLiteral("/type1");

    struct Case {
        bool rich;
        const char* chosen;  // the name given to the save dialog, in the test's folder
        const char* written; // the file written
    };
    // The extension follows the check box and replaces the one typed: "sortie.txt" saved as rich
    // text becomes "sortie.rtf", and "journal.log" saved as plain text becomes "journal.txt".
    for (const Case& c : {Case{true, "rapport", "rapport.rtf"}, Case{false, "rapport", "rapport.txt"},
                          Case{true, "sortie.txt", "sortie.rtf"}, Case{false, "journal.log", "journal.txt"}}) {
        SCOPED_TRACE(std::string(c.chosen) + (c.rich ? " rich" : " plain"));
        // The box is changed after the analysis, so one report serves both formats without the
        // file being read again.
        rich_->setChecked(c.rich);
        dialogs_.saveFile = dir_.filePath(QString::fromLatin1(c.chosen));
        QTest::mouseClick(save_, Qt::LeftButton);
        EXPECT_EQ(dialogs_.filters.last(), kSaveFilter);
        EXPECT_EQ(dialogs_.folders.last(), base + (c.rich ? QStringLiteral(".rtf") : QStringLiteral(".txt")))
            << "the analysed file's name is proposed";
        QFile saved(dir_.filePath(QString::fromLatin1(c.written)));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray content = saved.readAll();
        if (c.rich) {
            EXPECT_TRUE(content.startsWith("{\\rtf"));
        } else {
            // The accents of "Début" are matched after decoding, so the plain report has to be
            // written in UTF-8.
            const QString plain = QString::fromUtf8(content);
            EXPECT_FALSE(plain.contains(QStringLiteral("<COLOR")));
            EXPECT_TRUE(plain.contains(QStringLiteral("Début du RIFF Avi")));
            EXPECT_TRUE(plain.contains(QStringLiteral("FourccType = iavs")));
        }
    }
    // Nothing but the forced names was written.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"journal.txt", "rapport.rtf", "rapport.txt", "sortie.rtf"}));
    EXPECT_TRUE(dialogs_.errors.isEmpty());

    // The dialog cancelled: nothing is written; a folder that is not there: the error is shown.
    dialogs_.saveFile.clear();
    QTest::mouseClick(save_, Qt::LeftButton);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 4);
    EXPECT_TRUE(dialogs_.errors.isEmpty());
    rich_->setChecked(true);
    dialogs_.saveFile = dir_.filePath(QStringLiteral("absent/rapport"));
    QTest::mouseClick(save_, Qt::LeftButton);
    ASSERT_EQ(dialogs_.errors.size(), 1);
    EXPECT_TRUE(dialogs_.errors[0].startsWith(QStringLiteral("Impossible de sauver le rapport | ")));
    // The message names the path really tried, with its forced extension, and not the name typed.
    EXPECT_TRUE(dialogs_.errors[0].contains(dir_.filePath(QStringLiteral("absent/rapport.rtf"))));
}

TEST_F(RiffForm, FermerOrClosingTheWindowStopsALongWalk)
{
    const QString longWalk = LongWalk();
    // Both ways have to do the same: hide the window at once and raise the flag that the walk
    // looks at.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Fermer", [&] { QTest::mouseClick(close_, Qt::LeftButton); }},
        {"the window closed", [&] { form_.close(); }},
    };
    for (const auto& [name, stop] : ways) {
        SCOPED_TRACE(name);
        form_.Analyse(longWalk);
        ASSERT_TRUE(form_.isVisible());
        EXPECT_FALSE(form_.Cancelled());
        stop();
        // The window hides without waiting for the walk, which may still be reading its current
        // block at this moment.
        EXPECT_FALSE(form_.isVisible());
        EXPECT_TRUE(form_.Cancelled());
        // The walk of 4 GB stops at its next block and says so; the window stays closed.
        ASSERT_TRUE(WaitFor([&] { return Shows(QStringLiteral("Annulé par l'utilisateur")); }));
        EXPECT_FALSE(form_.isVisible());

        // The window analyses again.
        form_.Analyse(Clip());
        // A new analysis has to lower the flag, or its own walk would stop at once.
        EXPECT_FALSE(form_.Cancelled());
        // The clip's own text is awaited along with the button, so that an end left by the stopped
        // walk is not taken for this one.
        ASSERT_TRUE(WaitFor([&] { return Finished() && Shows(QStringLiteral("FourccType = iavs")); }));
        EXPECT_TRUE(form_.isVisible());
        EXPECT_FALSE(Shows(QStringLiteral("Annulé par l'utilisateur")));
    }
}

TEST_F(RiffForm, ASecondAnalysisStopsTheFirstAndKeepsTheWindowOpen)
{
    form_.Analyse(LongWalk());
    // Started with no wait in between, so the first walk is replaced while it has 4 GB to read.
    form_.Analyse(Clip());
    ASSERT_TRUE(WaitFor([&] { return Finished(); }));
    // The first walk's cancelled report and its closing came before the second's report: both
    // were dropped.
    EXPECT_TRUE(Shows(QStringLiteral("FourccType = iavs")));
    EXPECT_FALSE(Shows(QStringLiteral("Annulé par l'utilisateur")));
    EXPECT_TRUE(form_.isVisible());
    EXPECT_EQ(form_.windowTitle(), QStringLiteral("En-tête du fichier ") + Clip());
}

TEST_F(RiffForm, AFileThatCannotBeReadClosesTheWindow)
{
    std::vector<std::pair<const char*, QString>> paths = {
        {"a missing file", dir_.filePath(QStringLiteral("absent.avi"))},
        {"a folder", dir_.path()},
    };
    // Unless the tests run with every right.
    const QString locked = dir_.filePath(QStringLiteral("locked.avi"));
    QFile::copy(Clip(), locked);
    // Only the right to write is left, so opening for reading fails for an ordinary user. The
    // superuser can read it all the same, and then this case is left out of the list.
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    if (QFile f(locked); !f.open(QIODevice::ReadOnly)) paths.emplace_back("a file that cannot be read", locked);

    for (const auto& [name, path] : paths) {
        SCOPED_TRACE(name);
        form_.Analyse(path);
        // The window opens first and closes later, because the failure is found by the reading and
        // not by Analyse() itself.
        EXPECT_TRUE(form_.isVisible());
        EXPECT_TRUE(WaitFor([&] { return !form_.isVisible(); }, 20000));
        // After a failure there is neither text nor anything to save, so no earlier report can be
        // taken for this file's.
        EXPECT_FALSE(save_->isEnabled());
        EXPECT_TRUE(Text().isEmpty());
    }
}

TEST_F(RiffForm, TheCommandThreadHandsItsReportOver)
{
    // The copy has the same contents, so the two files can be told apart by their paths alone.
    const QString second = dir_.filePath(QStringLiteral("copie.avi"));
    ASSERT_TRUE(QFile::copy(Clip(), second));
    // The join keeps the calls in order and the captured locals alive. While it lasts the window's
    // thread handles no events, so a hook that waited for that thread would block for ever.
    const auto onAnotherThread = [](const std::function<void()>& work) { std::thread(work).join(); };

    form_.Begin(Clip());
    EXPECT_TRUE(form_.isVisible());
    EXPECT_EQ(form_.windowTitle(), QStringLiteral("En-tête du fichier ") + Clip());
    EXPECT_FALSE(save_->isEnabled());
    EXPECT_TRUE(Text().isEmpty());
    // Starts as true, so the false expected below has to come from the report itself.
    bool cancelled = true;
    onAnotherThread([&] {
        TRiffReportOptions options;
        // The flag is asked from the working thread while the window's buttons change it on the
        // other, which is the use Cancelled() has during a command.
        options.cancelled = [&] { return form_.Cancelled(); };
        const TRiffReport report = BuildRiffReport(Clip(), options);
        cancelled = report.cancelled;
        form_.ShowReport(Clip(), report.Markup());
    });
    EXPECT_FALSE(cancelled);
    // ShowReport() was called from the other thread, and the window takes the text once its own
    // thread handles events again.
    ASSERT_TRUE(WaitFor([&] { return Finished(); }));
    EXPECT_TRUE(Shows(QStringLiteral("FourccType = iavs")));
    EXPECT_TRUE(form_.isVisible());

    // "Fermer" is seen by the command's thread.
    QTest::mouseClick(close_, Qt::LeftButton);
    onAnotherThread([&] { cancelled = form_.Cancelled(); });
    EXPECT_TRUE(cancelled);

    // A failure closes the window.
    form_.Begin(Clip());
    // The flag raised by "Fermer" just above must not carry over to the next file.
    EXPECT_FALSE(form_.Cancelled());
    onAnotherThread([&] { form_.CloseReport(); });
    ASSERT_TRUE(WaitFor([&] { return !form_.isVisible(); }));

    // What comes for an earlier file once another one is begun is dropped.
    form_.Begin(Clip());
    // No events are handled between these calls and the Begin() of the second file, so what they
    // leave for the window's thread is met when that file is already the current one.
    onAnotherThread([&] {
        form_.ShowReport(Clip(), QStringLiteral("<B>ancien</B>"));
        form_.CloseReport();
    });
    form_.Begin(second);
    onAnotherThread([&] { form_.ShowReport(second, QStringLiteral("<B>nouveau</B>")); });
    ASSERT_TRUE(WaitFor([&] { return Finished(); }));
    // The exact text shows that nothing of the earlier report remains, and the window still open
    // below shows that the earlier CloseReport() was dropped too.
    EXPECT_EQ(Text(), QStringLiteral("nouveau"));
    EXPECT_EQ(form_.windowTitle(), QStringLiteral("En-tête du fichier ") + second);
    EXPECT_TRUE(form_.isVisible());
}

} // namespace
