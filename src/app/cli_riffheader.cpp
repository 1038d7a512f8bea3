#include "cli.h"

namespace kalvio::cli {

int runRiffHeader(const QStringList&) { return usage(QStringLiteral("commande non disponible")); }

} // namespace kalvio::cli
