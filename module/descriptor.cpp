// The module's entry: the descriptor Modeler reads when it loads the module: one server,
// the command "Quorvane LE" of class "CommandSequence". All of it is constant
// data; loading runs nothing of the module's own.
#include <cstddef>
#include <cstdint>

#include "clone/activate.h"
#include "host/lwhost.h"

// The host reads these records by a fixed layout.
static_assert(sizeof(void *) == 8, "the module is 64-bit");
static_assert(sizeof(ModuleDescriptor) == 40);
static_assert(offsetof(ModuleDescriptor, sysSync) == 0);
static_assert(offsetof(ModuleDescriptor, sysVersion) == 4);
static_assert(offsetof(ModuleDescriptor, sysMachine) == 8);
static_assert(offsetof(ModuleDescriptor, reserved) == 12);
static_assert(offsetof(ModuleDescriptor, startup) == 16);
static_assert(offsetof(ModuleDescriptor, shutdown) == 24);
static_assert(offsetof(ModuleDescriptor, serverDefs) == 32);
static_assert(sizeof(ServerRecord) == 32);
static_assert(offsetof(ServerRecord, className) == 0);
static_assert(offsetof(ServerRecord, name) == 8);
static_assert(offsetof(ServerRecord, activate) == 16);
static_assert(offsetof(ServerRecord, tagInfo) == 24);
static_assert(sizeof(ServerTagInfo) == 16);

#if defined(_WIN32)
#define QUORVANE_EXPORT __declspec(dllexport)
#else
#define QUORVANE_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// Returns 4: any non-null value tells the host that start-up succeeded.
void *ModuleStartup() { return reinterpret_cast<void *>(uintptr_t(4)); }

void ModuleShutdown(void *) {}

const ServerTagInfo kNoTags[] = {{nullptr, 0}};

const ServerRecord kServers[] = {
    {"CommandSequence", "Quorvane LE", CloneActivate, kNoTags},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

extern "C" QUORVANE_EXPORT const ModuleDescriptor _mod_descrip = {
    MOD_SYSSYNC, MOD_SYSVER, MOD_MACHINE, 0, ModuleStartup, ModuleShutdown, kServers,
};
