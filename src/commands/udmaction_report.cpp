#include "commands/udmaction.h"

namespace kalvio {

void TdmAction::SetUpReport() {}

} // namespace kalvio
