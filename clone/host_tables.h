// The host tables the command uses, bound by each activation before it begins
// any edit. The module never frees them; they are null until an activation
// has set them.
#pragma once

#include "host/lwhost.h"

extern LWObjectFuncs *hostObjectFuncs;
extern LWMessageFuncs *hostMessageFuncs;
extern DynaMonitorFuncs *hostMonitorFuncs;

// Shows text in the host's error dialog under the title "Quorvane: Error".
void ShowError(const char *text);
// Shows the message and gives back the code, for a callback's failure.
inline EDError FailWith(const char *message, EDError code = EDERR_BADARGS) {
    ShowError(message);
    return code;
}
