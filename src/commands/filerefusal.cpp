/*
 * Adds refusals to a command by wrapping its two file handlers: one decides whether the command is
 * enabled for an entry, the other says why not. Each wrapper keeps the handler it found and falls
 * back on it, so refusals stack. They must be added after the command's own handlers are set,
 * since assigning those later would drop the wrappers.
 */
#include "commands/filerefusal.h"

#include "files/fileentry.h"

namespace kalvio {

namespace {

const TaviFichier* Avi(TEntry* entry) { return dynamic_cast<const TaviFichier*>(entry); }

// Wraps the command's condition: a file `refused` picks is disabled, `why` tells the reason;
// the command's own condition and reasons answer for every other file.
void Refuse(tCustomCmd& command, bool (*refused)(const TaviFichier&), TFileRefusal (*why)(const TaviFichier&))
{
    // Copied, then captured by value, because the members are overwritten just below.
    TFileConditionEvent condition = command.OnFileCondition;
    TFileRefusalEvent reason = command.OnFileRefusal;
    command.OnFileCondition = [condition, refused](TEntry* entry, bool& visible, bool& enabled) {
        if (condition) {
            condition(entry, visible, enabled);
        } else {
            visible = enabled = true;
        }
        // Only `enabled` is cleared, so a refused file keeps the visibility the inner condition
        // gave it.
        if (const TaviFichier* a = Avi(entry); a && refused(*a)) enabled = false;
    };
    command.OnFileRefusal = [reason, refused, why](TEntry* entry) {
        if (const TaviFichier* a = Avi(entry); a && refused(*a)) return why(*a);
        return reason ? reason(entry) : TFileRefusal{};
    };
}

bool IsRaw(const TaviFichier& a) { return a.IsRawDV(); }
bool IsCutShort(const TaviFichier& a) { return a.CutShort(); }

} // namespace

TFileRefusal RawDVRefusal(const TaviFichier& entry)
{
    return {QStringLiteral("Le fichier %1 n'est pas un fichier AVI").arg(entry.FullPath()),
            QStringLiteral("convertissez-le d'abord en AVI (type 1 ou 2)")};
}

TFileRefusal CutShortRefusal(const TaviFichier& entry)
{
    return {QStringLiteral("Le fichier %1 est tronqué").arg(entry.FullPath()),
            entry.TruncatedText() + QStringLiteral(" ; convertissez-le d'abord en type 1 ou 2 pour le réparer")};
}

void RefuseRawDV(tCustomCmd& command) { Refuse(command, &IsRaw, &RawDVRefusal); }

void RefuseRawDVAndCutShort(tCustomCmd& command)
{
    Refuse(command, &IsCutShort, &CutShortRefusal);
    // Wrapped last, so asked first: a raw file that is also cut short gets the raw DV reason.
    Refuse(command, &IsRaw, &RawDVRefusal);
}

} // namespace kalvio
