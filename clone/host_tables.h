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
