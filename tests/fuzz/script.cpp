// The script engine over any text (decoded as the program decodes text files): compiled with
// the program's own library, and run when it compiles. The run is stopped after a bounded
// number of the engine's stop questions, so that endless loops end. Scripts naming a routine
// that changes files or waits (renamefile, deletefiletorecyclebin, forcedirectories, sleep,
// processmessages) are compiled but not run: a fuzzer must not move or delete what it finds.
#include "fuzzsupport.h"

#include <QDir>
#include <QSet>

#include "framework/bzscript.h"
#include "framework/scriptlexer.h"
#include "text/textdecode.h"

using namespace kalvio;

namespace {

constexpr int kMaxStopQuestions = 20000;

// Whether the source names one of the routines that are not run here (names are compared as
// the engine compares them: by their lower case).
bool NamesAnUnsafeRoutine(const QString& source)
{
    static const QSet<QString> unsafe{QStringLiteral("renamefile"), QStringLiteral("deletefiletorecyclebin"),
                                      QStringLiteral("forcedirectories"), QStringLiteral("sleep"),
                                      QStringLiteral("processmessages")};
    try {
        for (const TScriptToken& t : ScriptTokens(source))
            if (t.kind == TScriptToken::Identifier && unsafe.contains(t.text.toLower())) return true;
    } catch (const EScriptSyntax&) {
        return true; // it does not compile either
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureCoreApplication();
    // File searches and tests of relative names look into the work folder.
    static const bool inWorkFolder = QDir::setCurrent(fuzz::WorkFolder().path());
    KALVIO_FUZZ_CHECK(inWorkFolder);

    const QString source = DecodeBomText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    TBzScript engine;
    int shown = 0, asked = 0;
    engine.OnShowMessage = [&shown](const QString& text) { shown += int(text.size() > 0); };
    engine.StopRequested = [&asked] { return ++asked > kMaxStopQuestions; };
    engine.Script = source.split(QLatin1Char('\n'));

    const bool compiled = engine.Compile();
    KALVIO_FUZZ_CHECK(compiled == engine.Compiled());
    KALVIO_FUZZ_CHECK(!engine.Messages.isEmpty());
    KALVIO_FUZZ_CHECK(
        engine.Messages.back()
        == (compiled ? QStringLiteral("*** Compilation succeeded ***") : QStringLiteral("### Compilation Failed")));
    if (!compiled || NamesAnUnsafeRoutine(source)) return 0;

    const bool ran = engine.Execute();
    KALVIO_FUZZ_CHECK(!engine.Running());
    KALVIO_FUZZ_CHECK(engine.Messages.size() == 1);
    KALVIO_FUZZ_CHECK(ran == (engine.Messages.front() == QStringLiteral("*** Exécution réussie ***")));
    if (asked > kMaxStopQuestions) KALVIO_FUZZ_CHECK(!ran);
    return 0;
}
