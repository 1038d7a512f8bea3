// The catalogue's commands that change files in place, delete them, shift their time or open
// them, and the ones that take no file.
#include <QFileInfo>

#include "avi/avipatch.h"
#include "avi/riff.h"
#include "commands/commandengine.h"
#include "commands/filechanges.h"
#include "commands/nametemplates.h"
#include "commands/shellservices.h"
#include "commands/catalogue.h"
#include "files/fileentry.h"
#include "files/settings.h"

namespace kalvio {

namespace {

// Gives handlers to the commands that patch a file, delete it or its companions, shift its
// displayed time, empty the list or open something outside the program. Local lambdas fill in what
// the commands of a group share, and the lines after each call add what is particular to one.
// Failures take two ways: most handlers pass them to IgnoredFailure and return normally, while the
// companion deletions and the time shift let an exception out. The handlers that patch a file call
// Release on its path before they write.
const QString kConversion = QStringLiteral("Conversion");

// Null for a null entry and for one that is no TaviFichier, so the result has to be tested before
// use.
TaviFichier* Avi(TEntry* entry) { return dynamic_cast<TaviFichier*>(entry); }

// A folder does not count as a program, and an unset setting is refused before the disk is asked.
bool ProgramExists(const QString& program) { return !program.isEmpty() && QFileInfo(program).isFile(); }

// The code written for a codec value: its first four characters, fewer padded with zero bytes.
uint32_t CodecCode(const QString& value)
{
    // Latin-1 gives one byte per character, so there are at most four. The loop below fills up the
    // rest, because the read that follows takes four bytes: "XY" becomes X, Y, 0, 0.
    QByteArray bytes = value.left(4).toLatin1();
    while (bytes.size() < 4) bytes.append('\0');
    return riff::le32(reinterpret_cast<const uint8_t*>(bytes.constData()));
}

} // namespace

// ---- in-place changes ----------------------------------------------------------------------

void TdmAction::SetUpInPlaceChanges()
{
    // Each of them swallows its own failures: the entry is read again all the same.
    const auto inPlace = [this](TFastcmd& cmd, const QString& name, const QString& caption, const QString& scriptName,
                                const QString& switchName, TActionValue value) {
        // The fields set here are common to the three commands. Conditions, questions and
        // execution are added after the call, for each command by itself.
        cmd.Nombre = fnSelect;
        cmd.UpdateDisplay = udFinal;
        cmd.UpdateFile = ufReload;
        cmd.OnFileVerification = &TdmAction::standardFileVerification;
        Register(cmd, name, caption, QString(), scriptName, switchName, value);
    };

    inPlace(ModifierCodec, QStringLiteral("ModifierCodec"), QStringLiteral("Modifier le codec"),
            QStringLiteral("codec"), QStringLiteral("k"), TActionValue::Text);
    // The question shows the old and the new codec. A missing entry or parameter leaves an empty
    // text in its place and does not stop the question.
    ModifierCodec.OnFileConFirmation = [](TEntry* entry, const QStringList& params, TCommandEngine&, int) {
        const TaviFichier* avi = Avi(entry);
        return QStringLiteral("Voulez-vous changer le codec \"") + (avi ? avi->Codec() : QString())
               + QStringLiteral("\" de ") + (entry ? entry->FileName() : QString()) + QStringLiteral(" en \"")
               + params.value(0) + QStringLiteral("\" ?");
    };
    // Success returns from inside the try block. Whatever gets past it is a failure, with the
    // cause taken either from the patch code or from the exception.
    ModifierCodec.OnExecution = [this](TEntry* entry, const QStringList& params, TCommandEngine&, int) {
        if (!entry) return;
        const QString path = entry->FullPath();
        const QString value = params.value(0);
        // Tested before Release and before any write, so a missing value leaves the file
        // untouched.
        if (value.isEmpty()) {
            IgnoredFailure(QStringLiteral("Aucun codec indiqué pour %1").arg(path));
            return;
        }
        QString cause;
        try {
            // Inside the try block, so that an exception from Release is also turned into an
            // ignored failure.
            Release(path);
            // The object lasts until the try block is left, by return or by exception. The write
            // has to stay within that scope.
            const TWritableWhileChanging writable(path);
            // A false result is no exception: the reason must then be fetched from
            // AviPatchLastError on the next line.
            if (WriteAviCodec(path, CodecCode(value))) return;
            cause = AviPatchLastError();
        } catch (...) {
            // The handler catches everything and has no exception object to pass on, so the cause
            // must be read here, while the exception is still the current one.
            cause = CurrentFailureCause();
        }
        IgnoredFailure(QStringLiteral("Impossible de modifier le codec de %1").arg(path), cause);
    };

    inPlace(FrequenceVideo, QStringLiteral("FrequenceVideo"), QStringLiteral("Corriger la fréquence vidéo"),
            QStringLiteral("frequency"), QStringLiteral("y"), TActionValue::Float);
    // Only a type 1 DV file disables the command. An entry that is no TaviFichier leaves it
    // enabled, since the test looks for that one case.
    FrequenceVideo.OnFileCondition = [](TEntry* entry, bool& visible, bool& enabled) {
        const TaviFichier* avi = Avi(entry);
        visible = true;
        enabled = !(avi && avi->IsDV() && avi->DVType() == 1);
    };
    // A missing video is shown with a rate of 0. The new rate goes through DecimalText, since the
    // parameter is still the text that was entered.
    FrequenceVideo.OnFileConFirmation = [](TEntry* entry, const QStringList& params, TCommandEngine&, int) {
        const TaviFichier* avi = Avi(entry);
        return QStringLiteral("Voulez-vous changer la fréquence ") + FloatParameter(avi ? avi->FramesPerSecond() : 0)
               + QStringLiteral(" de ") + (entry ? entry->FileName() : QString()) + QStringLiteral(" en ")
               + DecimalText(params.value(0)) + QStringLiteral(" ?");
    };
    FrequenceVideo.OnExecution = [this](TEntry* entry, const QStringList& params, TCommandEngine&, int) {
        if (!entry) return;
        const QString path = entry->FullPath();
        QString cause;
        try {
            // Read before Release, so a value that is no number never gets as far as the file.
            // Being inside the try block, it ends as an ignored failure and not as an error of the
            // command.
            const double rate = DecimalParameter(params, QStringLiteral("Fréquence"));
            Release(path);
            const TWritableWhileChanging writable(path);
            WriteAviFrameRate(path, rate);
            return;
        } catch (...) {
            cause = CurrentFailureCause();
        }
        IgnoredFailure(QStringLiteral("Impossible de modifier la fréquence vidéo de %1").arg(path), cause);
    };

    inPlace(DateFichier, QStringLiteral("DateFichier"), QStringLiteral("Modifier la date du fichier"),
            QStringLiteral("changefiledate"), QStringLiteral("b"), TActionValue::None);
    DateFichier.OnFileCondition = &TdmAction::hasDatecodeFileCondition;
    // Without a video there are no dates to compare, and the question is an empty text.
    DateFichier.OnFileConFirmation = [](TEntry* entry, const QStringList&, TCommandEngine&, int) {
        const TaviFichier* avi = Avi(entry);
        if (!avi) return QString();
        // This is the same sum, datecode plus display shift, that the execution below writes, so
        // the user confirms the date the file will get.
        return DateFichierConfirmationText(avi->FileName(), avi->CreationTime(), avi->LastWriteTime(),
                                           avi->Datecode() + avi->DisplayShift());
    };
    // The shift counts here: a video whose displayed time was moved by DecalageHoraire gets the
    // moved date, not the bare datecode.
    DateFichier.OnExecution = [this](TEntry* entry, const QStringList&, TCommandEngine&, int) {
        const TaviFichier* avi = Avi(entry);
        if (!avi) return;
        const QString path = avi->FullPath();
        QString cause;
        try {
            Release(path);
            // The creation time cannot be set here; the last-write time carries the date.
            if (SetLastWriteTime(path, avi->Datecode() + avi->DisplayShift())) return;
        } catch (...) {
            cause = CurrentFailureCause();
        }
        // The cause is empty when SetLastWriteTime merely returned false, and filled when an
        // exception was caught.
        IgnoredFailure(QStringLiteral("Impossible de modifier la date du fichier %1").arg(path), cause);
    };

    // The display time shift of the entry; the main window keeps it across the rebuilds.
    DecalageHoraire.ShowProgress = false;
    // Set field by field and not through the helper above: this command writes nothing to the
    // file, so it has no question, no verification and no reload.
    DecalageHoraire.Nombre = fnSelect;
    DecalageHoraire.UpdateDisplay = udFinal;
    DecalageHoraire.UpdateFile = ufNone;
    DecalageHoraire.Hint = QStringLiteral("Cliquez pour ajouter un décalage horaire à la vidéo sélectionnée.");
    // A value that is no number is refused, the entry's shift kept.
    DecalageHoraire.ErrorMessage = QStringLiteral("Erreur pendant l'ajout d'un décalage horaire à %s");
    // Changes the entry object only. DateFichier reads the shift from there when it computes its
    // date, so running this command first changes what that one writes.
    DecalageHoraire.OnExecution = [](TEntry* entry, const QString&, const QStringList& params, TCommandEngine&, int) {
        TaviFichier* avi = Avi(entry);
        if (!avi) return;
        const double shift = DecimalParameter(params, QStringLiteral("Décalage"));
        // The number and its text are handed over together, so that the value used in sums and the
        // one shown stay in step.
        avi->SetDisplayShift(shift, TimeShiftText(shift));
    };
    Register(DecalageHoraire, QStringLiteral("DecalageHoraire"), QStringLiteral("Ajouter un décalage horaire"),
             QString(), QStringLiteral("timedifference"), QStringLiteral("td"), TActionValue::Float);
}

// ---- deletions -----------------------------------------------------------------------------

void TdmAction::SetUpDeletions()
{
    SupprimerFichier.Nombre = fnSelect;
    SupprimerFichier.UpdateDisplay = udFinal;
    // Only an entry known to be read-only is refused. An entry of another type gives a null
    // pointer and stays enabled.
    SupprimerFichier.OnFileCondition = [](TEntry* entry, bool& visible, bool& enabled) {
        const TSRFichier* file = dynamic_cast<const TSRFichier*>(entry);
        visible = true;
        enabled = !(file && file->ReadOnly());
    };
    SupprimerFichier.OnFileVerification = &TdmAction::standardFileVerification;
    SupprimerFichier.OnFileConFirmation = [](TEntry* entry, const QStringList&, TCommandEngine&, int) {
        return DeleteConfirmationText(entry ? entry->FileName() : QString());
    };
    // The entry is taken out of the list only after the file has gone to the recycle bin. A
    // failure is passed to IgnoredFailure and throws nothing.
    SupprimerFichier.OnExecution = [this](TEntry* entry, const QStringList&, TCommandEngine& engine, int) {
        if (!entry) return;
        const QString path = entry->FullPath();
        // A file still there stays listed.
        if (ShellServices().RecycleFile(path))
            engine.RemoveFile();
        else
            IgnoredFailure(QStringLiteral("Impossible d'envoyer %1 à la corbeille").arg(path));
    };
    Register(SupprimerFichier, QStringLiteral("SupprimerFichier"), QStringLiteral("Supprimer les fichiers"), QString(),
             QStringLiteral("delete"), QStringLiteral("del"));

    // Prepares a command that deletes the file lying beside the video under the same name, for
    // instance "clip.scn" for "clip.avi". The video itself is not touched, which is why the entry
    // stays in the list and is reloaded.
    const auto companion = [this](TFastcmd& cmd, const QString& name, const QString& caption, const QString& extension,
                                  const QString& scriptName, const QString& switchName) {
        cmd.Nombre = fnSelect;
        cmd.UpdateDisplay = udEach;
        cmd.UpdateFile = ufReload;
        cmd.OnFileVerification = &TdmAction::standardFileVerification;
        // The question names the companion and not the video: for "clip.avi" and ".srt" the user
        // reads "clip.srt". The extension is copied, since the helper's parameter does not outlive
        // the call.
        cmd.OnFileConFirmation = [extension](TEntry* entry, const QStringList&, TCommandEngine&, int) {
            return DeleteConfirmationText(ChangeExtension(entry ? entry->FileName() : QString(), extension));
        };
        // Unlike SupprimerFichier, a failure is thrown here, and each of these commands has an
        // ErrorMessage of its own.
        cmd.OnExecution = [extension](TEntry* entry, const QStringList&, TCommandEngine&, int) {
            if (!entry) return;
            const QString path = ChangeExtension(entry->FullPath(), extension);
            if (!ShellServices().RecycleFile(path))
                throw ECommandError(QStringLiteral("Impossible d'envoyer %1 à la corbeille").arg(path));
        };
        Register(cmd, name, caption, kConversion, scriptName, switchName);
    };

    // The condition and the messages are set after this call, because they differ between the two
    // companions.
    companion(SupprimerScn, QStringLiteral("SupprimerScn"), QStringLiteral("Supprimer le fichier scn"),
              QStringLiteral(".scn"), QStringLiteral("deletescn"), QStringLiteral("z"));
    SupprimerScn.OnFileCondition = &TdmAction::hasScnFileCondition;
    SupprimerScn.StartMessage = QStringLiteral("En train de supprimer le fichier scn de %s");
    SupprimerScn.ErrorMessage = QStringLiteral("Erreur en supprimant le fichier scn de %s");

    companion(SupprimerSrt, QStringLiteral("SupprimerSrt"), QStringLiteral("Supprimer le fichier srt"),
              QStringLiteral(".srt"), QStringLiteral("deletesrt"), QStringLiteral("dt"));
    // The command stays visible without a subtitle file and is only disabled. The test for null
    // comes first, so an entry that is no video is disabled as well.
    SupprimerSrt.OnFileCondition = [](TEntry* entry, bool& visible, bool& enabled) {
        const TaviFichier* avi = Avi(entry);
        visible = true;
        enabled = avi && avi->HasSubtitleFile();
    };
    SupprimerSrt.StartMessage = QStringLiteral("En train de supprimer le fichier srt de %s");
    SupprimerSrt.ErrorMessage = QStringLiteral("Erreur pendant la suppression du fichier srt de %s");

    // The list belongs to the main thread, where a command without files runs its verification
    // step: the list is emptied there, and the execution that follows finds nothing left to do.
    ViderListe.Nombre = fnNone;
    ViderListe.UpdateDisplay = udFinal;
    ViderListe.OnFileVerification = [](TEntry*, const QStringList&, TCommandEngine& engine, int) {
        // May be null when the engine has no list; the loop below then does not run.
        IEngineList* list = engine.SourceFichierListbox;
        // Entries are taken from the end, so no remaining index moves: with three of them, 2, 1,
        // then 0. The count is asked again on each pass, and the loop relies on RemoveEntry
        // lowering it.
        while (list && list->Count() > 0) {
            TEntry* last = list->EntryAt(list->Count() - 1);
            // A missing entry cannot be removed, so the count would stay the same and the loop
            // would not end.
            if (!last) break;
            list->RemoveEntry(last);
        }
        // The answer is true even when there was nothing to remove: an empty list is no reason to
        // refuse the command.
        return true;
    };
    Register(ViderListe, QStringLiteral("ViderListe"), QStringLiteral("Vider la liste"), QString());
}

// ---- programs and addresses ----------------------------------------------------------------

void TdmAction::SetUpPrograms()
{
    // Shared by the commands that hand the path of an entry to something outside. The open
    // function tells by its result whether that worked, and the failure text needs a %1 for the
    // path.
    const auto withFile = [this](tCustomCmd& cmd, TcmdNombre nombre, std::function<bool(const QString&)> open,
                                 const QString& failure) {
        cmd.Nombre = nombre;
        cmd.UpdateDisplay = udNone;
        // The function and the text are copied into the handler, which runs long after this helper
        // has returned.
        cmd.OnExecution = [this, open, failure](TEntry* entry, const QStringList&, TCommandEngine&, int) {
            if (entry && !open(entry->FullPath())) IgnoredFailure(failure.arg(entry->FullPath()));
        };
    };

    // Registered for a single file, so a selection of many does not open as many folders.
    withFile(
        DossierParent, fnSingle, [](const QString& path) { return ShellServices().ShowInExplorer(path); },
        QStringLiteral("Impossible d'afficher %1 dans le gestionnaire de fichiers"));
    DossierParent.Hint = QStringLiteral("Cliquez pour ouvrir le dossier contenant la vidéo actuelle");
    Register(DossierParent, QStringLiteral("DossierParent"), QStringLiteral("Dossier parent"), QString());

    // The program is read when the command runs: a changed setting applies at once.
    const auto program = [this, withFile](tCustomCmd& cmd, std::function<QString()> setting, const QString& name,
                                          const QString& caption, const QString& scriptName,
                                          const QString& switchName) {
        // The name is added at set-up while %1 stays open until the run. A failure then reads, for
        // example, "Impossible d'ouvrir D:/clip.avi avec Clipvue".
        withFile(
            cmd, fnSelect, [setting](const QString& path) { return ShellServices().StartProgram(setting(), {path}); },
            QStringLiteral("Impossible d'ouvrir %1 avec ") + name);
        Register(cmd, name, caption, QString(), scriptName, switchName);
        // Handed back so that the caller can build its condition on the same setting that the
        // execution starts.
        return setting;
    };

    const auto f3 = program(
        OpenFichierF3, [] { return Settings().FichierF3(); }, QStringLiteral("OpenFichierF3"),
        QStringLiteral("Ouvrir avec..."), QStringLiteral("openf3"), QStringLiteral("f3"));
    // Asked of the command as a whole, without an entry, and the setting is read again at each
    // call.
    OpenFichierF3.OnCommandCondition = [f3](TCommandEngine&) { return ProgramExists(f3()); };
    const auto f4 = program(
        OpenFichierF4, [] { return Settings().FichierF4(); }, QStringLiteral("OpenFichierF4"),
        QStringLiteral("Ouvrir avec..."), QStringLiteral("openf4"), QStringLiteral("f4"));
    OpenFichierF4.OnCommandCondition = [f4](TCommandEngine&) { return ProgramExists(f4()); };
    const auto clipvue = program(
        Clipvue, [] { return Settings().FichierClipvue(); }, QStringLiteral("Clipvue"),
        QStringLiteral("Ouvrir avec Clipvue"), QStringLiteral("clipvue"), QStringLiteral("f2"));
    // Clipvue uses the file condition instead, which lets it stay visible but disabled while its
    // program is not found. The entry plays no part in the answer.
    Clipvue.OnFileCondition = [clipvue](TEntry*, bool& visible, bool& enabled) {
        visible = true;
        enabled = ProgramExists(clipvue());
    };

    withFile(
        DefaultPlayer, fnSingle, [](const QString& path) { return ShellServices().ShellOpen(path); },
        QStringLiteral("Impossible d'ouvrir %1 avec le player par défaut"));
    Register(DefaultPlayer, QStringLiteral("DefaultPlayer"), QStringLiteral("Lire dans le player par défaut"),
             QString(), QStringLiteral("defaultplayer"), QStringLiteral("f5"));

    // The counterpart of withFile for commands without an entry. The failure text is passed on as
    // it is, so it must not hold a %1.
    const auto noFile = [this](tCustomCmd& cmd, std::function<bool()> open, const QString& failure) {
        cmd.Nombre = fnNone;
        cmd.UpdateDisplay = udNone;
        cmd.OnExecution = [this, open, failure](TEntry*, const QStringList&, TCommandEngine&, int) {
            if (!open()) IgnoredFailure(failure);
        };
    };
    // The address is read through this when the command runs, so one that is set after this method
    // is still used.
    noFile(
        VisitHomePage, [this] { return ShellServices().ShellOpen(HomePageUrl); },
        QStringLiteral("Impossible d'ouvrir la page d'accueil"));
    Register(VisitHomePage, QStringLiteral("VisitHomePage"), QStringLiteral("Homepage"), QString());
    // The blog is written in French, the program's only language: it is always offered.
    noFile(
        VisitBlog, [this] { return ShellServices().ShellOpen(BlogUrl); },
        QStringLiteral("Impossible d'ouvrir le blog"));
    Register(VisitBlog, QStringLiteral("VisitBlog"), QStringLiteral("Visiter le blog"), QString(),
             QStringLiteral("blog"), QStringLiteral("bg"));
    noFile(
        SendMail,
        [this] {
            // The body is written already percent-encoded: %0D%0A is the line break after the
            // greeting.
            return ShellServices().ComposeMail(MailAddress, QStringLiteral("A propos de Kalvio"),
                                               QStringLiteral("Bonjour Brezac,%0D%0A"));
        },
        QStringLiteral("Impossible d'ouvrir un nouveau mail"));
    Register(SendMail, QStringLiteral("SendMail"), QStringLiteral("E-mail"), QString());
}

} // namespace kalvio
