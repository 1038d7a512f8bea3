// The video view: its geometry, time stamp, slider and status pages as plain arithmetic, and a
// generated clip shown in the real window, stepped by frames, seconds and scenes, the information
// panel reading each frame's own recording date.
#include "ui/panes/videoview.h"

#include <gtest/gtest.h>

#include <functional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "../text/qstringprint.h"
#include "analysis/dvframeinfo.h"
#include "commands/commandsession.h"
#include "dvclip.h"
#include "files/filelist.h"
#include "files/settings.h"
#include "framework/abstractaction.h"
#include "media/playback.h"
#include "scenes/scenefile.h"
#include "ui/sceneeditor.h"
#include "ui/actions/actionids.h"
#include "ui/dialogs/dialogservice.h"
#include "ui/mainwindow.h"
#include "ui/panes/rgb32picture.h"
#include "windowtesting.h"

using namespace kalvio;
using namespace kalvio::fixtures;
using namespace kalvio::windowtesting;

TEST(VideoViewLayout, ThePictureKeepsItsRatioInTheBox)
{
    // The arguments are the view's size, the picture's size and the time stamp's height. A margin
    // of 25 on each side leaves a box of 304 by 231. At 720:576 a height of 231 allows a width of
    // 288.75, cut to 288, and the 16 pixels left over are shared, so the picture starts at 25 + 8
    // = 33.
    const TVideoViewLayout l = LayOutVideoView({354, 281}, {720, 576}, 16);
    EXPECT_EQ(l.box, QRect(25, 25, 304, 231)) << "(25, 25)–(329, 256)";
    EXPECT_EQ(l.picture, QRect(33, 25, 288, 231));
    // The time stamp sits 4 below the box, and the box must leave room for it. With a height of 16
    // the limit is 281 - 16 - 4 = 261, beyond the margin's 256, so the margin decides; with 30 it
    // is 247, and the box ends there. QRect::bottom is the last row inside, hence the + 1 below.
    EXPECT_EQ(l.timeStampTop, 25 + 231 + 4);
    EXPECT_EQ(l.slider, QRect(25, -5, 304, 0));
    EXPECT_EQ(l.corner, QPoint(33 + 288 - 4, 25 + 231 - 4));
    // A tall time stamp lifts the box's bottom.
    EXPECT_EQ(LayOutVideoView({354, 281}, {720, 576}, 30).box.bottom() + 1, 281 - 30 - 4);
    // A 16:9 picture is shown 16:9.
    const QRect wide = LayOutVideoView({1000, 700}, {720, 405}, 16).picture;
    // The tolerance allows for whole pixels: a width of 950 wants a height of 534.375, and 950 /
    // 534 is a little over 16 / 9.
    EXPECT_NEAR(double(wide.width()) / wide.height(), 16.0 / 9, 0.01);
}

TEST(VideoViewLayout, TimeStampSliderAndFontArithmetic)
{
    struct Text {
        int64_t position;
        double fps;
        const char* shown;
    };
    // With a frame rate the position counts frames: 90061 at 25 is 3602 seconds and 11 frames, so
    // 1:00:02:11. With a rate of 0 it counts units of 100 nanoseconds and the last field is
    // milliseconds: 12345678 is 1.234 seconds. At 29.97, frame 59 is one second and 29 frames.
    for (const Text& t : {Text{90061, 25, "1:00:02:11"}, Text{12345678, 0, "0:00:01:234"}, Text{0, 29.97, "0:00:00:00"},
                          Text{59, 29.97, "0:00:01:29"}})
        EXPECT_EQ(TimeStampText(t.position, t.fps), t.shown) << t.position;
    EXPECT_EQ(TimeStampFontSize(960), 20);
    // 500 and 300 both give 10, so the size stops shrinking there.
    EXPECT_EQ(TimeStampFontSize(500), 10);
    EXPECT_EQ(TimeStampFontSize(300), 10);
    // The slider runs from 0 to 1000 over the range, and the two functions are each other's
    // inverse: 500 of 2000 is 250, and 999 comes back as 1998. An empty range has to be caught
    // before the division.
    EXPECT_EQ(SliderValue(500, 0, 2000), 250);
    EXPECT_EQ(SliderPosition(999, 0, 2000), 1998);
    EXPECT_EQ(SliderValue(500, 100, 100), 0) << "an empty range";
    // Both searches are strict: standing on the start at 40, the next is 90 and the previous 0, so
    // a repeated step keeps moving. Past the last start the next is the end, 120.
    EXPECT_EQ(NextSceneStart({0, 40, 90}, 40, 120), 90);
    EXPECT_EQ(NextSceneStart({0, 40, 90}, 95, 120), 120);
    EXPECT_EQ(PreviousSceneStart({0, 40, 90}, 40), 0);
    EXPECT_EQ(PreviousSceneStart({0, 40, 90}, 91), 90);
}

TEST(VideoViewLayout, TheDisplayRecordOfAFrame)
{
    TDVFrameInfo frame;
    frame.dateValid = 1;
    // The date is a count of days whose fraction is the time, so .5 is noon.
    frame.dateTime = 45481.5; // 08/07/2024 12:00:00
    frame.timecodeValid = 1;
    frame.timecode = {1, 2, 3, 4};
    // The frame's own flag wins over the file's description: the file says " 4x3)", yet the text
    // expected below is "720 x 576 (Pal 16x9)".
    frame.wide = 1;
    frame.sampleRate = 32000;
    frame.bitsPerSample = 12;
    frame.channels = 4;
    TShownFile file{true, "720 x 576 (Pal", " 4x3)", 25};
    TUpdateInfo u = FillUpdateInfo(&frame, file, 90061, 0, 180122, "ddddd tt");
    EXPECT_EQ(u.datecode, "08/07/2024 12:00:00");
    EXPECT_EQ(u.timecode, "01.02.03.04");
    EXPECT_EQ(u.audio1, "32000Hz 12Bits stéréo(2x)");
    // 32000 samples of 12 bits on 4 channels make 1536000 bits a second, and a division by 8 gives
    // 192000 bytes. The four channels are also what the line before shows as two stereo pairs.
    EXPECT_EQ(u.audio2, "PCM 192000 octets/s");
    EXPECT_EQ(u.picture, "720 x 576 (Pal 16x9)");
    EXPECT_EQ(u.slider, 500);
    EXPECT_EQ(u.timeStamp, "1:00:02:11");
    frame.channels = 0;
    frame.dateValid = frame.timecodeValid = 0;
    file.dvType1 = false;
    // The range from 0 to 0 is empty, and the record then gives -1 for the slider, where
    // SliderValue alone gives 0. A frame that was read but carries no date or timecode shows
    // "N/A".
    u = FillUpdateInfo(&frame, file, 0, 0, 0, "ddddd tt");
    EXPECT_EQ(u.datecode, "N/A");
    EXPECT_EQ(u.timecode, "N/A");
    EXPECT_TRUE(u.audio1.isEmpty()) << "the audio of type 1 files only";
    EXPECT_EQ(u.slider, -1);
    // Without a frame the texts are "-", which keeps "nothing read" apart from the "N/A" of a
    // frame that lacks the value.
    u = FillUpdateInfo(nullptr, file, 0, 0, 10, "ddddd tt");
    EXPECT_EQ(u.datecode, "-");
    EXPECT_EQ(u.timecode, "-");
}

TEST(VideoViewLayout, StatusPages)
{
    const QString head = "<br><br><br><b><i><SIZE 14>Vidéo non disponible</size></i></b><br><br>";
    // The path is shown in lower case whatever the file's own spelling; for kind 9, only the file
    // name is.
    EXPECT_EQ(StatusPageMarkup(1, "/Films/Noel.AVI", "dvsd"),
              head + "Le fichier<br><br><b><color blue>/films/noel.avi</color></b><br>est introuvable");
    EXPECT_TRUE(StatusPageMarkup(2, "/a.avi", "DVSD").endsWith("essayez de corriger le codec \"DVSD\" en \"dvsd\"."));
    EXPECT_TRUE(StatusPageMarkup(6, "/a.avi", "mjpg").contains("Aucun décodeur GStreamer présent sur votre système"));
    EXPECT_TRUE(StatusPageMarkup(9, "/x/Clip.avi", "").endsWith("<color blue>clip.avi</color></b>"));
    // Goes through the nine kinds, so a new answer for one of them is noticed: only 3 and 6 are
    // shown over playback.
    for (int kind = 1; kind <= 9; ++kind) EXPECT_EQ(StatusPageOverPlayback(kind), kind == 3 || kind == 6) << kind;
}

// A clip whose date jumps at frame 40: stepped by a frame, a second and a scene, the panel's
// datecode is each frame's own recording date.
TEST(VideoView, StepsShowEachFramesOwnDate)
{
    Settings().ResetToDefaults();
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.frames = 60;
    clipSpec.jumps = {{40, QDateTime(QDate(2025, 1, 1), QTime(10, 0, 0))}};
    const QString clip = dir.filePath("saut.avi");
    ASSERT_TRUE(WriteDVClip(clip, clipSpec));
    ScriptedDialogs dialogs;
    // Lists it and creates its scene file by date.
    const auto opened = OpenWindow(dir, {clip, "/cd"}, dialogs);
    ASSERT_TRUE(opened);
    TUIForm& window = *opened;
    // The scene file's existence is not enough, since it may appear while the command that writes
    // it is still at work; the steps below need an idle window.
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(dir.filePath("saut.scn")) && !window.Busy(); }));
    TVueFrame& view = window.Video();
    auto* stamp = view.findChild<QLabel*>("labTimeStamp");
    auto* datecode = window.findChild<QLabel*>("labDatecode");
    ASSERT_TRUE(stamp && datecode);
    const auto dateOf = [&](uint32_t frame) {
        return " " + ClipFrameDate(clipSpec, frame).toString("dd/MM/yyyy hh:mm:ss");
    };
    // The first picture comes some time after the window opens, so the stamp and the date are both
    // waited for. The steps after this are checked right after each trigger, with no wait.
    ASSERT_TRUE(WaitFor([&] { return stamp->text() == "0:00:00:00" && datecode->text() == dateOf(0); }))
        << (stamp->text() + " " + datecode->text() + " " + dialogs.errors.join(";")).toStdString();
    EXPECT_EQ(view.StatusKind(), 0);
    EXPECT_FALSE(view.Picture().isNull()) << "the first picture is painted";

    struct Step {
        const char* action;
        const char* stamp;
        uint32_t frame;
    };
    // The steps build on one another, at 25 frames a second: 0 + 1 = 1, + 25 = 26, on to the scene
    // at 40, back to 39, back to the scene at 0, and to the last frame of 60, which is 59. Frame
    // 40 reads 1 second and 15 frames, frame 59 reads 2 seconds and 9.
    const Step steps[] = {
        {ids::naAvanceFrame, "0:00:00:01", 1},  {ids::naAvanceSeconde, "0:00:01:01", 26},
        {ids::naAvanceScene, "0:00:01:15", 40}, {ids::naReculeFrame, "0:00:01:14", 39},
        {ids::naReculeScene, "0:00:00:00", 0},  {ids::naAvanceFin, "0:00:02:09", 59},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action);
        window.Action(s.action)->trigger();
        EXPECT_EQ(stamp->text(), s.stamp);
        EXPECT_EQ(datecode->text(), dateOf(s.frame));
    }
    // The slider follows without seeking.
    EXPECT_EQ(view.findChild<QSlider*>("tb")->value(), 1000);
    window.close();
}

TEST(VideoView, AMissingFileShowsItsPageWithoutTheSlider)
{
    Settings().ResetToDefaults();
    QTemporaryDir dir;
    const QString clip = dir.filePath("parti.avi");
    ASSERT_TRUE(WriteDVClip(clip, ClipSpec{}));
    ScriptedDialogs dialogs;
    dialogs.answer = TAnswer::Yes;
    const auto opened = OpenWindow(dir, {}, dialogs);
    ASSERT_TRUE(opened);
    TUIForm& window = *opened;
    // Listed, then gone before it is shown.
    TCustomFichierListBox2& list = window.Session().List();
    list.OpenPaths({clip});
    // The file is removed only once its scan has ended, as the entry has to be in the list.
    // ResetGraph then drops what playback holds, so that the clip has to be opened again and is
    // found missing.
    ASSERT_TRUE(WaitFor([&] { return list.Count() == 1 && !list.Busy(); }));
    ASSERT_TRUE(QFile::remove(clip));
    window.Session().PlaybackModule().ResetGraph();
    window.Session().ShowInPlayback(list.EntryAt(0).get());
    ASSERT_TRUE(WaitFor([&] { return window.Video().StatusKind() == 1; }));
    EXPECT_FALSE(window.Video().findChild<QSlider*>("tb")->isVisible());
    // This also shows that the window itself is on screen, so the slider checked just before is
    // hidden on purpose and not for lack of a visible window.
    EXPECT_TRUE(window.Video().findChild<QWidget*>("rxVue")->isVisible());
    window.close();
}

// The volume steps stay within 0 … 10000; muted, the sound stays off whatever the volume, and
// comes back at the new volume.
TEST(VideoView, VolumeStepsAreClampedAndMuteKeepsTheSoundOff)
{
    Settings().ResetToDefaults();
    QTemporaryDir dir;
    const QString clip = dir.filePath("son.avi");
    ASSERT_TRUE(WriteDVClip(clip, ClipSpec{}));
    ScriptedDialogs dialogs;
    dialogs.answer = TAnswer::Yes;
    const auto opened = OpenWindow(dir, {clip}, dialogs);
    ASSERT_TRUE(opened);
    TUIForm& window = *opened;
    ASSERT_TRUE(WaitFor([&] { return window.Session().List().Count() == 1; }));
    Tviewdm& playback = window.Session().PlaybackModule();
    TCustomAbstractAction* volume = window.Action(ids::iaVolume);
    struct Case {
        const char* start;
        const char* step;
        int volume;
    };
    // A step is 1000, and each row starts from a volume set as text: 9500 + 1000 stops at 10000,
    // 500 - 1000 stops at 0, and 4000 + 1000 gives 5000 untouched. The stored setting and the
    // player must agree after each step.
    for (const Case& c : {Case{"9500", ids::naIncVolume, 10000}, Case{"500", ids::naDecVolume, 0},
                          Case{"4000", ids::naIncVolume, 5000}}) {
        SCOPED_TRACE(c.step);
        volume->ApplyText(c.start);
        window.Action(c.step)->trigger();
        EXPECT_EQ(Settings().Volume(), c.volume);
        EXPECT_EQ(playback.Volume(), c.volume);
    }
    window.Action(ids::caMute)->ApplyText("1");
    EXPECT_TRUE(playback.Muted());
    // Set while muted: the player keeps the 7000 without making it heard, which is what the check
    // after unmuting relies on.
    volume->ApplyText("7000");
    EXPECT_TRUE(playback.Muted()) << "the sound stays off";
    window.Action(ids::caMute)->ApplyText("0");
    EXPECT_FALSE(playback.Muted());
    EXPECT_EQ(playback.Volume(), 7000);
    window.close();
}

// Full screen: the view alone on a frameless backdrop covering the screen; "Interrompre tout"
// (Esc) and "Interrompre" (Shift+Esc) there only leave full screen.
TEST(VideoView, FullScreenCoversTheScreenAndTheInterruptKeysLeaveIt)
{
    Settings().ResetToDefaults();
    QTemporaryDir dir;
    const QString clip = dir.filePath("plein.avi");
    ASSERT_TRUE(WriteDVClip(clip, ClipSpec{}));
    ScriptedDialogs dialogs;
    dialogs.answer = TAnswer::Yes;
    const auto opened = OpenWindow(dir, {clip}, dialogs);
    ASSERT_TRUE(opened);
    TUIForm& window = *opened;
    ASSERT_TRUE(WaitFor([&] { return window.Session().List().Count() == 1; }));
    TCustomAbstractAction* full = window.Action(ids::caFullscreen);
    TVueFrame& view = window.Video();
    // Full screen is entered and left twice, once for each action, so the second round also shows
    // that the first put the window back in a state to start from.
    for (const char* leave : {ids::naInterrompreTous, ids::naInterrompre}) {
        SCOPED_TRACE(leave);
        full->trigger();
        // window() gives the top-level widget that holds the view. Its differing from the main
        // window shows that the view itself was moved to the backdrop.
        QWidget* plate = view.window();
        ASSERT_NE(plate, &window);
        EXPECT_TRUE(plate->isVisible());
        EXPECT_EQ(plate->geometry(), window.screen()->geometry());
        EXPECT_EQ(view.geometry(), plate->rect());
        EXPECT_EQ(full->text(), "Quitter plein écran");
        // Qt fires a window shortcut only in the active window holding a widget the action was
        // added to, so the backdrop needs the actions itself while it covers the main window.
        EXPECT_TRUE(plate->actions().contains(window.Action(ids::caPlayPause))) << "the keys still reach the actions";
        window.Action(leave)->trigger();
        EXPECT_EQ(view.window(), &window);
        // The backdrop is still read after full screen has been left, so leaving may hide it but
        // must not delete it at once.
        EXPECT_FALSE(plate->isVisible());
        EXPECT_EQ(full->text(), "Plein écran");
    }
    window.close();
}

// The scene editor on a clip cut by date into three scenes: a scene chosen in the list plays
// alone from its start; a scene inserted at the position and one merged change the list and
// the ".scn" once saved; closing asks about unsaved changes.
TEST(SceneEditor, ChooseCutMergeAndSaveScenes)
{
    Settings().ResetToDefaults();
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.frames = 90;
    clipSpec.pictureCycle = 30;
    clipSpec.jumps = {{30, QDateTime(QDate(2025, 1, 1), QTime(10, 0, 0))},
                      {60, QDateTime(QDate(2025, 2, 1), QTime(11, 0, 0))}};
    const QString clip = dir.filePath("fete.avi");
    ASSERT_TRUE(WriteDVClip(clip, clipSpec));
    ScriptedDialogs dialogs;
    dialogs.answer = TAnswer::Yes;
    const auto opened = OpenWindow(dir, {clip, "/cd"}, dialogs);
    ASSERT_TRUE(opened);
    TUIForm& window = *opened;
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(dir.filePath("fete.scn")) && !window.Busy(); }));
    auto* stamp = window.Video().findChild<QLabel*>("labTimeStamp");
    ASSERT_TRUE(WaitFor([&] { return stamp->text() == "0:00:00:00"; }));
    QFile scn(dir.filePath("fete.scn"));

    TCustomAbstractAction* edit = window.Action(ids::caEditerScenes);
    ASSERT_TRUE(WaitFor([&] { return edit->isEnabled(); }));
    edit->trigger();
    auto* lines = window.findChild<QListWidget*>("lbScenes");
    auto* number = window.findChild<QLabel*>("labSceneNumero");
    ASSERT_TRUE(lines && number);
    EXPECT_TRUE(lines->isVisible());
    EXPECT_FALSE(window.findChild<QWidget*>("Lframe")->isVisible()) << "the editor takes the list's place";
    ASSERT_EQ(lines->count(), 3);
    EXPECT_EQ(number->text(), "Scène 1");

    lines->setCurrentRow(1);
    EXPECT_EQ(number->text(), "Scène 2");
    // Row 1 is the second scene, as rows count from 0. Frame 30 at 25 a second is 1 second and 5
    // frames. The end frame of a scene is not part of it: the scene runs from 30 to 60, and its
    // last frame is 59.
    EXPECT_EQ(stamp->text(), "0:00:01:05") << "scene 2 starts at frame 30";
    window.Action(ids::naAvanceFin)->trigger();
    EXPECT_EQ(stamp->text(), "0:00:02:09") << "the play range ends with the scene, at frame 59";

    window.Action(ids::naReculeSeconde)->trigger(); // frame 34
    // Cuts the scene 30 to 60 at frame 34 into 30 to 34 and 34 to 60. The two share the number 34
    // as end and start, and the later half, row 2, becomes the current one.
    window.Action(ids::saInsererScene)->trigger();
    ASSERT_EQ(lines->count(), 4);
    EXPECT_EQ(lines->currentRow(), 2);
    EXPECT_EQ(window.SceneEditor().Scenes().Scene(1).EndFrame, 34);
    EXPECT_EQ(window.SceneEditor().Scenes().Scene(2).StartFrame, 34);
    EXPECT_TRUE(lines->item(2)->text().endsWith(" <<")) << lines->item(2)->text().toStdString();

    // A click on the video takes the picture shown for the scene.
    window.Action(ids::naAvanceFrame)->trigger();
    // This reference points into the editor's own list, so it is used only until the scene is
    // removed below. The thumbnail's bytes are taken as a copy, to be compared after the click has
    // replaced them. The offset counts from the scene's start: 35 - 34 = 1.
    const TSceneClass& cut = window.SceneEditor().Scenes().Scene(2);
    const QByteArray before = cut.Thumbnail.Bits;
    QTest::mouseClick(&window.Video().Window(), Qt::LeftButton);
    EXPECT_EQ(cut.ThumbnailOffset, 1);
    EXPECT_NE(cut.Thumbnail.Bits, before) << "frame 35 shows another number than frame 34";

    window.Action(ids::saSupprimerScene)->trigger();
    ASSERT_EQ(lines->count(), 3);
    // Removing a scene gives its frames to the one before: 34 to 60 goes back to the scene that
    // had been cut to 30 to 34, which ends at 60 again.
    EXPECT_EQ(window.SceneEditor().Scenes().Scene(1).EndFrame, 60);
    window.Action(ids::saEnregistrerScn)->trigger();
    ASSERT_TRUE(scn.open(QIODevice::ReadOnly));
    EXPECT_FALSE(scn.readAll().isEmpty());
    scn.close();

    // Changed again and closed: the question is asked (answered "Oui": saved).
    lines->setCurrentRow(2);
    EXPECT_EQ(number->text(), "Scène 3");
    EXPECT_EQ(stamp->text(), "0:00:02:10") << "scene 3 from frame 60: the narrower range before does not stop it";
    // One frame on, at 61, so that the cut falls inside the scene and leaves 60 to 61 and 61 to
    // 90, four scenes in all.
    window.Action(ids::naAvanceFrame)->trigger();
    EXPECT_EQ(stamp->text(), "0:00:02:11");
    window.Action(ids::saInsererScene)->trigger();
    ASSERT_EQ(lines->count(), 4);
    ASSERT_TRUE(dialogs.asked.isEmpty());
    edit->trigger();
    // The whole list of questions is compared, so asking twice would fail as well as a wrong text.
    EXPECT_EQ(dialogs.asked,
              QStringList{"Voulez-vous enregistrer les scènes dans le fichier scn associé à " + clip
                          + "?\r\nSi vous répondez non, alors toutes les modifications seront perdues."});
    EXPECT_FALSE(lines->isVisible());
    EXPECT_TRUE(window.findChild<QWidget*>("Lframe")->isVisible());
    TSceneList saved;
    ASSERT_TRUE(ReadSceneFile(dir.filePath("fete.scn"), saved));
    EXPECT_EQ(saved.Count(), 4);
    window.close();
}

// While the editor is open on the clip, its scenes (saved or not) are what the exports write;
// closed, the ".scn" is.
TEST(SceneEditor, TheExportsTakeTheEditorsScenes)
{
    Settings().ResetToDefaults();
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.frames = 90;
    clipSpec.pictureCycle = 30;
    clipSpec.jumps = {{30, QDateTime(QDate(2025, 1, 1), QTime(10, 0, 0))},
                      {60, QDateTime(QDate(2025, 2, 1), QTime(11, 0, 0))}};
    const QString clip = dir.filePath("fete.avi");
    ASSERT_TRUE(WriteDVClip(clip, clipSpec));
    ScriptedDialogs dialogs;
    dialogs.answer = TAnswer::Yes;
    const auto opened = OpenWindow(dir, {clip, "/cd"}, dialogs);
    ASSERT_TRUE(opened);
    TUIForm& window = *opened;
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(dir.filePath("fete.scn")) && !window.Busy(); }));
    // Exports the scenes as text and returns the file's bytes. The file of an earlier call is
    // removed first, as its presence is the sign that the new export has been written. The checks
    // are EXPECT because a lambda that returns a value cannot hold gtest's ASSERT.
    const auto exported = [&] {
        TCustomAbstractAction* text = window.Action(ids::ccExporterScenesTexte);
        EXPECT_TRUE(WaitFor([&] { return text->isEnabled() && !window.Busy(); }));
        QFile::remove(dir.filePath("fete_scn.txt"));
        text->trigger();
        EXPECT_TRUE(WaitFor([&] { return QFile::exists(dir.filePath("fete_scn.txt")) && !window.Busy(); }));
        QFile file(dir.filePath("fete_scn.txt"));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };
    window.Action(ids::caEditerScenes)->trigger();
    ASSERT_TRUE(window.SceneEditor().IsOpen());
    // One second is 25 frames, inside the first scene of 30, so the cut makes four scenes out of
    // three.
    window.Action(ids::naAvanceSeconde)->trigger();
    window.Action(ids::saInsererScene)->trigger();
    ASSERT_EQ(window.SceneEditor().Scenes().Count(), 4);
    QByteArray text = exported();
    // A line starts with the scene's number set in three columns. The fourth must be there and a
    // fifth must not, which gives the count without reading the rest.
    EXPECT_TRUE(text.contains("\n  4, ")) << text.toStdString();
    EXPECT_FALSE(text.contains("\n  5, "));
    // Closed without saving ("Non"): the file's three scenes.
    dialogs.answer = TAnswer::No;
    window.Action(ids::caEditerScenes)->trigger();
    ASSERT_FALSE(window.SceneEditor().IsOpen());
    text = exported();
    EXPECT_TRUE(text.contains("\n  3, "));
    EXPECT_FALSE(text.contains("\n  4, "));
    window.close();
}

// The video alone and the reduced view, refused on an empty list and while scenes are edited;
// the picture copied to the clipboard, and nothing copied without a file.
TEST(VideoView, ViewsAndThePictureCopied)
{
    Settings().ResetToDefaults();
    QTemporaryDir dir;
    const QString clip = dir.filePath("vue.avi");
    ASSERT_TRUE(WriteDVClip(clip, ClipSpec{}));
    ScriptedDialogs dialogs;
    dialogs.answer = TAnswer::Yes;
    const auto opened = OpenWindow(dir, {}, dialogs);
    ASSERT_TRUE(opened);
    TUIForm& window = *opened;
    TCustomAbstractAction* videoOnly = window.Action(ids::caVideoSeule);
    TCustomAbstractAction* reduced = window.Action(ids::caVueReduite);
    TCustomAbstractAction* copy = window.Action(ids::naCopierImageDansPP);
    // Text is put on the clipboard first, so the image read at the end can come only from the copy
    // made here.
    QGuiApplication::clipboard()->setText("avant");
    videoOnly->ExecuteAction();
    EXPECT_EQ(window.ViewMode(), TViewMode::Welcome) << "refused on an empty list";

    window.Session().List().OpenPaths({clip});
    ASSERT_TRUE(WaitFor([&] { return window.Session().List().Count() == 1 && !window.Video().Picture().isNull(); }));
    videoOnly->trigger();
    EXPECT_EQ(window.ViewMode(), TViewMode::VideoOnly);
    EXPECT_EQ(videoOnly->text(), "Affichage complet");
    videoOnly->trigger();
    EXPECT_EQ(window.ViewMode(), TViewMode::Normal);
    reduced->trigger();
    EXPECT_EQ(window.ViewMode(), TViewMode::Reduced);
    EXPECT_EQ(window.width(), 296);
    reduced->trigger();
    EXPECT_EQ(window.ViewMode(), TViewMode::Normal);
    window.Action(ids::caEditerScenes)->trigger();
    ASSERT_TRUE(window.SceneEditor().IsOpen());
    videoOnly->trigger();
    EXPECT_EQ(window.ViewMode(), TViewMode::Normal) << "refused while scenes are edited";
    window.Action(ids::caEditerScenes)->trigger();

    copy->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), window.Video().Picture().size());
    window.close();
}

// The window keeps its picture in 32-bit RGB, with the pixels QImage's own conversion gives,
// whatever the format it is given; a copy of the window's picture taken before keeps its pixels.
TEST(VideoWindow, KeepsThePictureInRgb32AsQImageConvertsIt)
{
    TVideoWindow window(nullptr);
    // 722 pixels of 3 bytes make 2166, which QImage pads to 2168 to end the row on 4 bytes, so a
    // conversion that took the rows as contiguous would go wrong. The fixed seed makes the noise
    // the same in each run.
    QImage noise(722, 9, QImage::Format_BGR888);
    uint32_t seed = 1;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width() * 3; ++x)
            noise.scanLine(y)[x] = uchar((seed = seed * 1103515245u + 12345u) >> 24);
    const QImage formats[] = {noise, noise.convertToFormat(QImage::Format_RGB888),
                              noise.convertToFormat(QImage::Format_ARGB32), noise.copy(0, 0, 1, 3)};
    QImage before;
    for (const QImage& picture : formats) {
        // held shares its pixels with the picture taken from the window in the round before, while
        // heldCopy has its own. If SetPicture wrote into pixels that someone else still holds, the
        // two would differ. In the first round both are null images, which compare equal.
        const QImage held = before, heldCopy = before.copy();
        window.SetPicture(picture, 7);
        EXPECT_EQ(window.Picture().format(), QImage::Format_RGB32);
        EXPECT_TRUE(window.Picture() == picture.convertToFormat(QImage::Format_RGB32)) << picture.format();
        EXPECT_TRUE(held == heldCopy) << "a copy of the picture before changed";
        before = window.Picture();
    }
    // Twice the same size, nothing else holding the picture: written into the window's own pixels.
    before = QImage();
    window.SetPicture(formats[0], 8);
    // constBits leaves the image shared, where bits() would detach it and change the very address
    // being compared. The second picture has the same size and no copy is held, so the buffer must
    // stay the same while its pixels change.
    const uchar* pixels = window.Picture().constBits();
    window.SetPicture(formats[0].mirrored(), 9);
    EXPECT_EQ(window.Picture().constBits(), pixels);
    EXPECT_TRUE(window.Picture() == formats[0].mirrored().convertToFormat(QImage::Format_RGB32));
}

// The window's picture at any size: each pixel the picture's pixel under its centre, opaque, over
// noise pictures whose rows end at their buffer's end (720 wide) or before some padding, at sizes
// that keep, add, repeat and skip columns, so that every way through the conversion is taken.
TEST(Rgb32Picture, EachPixelTakesThePixelUnderItsCentre)
{
    uint32_t seed = 7;
    // At 3 bytes a pixel, a width of 720 gives 2160 bytes and needs no padding; 722, 17, 5 and 1
    // give 2166, 51, 15 and 3, which do.
    for (const QSize from : {QSize(720, 4), QSize(722, 3), QSize(17, 2), QSize(5, 1), QSize(1, 1)}) {
        QImage picture(from, QImage::Format_BGR888);
        for (int y = 0; y < from.height(); ++y)
            for (int x = 0; x < from.width() * 3; ++x)
                picture.scanLine(y)[x] = uchar((seed = seed * 1103515245u + 12345u) >> 24);
        const int w = from.width(), h = from.height();
        // The lower bounds of 1 keep the narrow pictures from asking for an empty size: half of 1,
        // or 1 less than 1, would be 0.
        for (const QSize to : {from, QSize(w + 2, h), QSize(2 * w, 2 * h), QSize(std::max(1, w / 2), h),
                               QSize(w * 3 / 2 + 1, h + 1), QSize(1, 1), QSize(w - 1 > 0 ? w - 1 : 1, h)}) {
            QImage out;
            ToRgb32(picture, out, to);
            ASSERT_EQ(out.size(), to);
            ASSERT_EQ(out.format(), QImage::Format_RGB32);
            int wrong = 0;
            for (int y = 0; y < to.height(); ++y)
                for (int x = 0; x < to.width(); ++x) {
                    // The centre of column x is x + 1/2, so its source is (x + 1/2) * w / width,
                    // doubled above and below to stay in whole numbers. From 720 to 360, x = 0
                    // gives 720 / 720 = 1, the second column. For the last x the result stays
                    // below w, so the read is within the picture.
                    const int sx = int((2 * int64_t(x) + 1) * w / (2 * int64_t(to.width())));
                    const int sy = int((2 * int64_t(y) + 1) * h / (2 * int64_t(to.height())));
                    if (out.pixel(x, y) != (picture.pixel(sx, sy) | 0xff000000u)) ++wrong;
                }
            // The wrong pixels are counted and reported once per size, since a check for each
            // would flood the output.
            EXPECT_EQ(wrong, 0) << w << "x" << h << " to " << to.width() << "x" << to.height();
        }
        // At its own size, as QImage converts it.
        QImage own;
        ToRgb32(picture, own, from);
        EXPECT_TRUE(own == picture.convertToFormat(QImage::Format_RGB32)) << w << "x" << h;
    }
}

// The window paints the picture at its own size, each pixel of the window taking the picture's
// pixel under its centre, and paints it anew when the size or the picture changes.
TEST(VideoWindow, PaintsEachPixelUnderItsCentre)
{
    // Four by two pixels, each of its own colour.
    QImage picture(4, 2, QImage::Format_BGR888);
    // Red grows by 40 a column and green by 100 a row, so a wrong colour tells which column or row
    // was taken instead.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) picture.setPixelColor(x, y, QColor(40 * x + 10, 100 * y + 20, 7 * x + 3 * y));
    struct Case {
        QSize size;
        // The picture's column and row seen at the window's pixel (x, y).
        std::function<QPoint(int, int)> under;
    };
    // The same centre rule with its results written out: at two by one, column 0 has its centre at
    // 0.5 * 4 / 2 = 1 and column 1 at 3, and the single row falls on row 1. Made larger, a pixel
    // is repeated 2 or 3 times.
    const Case cases[] = {
        {{4, 2}, [](int x, int y) { return QPoint(x, y); }},
        {{8, 4}, [](int x, int y) { return QPoint(x / 2, y / 2); }},
        {{2, 1}, [](int x, int) { return QPoint(2 * x + 1, 1); }},
        {{12, 2}, [](int x, int y) { return QPoint(x / 3, y); }},
    };
    for (const QImage& given : {picture, picture.convertToFormat(QImage::Format_ARGB32)}) {
        TVideoWindow window(nullptr);
        window.SetPicture(given, 1);
        for (const Case& c : cases) {
            window.resize(c.size);
            const QImage painted = window.grab().toImage();
            ASSERT_EQ(painted.size(), c.size);
            for (int y = 0; y < c.size.height(); ++y)
                for (int x = 0; x < c.size.width(); ++x)
                    EXPECT_EQ(painted.pixelColor(x, y), picture.pixelColor(c.under(x, y)))
                        << given.format() << " at " << c.size.width() << "x" << c.size.height() << " (" << x << "," << y
                        << ")";
        }
        // Mirrored left to right, the picture's old column 3 comes first. The window keeps its
        // last size of 12 by 2, so a picture cached for that size alone would still show the old
        // colour.
        window.SetPicture(given.mirrored(true, false), 2);
        EXPECT_EQ(window.grab().toImage().pixelColor(0, 0), picture.pixelColor(3, 0)) << "the new picture is painted";
    }
}
