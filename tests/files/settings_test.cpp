/*
 * Checks the settings object through its two ways in: text values given under script names, and
 * typed setters. Most of the tests are tables in which each row works on a new TSettings and reads
 * one field back as text, so rows cannot influence one another. A value out of range is either
 * clamped and accepted or refused with a one-line message, depending on the setting, and a refusal
 * must leave the old value in place. The last test uses the instance shared by the whole process,
 * reading it from a second thread during writes, and resets it at the end.
 */
#include "files/settings.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

using namespace kalvio;

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Reader = std::function<QString(const TSettingValues&)>;

// Numbers and booleans become text, so that one table can compare fields of every type through the
// same Reader signature.
QString Num(int v) { return QString::number(v); }
QString Flag(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }

TEST(Settings, Defaults)
{
    // Stored by value, so it remains usable after the temporary TSettings is gone.
    const TSettingValues v = TSettings().Values();
    EXPECT_TRUE(v.SameFolder);
    EXPECT_EQ(v.FormatAfficherDatecode, " ddddd tt"); // the leading blank belongs to it
    EXPECT_EQ(v.FormatAjouterDatecode, "ddddd");
    EXPECT_EQ(v.TemplateRenommer, "ZoduRO%D%E");
    EXPECT_FALSE(v.DatecodeAvant);
    EXPECT_FALSE(v.TimecodeAvant);
    EXPECT_EQ(v.FichierF3, "");
    EXPECT_EQ(v.FichierF4, "");
    EXPECT_EQ(v.FrequenceDV, 2);
    EXPECT_EQ(v.RatioDV, 0);
    EXPECT_EQ(v.StandardDV, 0);
    EXPECT_EQ(v.Intervalle, 20);
    EXPECT_EQ(v.FormatDuree, 0);
    EXPECT_EQ(v.Volume, 5000);
    EXPECT_FALSE(v.Muted);
    EXPECT_EQ(v.SortIndexId, "alpha");
    EXPECT_EQ(v.Vue, 0);
    EXPECT_EQ(v.WindowSize, 1);
    EXPECT_TRUE(v.ListeGauche);
    EXPECT_EQ(v.WhatIncrust, 0);
    EXPECT_EQ(v.WhenIncrust, 0);
    EXPECT_EQ(v.DureeIncrustation, 5);
    EXPECT_EQ(v.BorderSize, 2);
    EXPECT_EQ(v.IncrustFont.name, "Arial");
    EXPECT_EQ(v.IncrustFont.size, 16);
    EXPECT_EQ(v.IncrustFont.rgb(), 0xFFFFFFu);
    EXPECT_FALSE(v.IncrustFont.bold || v.IncrustFont.italic || v.IncrustFont.underline || v.IncrustFont.strikeOut);
    EXPECT_EQ(v.FormatDatecode1, "ddddd");
    EXPECT_EQ(v.FormatDatecode2, "tt");
    EXPECT_EQ(v.IncrustPerso1, "Votre modèle ici");
    EXPECT_EQ(v.IncrustPerso2, "avec datecode=%D, timecode=%T, etc...");
    EXPECT_EQ(v.IncrustX, 920);
    EXPECT_EQ(v.IncrustY, 920);
    EXPECT_FALSE(v.DisplayInlay);

    // Asked from Qt at run time, since the documents folder depends on the user and the machine.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(v.DossierSave, documents + "/"); // used as a folder prefix: ends with a separator
    EXPECT_EQ(v.DossierOuvrir, documents);
    EXPECT_EQ(v.DossierPlayList, documents);
}

TEST(Settings, SetByScriptNameInAnyCase)
{
    // Text is kept exactly, blanks included, while booleans and numbers are trimmed first: " Oui "
    // gives 1 and " 45 " gives 45. Each expected value differs from the default, so a setting
    // silently ignored would show. Note that "mirror" maps straight to ListeGauche, without
    // inversion: false gives 0.
    const struct {
        const char* name;
        QString value;
        Reader read;
        QString expected;
    } cases[] = {
        {"formatafficherdatecode", "dddddd", [](auto& v) { return v.FormatAfficherDatecode; }, "dddddd"},
        {"FORMATAFFICHERDATECODE", " ", [](auto& v) { return v.FormatAfficherDatecode; }, " "},
        {"DossierSave", "/tmp/out/", [](auto& v) { return v.DossierSave; }, "/tmp/out/"},
        {"templaterenommer", "  %F_%D%E ", [](auto& v) { return v.TemplateRenommer; }, "  %F_%D%E "},
        {"IncrustPerso2", "", [](auto& v) { return v.IncrustPerso2; }, ""},
        {"SAMEFOLDER", "non", [](auto& v) { return Flag(v.SameFolder); }, "0"},
        {"DatecodeAvant", " Oui ", [](auto& v) { return Flag(v.DatecodeAvant); }, "1"},
        {"timecodeavant", "TRUE", [](auto& v) { return Flag(v.TimecodeAvant); }, "1"},
        {"displayinlay", "1", [](auto& v) { return Flag(v.DisplayInlay); }, "1"},
        {"MUTE", "true", [](auto& v) { return Flag(v.Muted); }, "1"},
        {"mirror", "false", [](auto& v) { return Flag(v.ListeGauche); }, "0"},
        {"intervalle", " 45 ", [](auto& v) { return Num(v.Intervalle); }, "45"},
        {"FormatDuree", "2", [](auto& v) { return Num(v.FormatDuree); }, "2"},
        {"bordersize", "0", [](auto& v) { return Num(v.BorderSize); }, "0"},
        {"BorderSize", "5", [](auto& v) { return Num(v.BorderSize); }, "5"},
        {"IncrustY", "1200", [](auto& v) { return Num(v.IncrustY); }, "1000"}, // clamped
        {"incrustx", "-5", [](auto& v) { return Num(v.IncrustX); }, "0"},
        {"IncrustX", "1000", [](auto& v) { return Num(v.IncrustX); }, "1000"},
        {"volume", "12000", [](auto& v) { return Num(v.Volume); }, "10000"},
        {"WhenIncrust", "3", [](auto& v) { return Num(v.WhenIncrust); }, "3"},
        {"WindowSize", "7", [](auto& v) { return Num(v.WindowSize); }, "7"},
    };
    for (const auto& c : cases) {
        // A new object for each row keeps the defaults as the starting point.
        TSettings s;
        QString error;
        // Clamping counts as success: 1200 for IncrustY returns true and stores 1000.
        EXPECT_TRUE(s.SetByScriptName(c.name, c.value, &error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(c.read(s.Values()), c.expected) << c.name;
    }
}

TEST(Settings, RefusedValuesChangeNothing)
{
    // These ranges refuse instead of clamping: 6 for BorderSize is not brought down to 5. A number
    // too large for an int is reported like one that is not a number, and "vrai" is no boolean
    // although "oui" is. The last row shows that the "wa" prefix belongs to the name and must
    // appear in the message.
    const struct {
        const char* name;
        QString value;
        Reader read;
        const char* errorPart; // what the message must name
    } cases[] = {
        {"BorderSize", "6", [](auto& v) { return Num(v.BorderSize); }, "BorderSize"},
        {"BorderSize", "-1", [](auto& v) { return Num(v.BorderSize); }, "0 à 5"},
        {"FormatDuree", "3", [](auto& v) { return Num(v.FormatDuree); }, "FormatDuree"},
        {"WhatIncrust", "3", [](auto& v) { return Num(v.WhatIncrust); }, "WhatIncrust"},
        {"Intervalle", "abc", [](auto& v) { return Num(v.Intervalle); }, "entier"},
        {"Intervalle", "1.5", [](auto& v) { return Num(v.Intervalle); }, "1.5"},
        {"Intervalle", "", [](auto& v) { return Num(v.Intervalle); }, "Intervalle"},
        {"Intervalle", "99999999999", [](auto& v) { return Num(v.Intervalle); }, "entier"},
        {"SameFolder", "vrai", [](auto& v) { return Flag(v.SameFolder); }, "oui"},
        {"SameFolder", "2", [](auto& v) { return Flag(v.SameFolder); }, "SameFolder"},
        {"SameFolder", "", [](auto& v) { return Flag(v.SameFolder); }, "SameFolder"},
        {"Inconnu", "1", [](auto&) { return QString(); }, "Réglage inconnu : Inconnu"},
        {"waFormatRenommer", "x", [](auto& v) { return v.FormatRenommer; }, "waFormatRenommer"}, // prefix kept
    };
    for (const auto& c : cases) {
        TSettings s;
        // Read before the attempt, so the row needs no copy of the default value.
        const QString before = c.read(s.Values());
        QString error;
        EXPECT_FALSE(s.SetByScriptName(c.name, c.value, &error)) << c.name << "=" << c.value.toStdString();
        EXPECT_EQ(c.read(s.Values()), before) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorPart))) << error.toStdString();
        // The message has to fit on one line wherever it is shown.
        EXPECT_FALSE(error.contains('\n'));
    }
}

TEST(Settings, TypedSettersApplyTheSameRanges)
{
    // The same split as by script name: false and no change for BorderSize, true and a clamped
    // value for the position and the volume, where -300 becomes 0.
    TSettings s;
    EXPECT_FALSE(s.SetBorderSize(6));
    EXPECT_EQ(s.BorderSize(), 2);
    EXPECT_TRUE(s.SetIncrustY(1200));
    EXPECT_EQ(s.IncrustY(), 1000);
    EXPECT_TRUE(s.SetVolume(-300));
    EXPECT_EQ(s.Volume(), 0);
    EXPECT_TRUE(s.SetFormatAfficherDatecode("yyyy"));
    s.ResetToDefaults();
    EXPECT_EQ(s.FormatAfficherDatecode(), " ddddd tt");
}

TEST(Settings, FontFromScriptArguments)
{
    // Name, size and colour are required, then up to four flags, which are false when left out.
    // Quotes let a name hold a comma, and a doubled quote stands for one: 'O''Neil, bis' gives
    // O'Neil, bis. Without quotes the name ends at the comma and is trimmed. The colour is decimal
    // or hexadecimal after "$", from 0 to $FFFFFF, and the last row fails because it has a fifth
    // flag.
    const struct {
        QString value;
        bool ok;
        TIncrustFont font;
    } cases[] = {
        {"'Times New Roman', -1, $0000FF, True, False, true, 0",
         true,
         {"Times New Roman", -1, 0x0000FF, true, false, true, false}},
        {"'O''Neil, bis', 12, 255", true, {"O'Neil, bis", 12, 255, false, false, false, false}},
        {"DejaVu Sans , 9, $ffffff, oui", true, {"DejaVu Sans", 9, 0xFFFFFF, true, false, false, false}},
        {"'Arial', 16, $FFFFFF, False, False, False, True", true, {"Arial", 16, 0xFFFFFF, false, false, false, true}},
        {"Arial", false, {}},
        {"'Arial, 12, 0", false, {}},
        {"'Arial' 12, 0", false, {}},
        {"'', 12, 0", false, {}},
        {"'Arial', x, 0", false, {}},
        {"'Arial', 12", false, {}},
        {"'Arial', 12, $1000000", false, {}},
        {"'Arial', 12, -1", false, {}},
        {"'Arial', 12, 0, peut-être", false, {}},
        {"'Arial', 12, 0, 1, 1, 1, 1, 1", false, {}},
    };
    for (const auto& c : cases) {
        TSettings s;
        QString error;
        EXPECT_EQ(s.SetByScriptName("incrustfont", c.value, &error), c.ok) << c.value.toStdString();
        if (c.ok) {
            EXPECT_EQ(s.IncrustFont(), c.font) << c.value.toStdString();
        } else {
            // The whole font must still be the default, even when the bad argument comes after a
            // valid name and size.
            EXPECT_EQ(s.IncrustFont(), TIncrustFont{}) << c.value.toStdString();
            EXPECT_TRUE(error.contains("IncrustFont")) << error.toStdString();
        }
    }
    TIncrustFont red;
    // Red sits in the low byte, so 0x0000FF must come out as 0xFF0000 once the outer bytes are
    // swapped.
    red.color = 0x0000FF; // blue-green-red order, as scripts write colours
    EXPECT_EQ(red.rgb(), 0xFF0000u);
}

TEST(Settings, EveryScriptNameIsSettable)
{
    TSettings s;
    const QStringList names = TSettings::ScriptNames();
    for (const QString& name : names) {
        // "1" is valid as text, as a boolean and within every numeric range, so only the font
        // needs a value of its own.
        const QString value = name == "IncrustFont" ? QStringLiteral("'Arial', 8, 0") : QStringLiteral("1");
        QString error;
        EXPECT_TRUE(s.SetByScriptName(name, value, &error)) << name.toStdString() << ": " << error.toStdString();
        // The count includes the name itself, so 1 means that no other name differs from it only
        // by letter case, which would make a lookup ambiguous.
        EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                [&](const QString& other) { return other.compare(name, Qt::CaseInsensitive) == 0; }),
                  1)
            << name.toStdString();
    }
}

// A reader on another thread sees either the old or the new text, never a torn one.
TEST(Settings, ProcessInstanceReadAcrossThreads)
{
    // A reference to the one shared instance; a copy would leave nothing for the two threads to
    // share.
    TSettings& s = Settings();
    const QString a = QStringLiteral("ddddd tt"), b = QStringLiteral("dddddd 'le' yyyy hh:nn:ss");
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!stop) {
            const QString v = s.FormatAfficherDatecode();
            // The default is a third valid answer, because the reader may run before the first
            // write.
            if (v != a && v != b && v != " ddddd tt") ++bad;
        }
    });
    // Even passes write the longer text and odd ones the shorter, so the length changes at each
    // write and a mixed value would match none of the three.
    for (int i = 0; i < 20000; ++i) s.SetFormatAfficherDatecode(i % 2 ? a : b);
    stop = true;
    // The reader uses local variables by reference, so it must have finished before they go away,
    // and before the count of bad reads is checked.
    reader.join();
    EXPECT_EQ(bad, 0);
    // The instance outlives this test, so the defaults are put back for whatever uses it next in
    // the same process.
    s.ResetToDefaults();
    EXPECT_EQ(Settings().FormatAfficherDatecode(), " ddddd tt");
}

} // namespace
