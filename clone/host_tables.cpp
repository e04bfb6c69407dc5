/*
 * Holds the host's function tables and shows error texts once the message table is set.
 */
#include "clone/host_tables.h"

LWObjectFuncs *hostObjectFuncs = nullptr;
LWMessageFuncs *hostMessageFuncs = nullptr;
DynaMonitorFuncs *hostMonitorFuncs = nullptr;

void ShowError(const char *text) {
    if (hostMessageFuncs) hostMessageFuncs->error("Quorvane: Error", text);
}
