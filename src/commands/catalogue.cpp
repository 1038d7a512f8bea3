// The catalogue's structure, its look-ups, the shared handlers and the rename commands.
#include "commands/catalogue.h"

#include <cmath>

#include <QFileInfo>
#include <QLocale>

#include "commands/commandengine.h"
#include "commands/filechanges.h"
#include "commands/filerefusal.h"
#include "commands/nametemplates.h"
#include "commands/overlaysettings.h"
#include "analysis/datecodedetector.h"
#include "commands/shellservices.h"
#include "files/fileentry.h"
#include "files/filenames.h"
#include "files/settings.h"
#include "text/dateformat.h"

namespace kalvio {

namespace {

// Builds the command catalogue, answers look-ups in it and carries out the renames. The
// constructor runs the set-up steps in turn; Register records a command in the list, under its
// lower-cased name and, when it has a script name, as an action too. For a rename, the command's
// destination handler makes the new path and RenommerExecution then moves the video and its
// companion files. The free functions convert decimal parameters to and from text and word the
// confirmation questions.
const QString kRename = QStringLiteral("Rename");

// What the entries print where they have no datecode or timecode; an empty text is an entry
// whose file could not be read.
bool IsMissingMark(const QString& text)
{
    return text.isEmpty() || text == QLatin1String("N/A") || text == QLatin1String("Erreur")
           || text == QLatin1String("-");
}

// The cast gives nullptr for a null entry as well as for an entry of another kind, so one test in
// the caller covers both cases.
const TaviFichier* Avi(const TEntry* entry) { return dynamic_cast<const TaviFichier*>(entry); }

QString ChangeTimeText(TDateTime value) { return FormatDateTimeOr(QStringLiteral("ddddd tt"), value, QString()); }

} // namespace

// ---- texts ---------------------------------------------------------------------------------

QString FloatParameter(double value)
{
    // The shortest form that reads back as the same double, so 29.97 gives "29,97" and not a long
    // binary expansion. QString::number ignores the locale and writes a point, which is why the
    // comma is put in by hand.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

double DecimalParameter(const QStringList& params, const QString& what)
{
    double value = 0;
    // value(0) on an empty list gives an empty string instead of reading out of bounds, so a
    // missing parameter goes through the same parse as an empty one.
    if (!ParseDecimal(params.value(0), value))
        throw ECommandError(QStringLiteral("%1 illisible : \"%2\"").arg(what, params.value(0)));
    return value;
}

QString DecimalText(const QString& parameter)
{
    double value = 0;
    return ParseDecimal(parameter, value) ? FloatParameter(value) : parameter;
}

QString TimeShiftText(double days)
{
    // Rounding to whole seconds comes first, so that a shift stored as a fraction of a day, such
    // as 2/24, does not lose a second when it is split into fields below.
    const double rounded = std::round(days * 86400.0);
    // Beyond a few thousand years a shift has no meaning; the text stays printable.
    const long long s = std::isfinite(rounded) ? (long long)std::fmax(-1e15, std::fmin(1e15, rounded)) : 0;
    // Integer division truncates towards zero, so each non-zero field carries the sign of the
    // shift. -7200 s gives d = 0 and h = -2, printed "-2 heures"; 93600 s gives d = 1 and h = 26 %
    // 24 = 2, printed "1 jours 02h 00m 00s".
    const long long d = s / 86400, h = (s / 3600) % 24, m = (s / 60) % 60, sec = s % 60;
    if (d != 0 || m != 0 || sec != 0) return QString::asprintf("%lld jours %.2lldh %.2lldm %.2llds", d, h, m, sec);
    return QString::asprintf("%lld heures", h);
}

QString DeleteConfirmationText(const QString& fileName)
{
    const QString text = QStringLiteral("Voulez-vous vraiment supprimer le fichier ") + fileName
                         + QStringLiteral(" ?\r\nSi oui, il sera envoyé à la corbeille.");
    // The length counts UTF-16 units of the whole question. The fixed text takes 84 of them, so a
    // file name of up to 170 keeps the full form and a longer one gets the question without a
    // name.
    if (text.size() <= 254) return text;
    return QStringLiteral("Voulez-vous vraiment supprimer ce fichier?\r\nSi oui, il sera envoyé à la corbeille.");
}

QString DateFichierConfirmationText(const QString& fileName, TDateTime creation, TDateTime modification,
                                    TDateTime newDate)
{
    const QString dates = QStringLiteral("Date de création actuelle: ") + ChangeTimeText(creation)
                          + QStringLiteral("\r\nDate de modification actuelle:  ") + ChangeTimeText(modification)
                          + QStringLiteral("\r\nNouvelle date : ") + ChangeTimeText(newDate);
    const QString text = QStringLiteral("Voulez-vous vraiment modifier les dates du fichier '") + fileName
                         + QStringLiteral("'\r\n\r\n") + dates;
    // The short form drops only the file name; the three dates stay, since they are what the user
    // is asked to confirm.
    if (text.size() <= 254) return text;
    return QStringLiteral("Voulez-vous vraiment modifier les dates de ce fichier?\r\n\r\n") + dates;
}

// ---- structure -----------------------------------------------------------------------------

TdmAction::TdmAction()
    : HomePageUrl(QStringLiteral("https://kalvio.example.org/")),
      BlogUrl(QStringLiteral("https://kalvio.example.org/blog/")),
      MailAddress(QStringLiteral("contact@kalvio.example.org"))
{
    // The order of these calls is the order of the command list and of the actions, because
    // Register appends to both.
    SetUpRenames();
    SetUpInPlaceChanges();
    SetUpDeletions();
    SetUpPrograms();
    SetUpScenes();
    SetUpConversions();
    SetUpExports();
    SetUpReport();
    SetUpDamageReport();
    // A raw DV file, and a capture cut short, reach these commands through a conversion to type
    // 1 or 2 (which writes what a cut capture holds as a whole file). The structure report reads
    // a cut capture as it is.
    RefuseRawDV(RiffHeader);
    // The refusals follow the set-ups because RegisterConversion assigns the handlers outright.
    // ConvertirDV1 and ConvertirDV2 are absent because they are the way out for such files;
    // RecompresserDV2 is absent too, and its own condition already disables it for DV files.
    for (tCustomCmd* c : std::initializer_list<tCustomCmd*>{
             &ModifierCodec, &FrequenceVideo, &CorrigerType2, &ConvertirNTSC, &ConvertirPal, &Incruster,
             &DecalerHoraire, &Convertir16x9, &Convertir4x3, &IntroduireDatecode, &ExtraireAudio, &CutScenes})
        RefuseRawDVAndCutShort(*c);
}

// Defined here and not in the header, where Tdv_sceneDetect is only forward-declared: the
// unique_ptr member needs the complete type to delete it.
TdmAction::~TdmAction() = default;

// Stores the address of the command, which must therefore live as long as the catalogue; the
// commands are its own members, and the class cannot be copied. Names are keyed in lower case, and
// a second command with the same name would take over the hash entry while both stay in the list.
void TdmAction::Register(tCustomCmd& command, const QString& name, const QString& caption, const QString& category,
                         const QString& scriptName, const QString& switchName, TActionValue value)
{
    command.Name = name;
    command.Caption = caption;
    command.Category = category;
    cl_.push_back(&command);
    byName_.insert(name.toLower(), &command);
    if (scriptName.isEmpty()) return;
    // The index is taken before the push, so it is that of the action about to be added. An index
    // stays right when the vector grows and moves its elements; a pointer would not.
    byScriptName_.insert(scriptName.toLower(), actions_.size());
    actions_.push_back({&command, scriptName, switchName, value});
}

tCustomCmd* TdmAction::Command(const QString& name) const { return byName_.value(name.toLower(), nullptr); }

const TCommandAction* TdmAction::ActionByScriptName(const QString& scriptName) const
{
    const auto it = byScriptName_.constFind(scriptName.toLower());
    // The iterator is compared with the end because index 0 is a real action and could not stand
    // for "not found". The pointer returned leads into actions_, so a later Register may
    // invalidate it.
    return it == byScriptName_.constEnd() ? nullptr : &actions_[*it];
}

tCustomCmd* TdmAction::CommandByScriptName(const QString& scriptName) const
{
    const TCommandAction* action = ActionByScriptName(scriptName);
    return action ? action->command : nullptr;
}

const TCommandAction* TdmAction::ActionOf(const tCustomCmd* command) const
{
    for (const TCommandAction& action : actions_)
        if (action.command == command) return &action;
    return nullptr;
}

void TdmAction::IgnoredFailure(const QString& text, const QString& cause) const
{
    // Calling an empty std::function throws std::bad_function_call, so the callback is tested
    // first.
    if (OnIgnoredFailure) OnIgnoredFailure(text, cause);
}

void TdmAction::Release(const QString& path) const
{
    if (ReleasePlaybackFile) ReleasePlaybackFile(path);
}

// ---- shared handlers -----------------------------------------------------------------------

void TdmAction::hasDatecodeFileCondition(TEntry* entry, bool& visible, bool& enabled)
{
    const TaviFichier* avi = Avi(entry);
    // Both the text and the value must be present: a readable text with a datecode of 0 still
    // hides the command.
    visible = enabled = avi && !IsMissingMark(avi->DatecodeText()) && avi->Datecode() != 0;
}

void TdmAction::hasScnFileCondition(TEntry* entry, bool& visible, bool& enabled)
{
    const TaviFichier* avi = Avi(entry);
    // Visible even without a video entry, so the command shows greyed instead of disappearing.
    visible = true;
    enabled = avi && avi->HasSceneFile();
}

bool TdmAction::standardFileVerification(TEntry*, const QStringList&, TCommandEngine&, int) { return false; }

bool TdmAction::standardDestFileVerification(const QString&, TEntry*, const QStringList&, TCommandEngine&, int)
{
    return false;
}

void TdmAction::RenommerExecution(TEntry* entry, const QString& destination, const QStringList&, TCommandEngine& engine,
                                  int)
{
    if (!entry) return;
    const QString source = entry->FullPath();
    // No name could be made (a date format with a quote left open): nothing moves.
    if (destination.isEmpty()) throw ECommandError(QStringLiteral("Aucun nouveau nom pour %1").arg(source));
    // A name the file system cannot hold is refused whole, never cut.
    if (const QString tooLong = NameTooLongText(destination); !tooLong.isEmpty()) throw ECommandError(tooLong);
    // An existing target and a failed move both throw here, before a companion file has been
    // touched, so the video and its companions keep matching names.
    if (RenameNoReplace(source, destination) != TRenameResult::Done)
        throw ECommandError(QStringLiteral("Impossible de renommer %1 en %2").arg(source, destination));

    // The companions' paths come from the old and new video paths by changing the extension:
    // clip.avi renamed to trip.avi takes clip.scn to trip.scn. From here on errors are reported
    // and not thrown, so a problem with the ".scn" does not stop the ".srt" from being tried.
    for (const char* extension : {".scn", ".srt"}) {
        const QString from = ChangeExtension(source, extension);
        if (!QFileInfo(from).isFile()) continue;
        const QString to = ChangeExtension(destination, extension);
        if (const QString tooLong = NameTooLongText(to); !tooLong.isEmpty()) {
            engine.ReportError(QStringLiteral("Impossible de renommer %1 en %2.").arg(from, to), etError, tooLong);
            continue;
        }
        switch (RenameNoReplace(from, to)) {
        case TRenameResult::Done: break;
        case TRenameResult::TargetExists:
            engine.ReportError(
                QStringLiteral("Impossible de renommer %1 en %2 : un fichier de ce nom existe déjà.").arg(from, to),
                etError);
            break;
        case TRenameResult::Failed:
            engine.ReportError(QStringLiteral("Impossible de renommer %1 en %2.").arg(from, to), etError);
            break;
        }
    }
}

// ---- renames -------------------------------------------------------------------------------

void TdmAction::SetUpRenames()
{
    // Sets what the four renames share and registers the command; the caller then adds the
    // condition and the destination handler. The execution handler captures the catalogue itself.
    const auto rename = [this](TRenameCmd& cmd, const QString& name, const QString& caption, const QString& scriptName,
                               const QString& switchName) {
        cmd.ShowProgress = false;
        cmd.Nombre = fnSelect;
        cmd.ErrorMessage = QStringLiteral("Erreur pendant le renommage de %s");
        cmd.OnFileVerification = &TdmAction::standardDestFileVerification;
        cmd.OnExecution = [this](TEntry* entry, const QString& destination, const QStringList& params,
                                 TCommandEngine& engine,
                                 int pass) { RenommerExecution(entry, destination, params, engine, pass); };
        Register(cmd, name, caption, kRename, scriptName, switchName);
    };
    // Name rules read the settings when the name is made, so that a change applies at once.
    const auto templated = [](TNameRule rule) {
        // The rule is captured by value because the handler outlives this call. An entry that is
        // not a video gives an empty name, which RenommerExecution refuses with an error.
        return [rule](TEntry* entry, const QStringList&, int) -> QString {
            const TaviFichier* avi = Avi(entry);
            return avi ? RenameDestination(rule, *avi, Settings().Values()) : QString();
        };
    };

    rename(PurgerNom, QStringLiteral("PurgerNom"), QStringLiteral("Raccourcir le nom"), QStringLiteral("shorten"),
           QStringLiteral("sh"));
    PurgerNom.OnFileCondition = [](TEntry* entry, bool& visible, bool& enabled) {
        visible = enabled = entry && CanShortenPath(entry->FullPath());
    };
    PurgerNom.OnDestination = [](TEntry* entry, const QStringList&, int) {
        return entry ? ShortenPath(entry->FullPath()) : QString();
    };

    rename(AjouterDatecode, QStringLiteral("AjouterDatecode"), QStringLiteral("Ajouter le datecode"),
           QStringLiteral("adddatecode"), QStringLiteral("d"));
    AjouterDatecode.OnFileCondition = &TdmAction::hasDatecodeFileCondition;
    AjouterDatecode.OnDestination = templated(TNameRule::AjouterDatecode);

    rename(AjouterTimecode, QStringLiteral("AjouterTimecode"), QStringLiteral("Ajouter le timecode"),
           QStringLiteral("addtimecode"), QStringLiteral("t"));
    AjouterTimecode.OnFileCondition = [](TEntry* entry, bool& visible, bool& enabled) {
        const TaviFichier* avi = Avi(entry);
        // Unlike the datecode condition, this one tests the text alone, so a timecode of zero that
        // is printed as such still counts.
        visible = enabled = avi && !IsMissingMark(avi->TimecodeText());
    };
    AjouterTimecode.OnDestination = templated(TNameRule::AjouterTimecode);

    rename(Renommer, QStringLiteral("Renommer"), QStringLiteral("Renommer"), QStringLiteral("rename"),
           QStringLiteral("r"));
    Renommer.OnFileCondition = &TdmAction::hasDatecodeFileCondition;
    Renommer.OnDestination = templated(TNameRule::Renommer);
}

} // namespace kalvio
