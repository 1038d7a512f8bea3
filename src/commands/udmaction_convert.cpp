/*
 * SetUpConversions has an empty body, so calling it changes nothing.
 */
#include "commands/udmaction.h"

namespace kalvio {

void TdmAction::SetUpConversions() {}

} // namespace kalvio
