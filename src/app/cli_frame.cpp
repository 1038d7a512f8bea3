#include "cli.h"

namespace kalvio::cli {

int runFrame(const QStringList&) { return usage(QStringLiteral("commande non disponible")); }

} // namespace kalvio::cli
