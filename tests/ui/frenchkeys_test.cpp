// Every shortcut of the main window typed on a French keyboard. Runs on a real X server with the
// French layout (tests/ui/CMakeLists.txt starts it under xvfb-run after `setxkbmap fr`): the keys
// are pressed as a user presses them, through the X test extension (xdotool), and the window's
// own shortcut map must hand each to its action. The action is not run: the shortcut event is
// taken on its way, so that the test starts no command.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QShortcutEvent>
#include <QTemporaryDir>
#include <QtGui/qguiapplication_platform.h>

#include <map>
#include <set>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "../text/qstringprint.h"
#include "../text/qstringprint.h"
#include "commands/commandsession.h"
#include "dvclip.h"
#include "files/filelist.h"
#include "files/settings.h"
#include "framework/abstractaction.h"
#include "framework/abstractaction.h"
#include "ui/actions/actionregistry.h"
#include "windowtesting.h"

using namespace kalvio;
using namespace kalvio::fixtures;
using namespace kalvio::windowtesting;

namespace {

// A shortcut as declared, the physical keys of a French keyboard that must fire it (XKB's
// names of the keys: AE01 is the top row's first key, "&" and "1" with Shift; AD12 the "$" key,
// "£" with Shift; LCTL, LFSH and LALT the left Ctrl, Shift and Alt) and the action they reach.
// The pad's keys are typed with Num Lock on.
struct KeyCase {
    const char* action;
    const char* shortcut; // QKeySequence::PortableText
    const char* keys;
};

const KeyCase kFrenchKeys[] = {
    {"ccConvertirDV1", "Ctrl+Num+1", "LCTL+KP1"},
    {"ccConvertirDV1", "Ctrl+Shift+1", "LCTL+LFSH+AE01"},
    {"ccConvertirDV2", "Ctrl+Num+2", "LCTL+KP2"},
    {"ccConvertirDV2", "Ctrl+Shift+2", "LCTL+LFSH+AE02"},
    {"ccRecompresserDV2", "Ctrl+G", "LCTL+AC05"},
    {"ccConvertirNTSC", "Ctrl+N", "LCTL+AB06"},
    {"ccConvertirPal", "Ctrl+P", "LCTL+AD10"},
    {"ccDecalerHoraire", "Ctrl+E", "LCTL+AD03"},
    {"ccIntroduireDatecode", "Ctrl+Shift+E", "LCTL+LFSH+AD03"},
    {"ccExtraireAudio", "Ctrl+W", "LCTL+AB01"},
    {"ccIncruster", "Ctrl+I", "LCTL+AD08"},
    {"ccCreerSrt", "Ctrl+Shift+S", "LCTL+LFSH+AC02"},
    {"ccSupprimerSrt", "Ctrl+Shift+Z", "LCTL+LFSH+AD02"},
    {"ccCreerScnByContenu", "Ctrl+$", "LCTL+AD12"},
    {"ccCreerScnByIntervalle", "Ctrl+Shift+$", "LCTL+LFSH+AD12"},
    {"ccSupprimerScn", "Ctrl+Z", "LCTL+AD02"},
    {"ccExporterScenesTexte", "Ctrl+X", "LCTL+AB02"},
    {"ccExporterScenesExcel", "Ctrl+Shift+X", "LCTL+LFSH+AB02"},
    {"ccCutScenes", "Ctrl+C", "LCTL+AB03"},
    {"ccAjouterDatecode", "Ctrl+D", "LCTL+AC03"},
    {"ccAjouterTimecode", "Ctrl+T", "LCTL+AD05"},
    {"ccRenommer", "Ctrl+R", "LCTL+AD04"},
    {"ccPurgerNom", "Ctrl+Q", "LCTL+AC01"},
    {"ccClipvue", "F2", "FK02"},
    {"ccOpenFichierF3", "F3", "FK03"},
    {"ccOpenFichierF4", "F4", "FK04"},
    {"ccDefaultPlayer", "F5", "FK05"},
    {"ccFrequenceVideo", "Ctrl+Y", "LCTL+AD06"},
    {"ccModifierCodec", "Ctrl+K", "LCTL+AC08"},
    {"ccDateFichier", "Ctrl+B", "LCTL+AB05"},
    {"ccSupprimerFichier", "Shift+Del", "LFSH+DELE"},
    {"naInterrompre", "Shift+Esc", "LFSH+ESC"},
    {"naInterrompreTous", "Esc", "ESC"},
    {"naOrdreAlpha", "Alt+A", "LALT+AD01"},
    {"naTriTaille", "Alt+S", "LALT+AC02"},
    {"naTrierModify", "Alt+F", "LALT+AC04"},
    {"naTriDatecode", "Alt+D", "LALT+AC03"},
    {"naTriTimecode", "Alt+T", "LALT+AD05"},
    {"naTriDuree", "Alt+U", "LALT+AD07"},
    {"naSelectionnerTout", "Ctrl+A", "LCTL+AD01"},
    {"naOterSelection", "Del", "DELE"},
    {"naDureeTotale", "Ctrl+J", "LCTL+AC07"},
    {"caPlayPause", "Space", "SPCE"},
    {"caMute", "Ctrl+M", "LCTL+AC10"},
    {"naIncVolume", "Num++", "KPAD"},
    {"naDecVolume", "Num+-", "KPSU"},
    {"caDeinterlace", "Ctrl+F12", "LCTL+FK12"},
    {"naRiffHeader", "Ctrl+H", "LCTL+AC06"},
    {"naCopierImageDansPP", "Ctrl+F5", "LCTL+FK05"},
    {"naAvanceFrame", "Ctrl+Right", "LCTL+RGHT"},
    {"naAvanceSeconde", "Ctrl+Down", "LCTL+DOWN"},
    {"naAvanceMinute", "Ctrl+PgDown", "LCTL+PGDN"},
    {"naAvanceFin", "Ctrl+End", "LCTL+END"},
    {"naReculeFrame", "Ctrl+Left", "LCTL+LEFT"},
    {"naReculeSeconde", "Ctrl+Up", "LCTL+UP"},
    {"naReculeMinute", "Ctrl+PgUp", "LCTL+PGUP"},
    {"naReculeDebut", "Ctrl+Home", "LCTL+HOME"},
    {"naAvanceScene", "F9", "FK09"},
    {"naReculeScene", "F8", "FK08"},
    {"caListeGauche", "Alt+W", "LALT+AB01"},
    {"caVideoSeule", "Ctrl+Return", "LCTL+RTRN"},
    {"caVideoSeule", "Ctrl+Num+Enter", "LCTL+KPEN"},
    {"caScript", "F12", "FK12"},
    {"caHelp", "F1", "FK01"},
    {"caAbout", "F11", "FK11"},
    {"caOptions", "F10", "FK10"},
    {"caCustom", "Alt+F10", "LALT+FK10"},
    {"naQuit", "Alt+F4", "LALT+FK04"},
    {"naEMail", "Alt+F5", "LALT+FK05"},
    {"naHomePage", "Alt+F6", "LALT+FK06"},
    {"saOpenFiles", "Ctrl+O", "LCTL+AD09"},
    {"waOpenFolder", "Ctrl+F", "LCTL+AC04"},
    {"waOpenPlayList", "Ctrl+U", "LCTL+AD07"},
    {"naOpenPreferredFolder", "F7", "FK07"},
    {"naOpenAll", "Ctrl+Shift+F7", "LCTL+LFSH+FK07"},
    {"naPasteFiles", "Ctrl+V", "LCTL+AB04"},
    {"naSavePreferredPlayList", "Ctrl+S", "LCTL+AC02"},
    {"waPreferredFolderName", "Ctrl+Shift+F", "LCTL+LFSH+AC04"},
    {"caAfficherIncrustation", "Alt+I", "LALT+AD08"},
    {"caEditerIncrust", "Alt+J", "LALT+AC07"},
    {"caEditerScenes", "Alt+E", "LALT+AD03"},
    {"caFullscreen", "Alt+Return", "LALT+RTRN"},
    {"caFullscreen", "Alt+Num+Enter", "LALT+KPEN"},
    {"caFullscreen", "Ctrl+F11", "LCTL+FK11"},
    {"waPreferredPlayListName", "Ctrl+Shift+L", "LCTL+LFSH+AC09"},
};

// The keycodes of the keys named above (the evdev keycodes of the X server's keyboard).
const std::map<QString, uint8_t> kKeycodes = {
    {"ESC", 9},    {"AE01", 10},  {"AE02", 11}, {"AD01", 24},  {"AD02", 25},  {"AD03", 26},  {"AD04", 27},
    {"AD05", 28},  {"AD06", 29},  {"AD07", 30}, {"AD08", 31},  {"AD09", 32},  {"AD10", 33},  {"AD12", 35},
    {"RTRN", 36},  {"LCTL", 37},  {"AC01", 38}, {"AC02", 39},  {"AC03", 40},  {"AC04", 41},  {"AC05", 42},
    {"AC06", 43},  {"AC07", 44},  {"AC08", 45}, {"AC09", 46},  {"AC10", 47},  {"LFSH", 50},  {"AB01", 52},
    {"AB02", 53},  {"AB03", 54},  {"AB04", 55}, {"AB05", 56},  {"AB06", 57},  {"LALT", 64},  {"SPCE", 65},
    {"FK01", 67},  {"FK02", 68},  {"FK03", 69}, {"FK04", 70},  {"FK05", 71},  {"FK06", 72},  {"FK07", 73},
    {"FK08", 74},  {"FK09", 75},  {"FK10", 76}, {"NMLK", 77},  {"KPSU", 82},  {"KPAD", 86},  {"KP1", 87},
    {"KP2", 88},   {"FK11", 95},  {"FK12", 96}, {"KPEN", 104}, {"HOME", 110}, {"UP", 111},   {"PGUP", 112},
    {"LEFT", 113}, {"RGHT", 114}, {"END", 115}, {"DOWN", 116}, {"PGDN", 117}, {"DELE", 119},
};

// Takes every shortcut event on its way to an action and remembers the action's id.
class ShortcutCatcher : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut || !qobject_cast<QAction*>(receiver)) return false;
        reached << receiver->objectName();
        return true;
    }
    QStringList reached;
};

// Presses the keys in order and releases them in the reverse order, as a user does.
bool Type(const QString& keys)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return false;
    xcb_connection_t* connection = x11->connection();
    QList<uint8_t> codes;
    for (const QString& name : keys.split('+')) {
        const auto it = kKeycodes.find(name);
        if (it == kKeycodes.end()) return false;
        codes << it->second;
    }
    for (uint8_t code : codes)
        xcb_test_fake_input(connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        xcb_test_fake_input(connection, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection);
    return true;
}

} // namespace

TEST(FrenchKeyboard, EveryShortcutFiresItsActionFromItsKeys)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "a real X server with the French layout";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Settings().ResetToDefaults();
    ASSERT_TRUE(WriteDVClip(dir.filePath("a.avi"), ClipSpec{}));
    ScriptedDialogs dialogs;
    auto window = OpenWindow(dir, {dir.filePath("a.avi")}, dialogs);
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitFor([&] { return window->Session().List().Count() == 1 && !window->Session().List().Busy(); }));

    // The table holds exactly the declared shortcuts the window holds.
    std::set<std::pair<QString, QString>> held, listed;
    for (const TRegisteredAction& entry : window->Registry().Entries())
        for (const QKeySequence& key : entry.declaredKeys)
            if (entry.action->shortcuts().contains(key))
                held.insert({entry.action->objectName(), key.toString(QKeySequence::PortableText)});
    for (const KeyCase& c : kFrenchKeys) listed.insert({c.action, c.shortcut});
    for (const auto& [action, key] : held)
        EXPECT_TRUE(listed.count({action, key})) << action.toStdString() << " " << key.toStdString() << " has no row";
    for (const auto& [action, key] : listed)
        EXPECT_TRUE(held.count({action, key})) << action.toStdString() << " does not hold " << key.toStdString();

    window->activateWindow();
    window->raise();
    ASSERT_TRUE(WaitFor([&] { return window->isActiveWindow(); }, 10000)) << "the window has the keyboard";
    ASSERT_TRUE(Type("NMLK"));
    ShortcutCatcher catcher;
    qApp->installEventFilter(&catcher);
    for (const KeyCase& c : kFrenchKeys) {
        SCOPED_TRACE(std::string(c.action) + " " + c.shortcut + " typed as " + c.keys);
        // Every action takes its keys, whatever the clip allows today.
        QAction* action = window->Action(c.action);
        ASSERT_NE(action, nullptr);
        action->setEnabled(true);
        action->setVisible(true);
        catcher.reached.clear();
        ASSERT_TRUE(Type(c.keys));
        EXPECT_TRUE(WaitFor([&] { return !catcher.reached.isEmpty(); }, 3000)) << "no action fired";
        EXPECT_EQ(catcher.reached, QStringList{c.action});
    }
    qApp->removeEventFilter(&catcher);
    window->close();
    Settings().ResetToDefaults();
}
