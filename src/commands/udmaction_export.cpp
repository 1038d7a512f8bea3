#include "commands/udmaction.h"

namespace kalvio {

void TdmAction::SetUpExports() {}

} // namespace kalvio
