// The INI back end of the preferences over any file: every key and value read the way the
// preferences store reads them, then values written, saved and read back from the file.
#include "fuzzsupport.h"

#include "framework/inipreferences.h"

#include <algorithm>

using namespace kalvio;

namespace {

// Checks the back end through three instances on one path, and their order matters. The first must
// refuse to save, so ReadEverything walks the input as it arrived; the second overwrites values
// and saves; the third sees only what reached the disk. A failed expectation aborts the process,
// while an input that cannot be written to the work folder ends the run with 0.
constexpr int kMaxKeys = 32, kMaxValues = 32; // visited per input

// Expects no key open on entry and leaves none open. A listed value must read as text, integer and
// number whatever it holds; only ReadBool may answer false.
void ReadEverything(TIniPreferencesMan& ini)
{
    QStringList keys;
    KALVIO_FUZZ_CHECK(ini.GetKeyNames(keys));
    for (int k = 0; k < std::min<int>(kMaxKeys, keys.size()); ++k) {
        KALVIO_FUZZ_CHECK(ini.OpenKey(keys[k], false));
        QStringList names;
        KALVIO_FUZZ_CHECK(ini.GetValueNames(names));
        for (int v = 0; v < std::min<int>(kMaxValues, names.size()); ++v) {
            QString text;
            bool flag = false;
            int integer = 0;
            double number = 0;
            KALVIO_FUZZ_CHECK(ini.ReadString(names[v], text));
            fuzz::Use(ini.ReadBool(names[v], flag));
            KALVIO_FUZZ_CHECK(ini.ReadInteger(names[v], integer));
            KALVIO_FUZZ_CHECK(ini.ReadFloat(names[v], number));
        }
        KALVIO_FUZZ_CHECK(ini.CloseKey());
        // One CloseKey must shorten the path, which an empty name cannot do. It may still leave a
        // parent open, so the loop closes the rest before the next key is opened.
        KALVIO_FUZZ_CHECK(ini.CurrentPath().size() < keys[k].size() || keys[k].isEmpty());
        while (!ini.CurrentPath().isEmpty()) ini.CloseKey();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureCoreApplication();
    static const QString path = fuzz::WorkPath(QStringLiteral("Kalvio.ini"));
    if (!fuzz::WriteInput(path, data, size)) return 0;

    {
        TIniPreferencesMan ini(path, true);
        ReadEverything(ini);
        KALVIO_FUZZ_CHECK(!ini.Save());
    }

    // Written into the file's own first key (or a new one): its values changed, four added; saved
    // and read back.
    const QStringList fixed{QStringLiteral("texte"), QStringLiteral("drapeau"), QStringLiteral("entier"),
                            QStringLiteral("réel")};
    QString key = QStringLiteral("Fuzz\\Clé");
    QStringList names;
    {
        TIniPreferencesMan ini(path);
        QStringList keys;
        KALVIO_FUZZ_CHECK(ini.GetKeyNames(keys));
        if (!keys.isEmpty()) key = keys.front();
        // Passes true, unlike the reading passes, because the fallback key is not in a file that
        // lists no keys.
        KALVIO_FUZZ_CHECK(ini.OpenKey(key, true));
        KALVIO_FUZZ_CHECK(ini.GetValueNames(names));
        names = names.mid(0, kMaxValues);
        for (const QString& name : names) KALVIO_FUZZ_CHECK(ini.WriteString(name, QStringLiteral("relu")));
        KALVIO_FUZZ_CHECK(ini.WriteString(QStringLiteral("Texte"), QStringLiteral("a=b ; [c]")));
        KALVIO_FUZZ_CHECK(ini.WriteBool(QStringLiteral("Drapeau"), true));
        KALVIO_FUZZ_CHECK(ini.WriteInteger(QStringLiteral("Entier"), -42));
        KALVIO_FUZZ_CHECK(ini.WriteFloat(QStringLiteral("Réel"), 29.97));
        KALVIO_FUZZ_CHECK(ini.Save());
    }
    TIniPreferencesMan ini(path, true);
    KALVIO_FUZZ_CHECK(ini.OpenKey(key, false));
    QString text;
    bool flag = false;
    int integer = 0;
    double number = 0;
    KALVIO_FUZZ_CHECK(ini.ReadString(QStringLiteral("Texte"), text) && text == QStringLiteral("a=b ; [c]"));
    KALVIO_FUZZ_CHECK(ini.ReadBool(QStringLiteral("Drapeau"), flag) && flag);
    KALVIO_FUZZ_CHECK(ini.ReadInteger(QStringLiteral("Entier"), integer) && integer == -42);
    KALVIO_FUZZ_CHECK(ini.ReadFloat(QStringLiteral("Réel"), number) && number == 29.97);
    for (const QString& name : names) {
        // A name such as "TEXTE" lower-cases to "texte" and is skipped: the later write of "Texte"
        // may have replaced its "relu".
        if (fixed.contains(name.toLower())) continue;
        KALVIO_FUZZ_CHECK(ini.ReadString(name, text) && text == QStringLiteral("relu"));
    }
    return 0;
}
