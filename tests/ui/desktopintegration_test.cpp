// The window among the desktop's other programs: the programs F2, F3 and F4 start with the
// selected file, the capture program found where it says it is installed, the "Ouvrir avec"
// entry of the desktop written and removed by its setting; and what a start, a change, a quit
// and a second start bring back.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "commands/commandsession.h"
#include "dvclip.h"
#include "files/filelist.h"
#include "files/settings.h"
#include "framework/checkaction.h"
#include "framework/valueactions.h"
#include "ui/viewlayout.h"
#include "windowtesting.h"

using namespace kalvio;
using namespace kalvio::fixtures;
using namespace kalvio::windowtesting;

namespace {

class DesktopIntegration : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The capture program's settings of this test only: the other tests run beside it.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("userconfig"));
        Settings().ResetToDefaults();
        ForgetClipvue();
        // A name a shell would split and expand.
        clip = dir.filePath("les vacances $HOME 'été'.avi");
        ASSERT_TRUE(WriteDVClip(clip, ClipSpec{}));
    }
    void TearDown() override
    {
        ForgetClipvue();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        Settings().ResetToDefaults();
    }
    static void ForgetClipvue()
    {
        QSettings clipvue(QSettings::NativeFormat, QSettings::UserScope, "Brezac", "Clipvue");
        clipvue.clear();
        clipvue.sync();
    }
    std::unique_ptr<TUIForm> Open(const QStringList& files)
    {
        auto window = OpenWindow(dir, files, dialogs);
        if (window && !WaitFor([&] {
                return window->Session().List().Count() == files.size() && !window->Session().List().Busy();
            }))
            return nullptr;
        return window;
    }
    // A program that writes each of its arguments on a line of `record`.
    QString Recorder(const QString& name, const QString& record)
    {
        const QString path = dir.filePath(name);
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly)) return {};
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record.toUtf8()
                     + ".part\"\nmv \"" + record.toUtf8() + ".part\" \"" + record.toUtf8() + "\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        return path;
    }
    static QString Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    QString clip;
};

} // namespace

// Each program gets the file's absolute path as its one argument, never through a shell; a
// program that does not exist leaves its command disabled.
TEST_F(DesktopIntegration, F2ToF4StartTheirProgramWithTheFileAsOneArgument)
{
    auto window = Open({clip});
    ASSERT_TRUE(window);
    struct Case {
        const char* setting;
        const char* command;
    };
    for (const Case& c : {Case{"waFichierClipvue", "ccClipvue"}, Case{"waFichierF3", "ccOpenFichierF3"},
                          Case{"waFichierF4", "ccOpenFichierF4"}}) {
        SCOPED_TRACE(c.command);
        TCustomAbstractAction* command = window->Action(c.command);
        window->Action(c.setting)->ApplyText(dir.filePath("absent"));
        window->RefreshActions();
        EXPECT_FALSE(command->isEnabled()) << "no such program";

        const QString record = dir.filePath(QString(c.command) + ".args");
        const QString program = Recorder(QString(c.command) + " program", record);
        ASSERT_FALSE(program.isEmpty());
        window->Action(c.setting)->ApplyText(program);
        window->RefreshActions();
        ASSERT_TRUE(command->isEnabled());
        command->trigger();
        ASSERT_TRUE(WaitFor([&] { return QFile::exists(record); }, 20000)) << "the program did not start";
        EXPECT_EQ(Read(record), clip + "\n");
    }
    window->close();
}

// A configured capture program that does not exist gives way to the one its own settings name,
// "ExeName" first, then "exename"; one that exists stays.
TEST_F(DesktopIntegration, TheCaptureProgramIsFoundWhereItSaysItIsInstalled)
{
    const QString installed = Recorder("clipvue", dir.filePath("clipvue.args"));
    const QString older = Recorder("clipvue-old", dir.filePath("old.args"));
    const QString configured = Recorder("mine", dir.filePath("mine.args"));
    struct Case {
        const char* name;
        QString configured;       // stored by the last session
        QString exeName, exename; // what the capture program's settings say
        QString expected;
    };
    const Case cases[] = {
        {"ExeName", dir.filePath("gone"), installed, QString(), installed},
        {"exename only", dir.filePath("gone"), QString(), older, older},
        {"both", dir.filePath("gone"), installed, older, installed},
        {"the configured one exists", configured, installed, older, configured},
        {"nothing said", dir.filePath("gone"), QString(), QString(), dir.filePath("gone")},
    };
    dialogs.saveMode = spPortable;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetClipvue();
        auto window = Open({});
        ASSERT_TRUE(window);
        window->Action("waFichierClipvue")->ApplyText(c.configured);
        ASSERT_TRUE(window->close());
        window.reset();

        QSettings clipvue(QSettings::NativeFormat, QSettings::UserScope, "Brezac", "Clipvue");
        if (!c.exeName.isEmpty()) clipvue.setValue("ExeName", c.exeName);
        if (!c.exename.isEmpty()) clipvue.setValue("exename", c.exename);
        clipvue.sync();
        window = Open({});
        ASSERT_TRUE(window);
        EXPECT_EQ(dynamic_cast<TWidestringAction*>(window->Action("waFichierClipvue"))->Value(), c.expected);
        EXPECT_EQ(Settings().FichierClipvue(), c.expected);
        ASSERT_TRUE(window->close());
    }
}

// "Raccourci dans Envoyer Vers..." checked writes the entry that opens AVI files with this
// program; unchecked removes it.
TEST_F(DesktopIntegration, TheSendToSettingWritesAndRemovesTheDesktopEntry)
{
    auto window = Open({});
    ASSERT_TRUE(window);
    const QString entry = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + "/"
                          + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".desktop";
    ASSERT_TRUE(entry.startsWith(qEnvironmentVariable("XDG_DATA_HOME"))) << "the test's own data folder";
    auto& sendTo = window->Registry().Get<TCheckAction>("caSendTo");
    sendTo.SetChecked(true);
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(entry); }, 20000));
    EXPECT_TRUE(Read(entry).contains("Exec=\"" + QCoreApplication::applicationFilePath() + "\" %F\n"));
    EXPECT_EQ(window->Action("caSendTo")->text(), "Activer SendTo") << "the caption of the checked state";
    sendTo.SetChecked(false);
    EXPECT_TRUE(WaitFor([&] { return !QFile::exists(entry); }, 20000));
    window->close();
}

// What the user set comes back at the next start: settings, the view, the list's side, the
// window's size and the files listed.
TEST_F(DesktopIntegration, AStartAChangeAQuitAndAStartBringBackWhatWasSet)
{
    ASSERT_TRUE(WriteDVClip(dir.filePath("b.avi"), ClipSpec{}));
    auto window = Open({clip, dir.filePath("b.avi")});
    ASSERT_TRUE(window);
    window->Action("iaVolume")->ApplyText("2500");
    window->Action("waFormatRenommer")->ApplyText("yyyy-mm-dd");
    window->Action("iaIntervalle")->ApplyText("12");
    window->Registry().Get<TCheckAction>("caListeGauche").SetChecked(false);
    window->Action("iaWindowSize")->ApplyText("0");
    const QSize small = window->size();
    ASSERT_LT(small.width(), 962) << "the small window (no smaller than its panes allow)";
    window->Registry().Get<TCheckAction>("caVideoSeule").SetChecked(true);
    ASSERT_EQ(window->ViewMode(), TViewMode::VideoOnly);
    dialogs.saveMode = spPortable;
    ASSERT_TRUE(window->close());
    window.reset();
    Settings().ResetToDefaults();

    window = OpenWindow(dir, {}, dialogs);
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitFor([&] { return window->Session().List().Count() == 2 && !window->Session().List().Busy(); }));
    EXPECT_EQ(Settings().Volume(), 2500);
    EXPECT_EQ(Settings().FormatRenommer(), "yyyy-mm-dd");
    EXPECT_EQ(Settings().Intervalle(), 12);
    EXPECT_FALSE(window->Registry().Get<TCheckAction>("caListeGauche").Checked());
    EXPECT_EQ(window->ViewMode(), TViewMode::VideoOnly);
    EXPECT_EQ(window->size(), small) << "the small window again";
    EXPECT_GE(window->Session().List().IndexOfPath(clip), 0);
    window->Registry().Get<TCheckAction>("caVideoSeule").SetChecked(false);
    EXPECT_EQ(window->ViewMode(), TViewMode::Normal);
    QWidget* list = window->findChild<QWidget*>("Lframe");
    QWidget* video = window->findChild<QWidget*>("VueFrame");
    ASSERT_TRUE(list && video);
    EXPECT_GT(list->x(), video->x()) << "the list on the right";
    ASSERT_TRUE(window->close());
}
