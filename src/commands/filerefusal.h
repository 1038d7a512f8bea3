// The files some commands refuse, and why: a raw DV file where a command needs an AVI file, a
// capture cut short where only a conversion to type 1 or 2 repairs it.
#pragma once

#include <QString>

#include "commands/commandclasses.h"

namespace kalvio {

class TaviFichier;

// "Le fichier <path> n'est pas un fichier AVI", cause "convertissez-le d'abord en AVI (type 1 ou 2)".
TFileRefusal RawDVRefusal(const TaviFichier& entry);
// "Le fichier <path> est tronqué", cause "Fichier tronqué : N images lisibles sur M annoncées ;
// convertissez-le d'abord en type 1 ou 2 pour le réparer".
TFileRefusal CutShortRefusal(const TaviFichier& entry);

// The command refuses raw DV files (on top of its own condition) and tells why.
void RefuseRawDV(tCustomCmd& command);
// The command refuses raw DV files and captures cut short (it patches the headers in place, or
// its output would silently lack what the capture lost).
void RefuseRawDVAndCutShort(tCustomCmd& command);

} // namespace kalvio
