// The host side of loading a module: reads its descriptor as Modeler does,
// starts it, finds the "Quorvane LE" command server and activates it against
// a simulated host; shuts the module down when done. Portable: the native
// tests and the Windows host program share it.
#pragma once

#include <memory>
#include <string>

#include "host/lwhost.h"
#include "sim/host/host.h"

namespace sim {

// A loaded library's exported descriptor. Opens with the platform's loader
// (dlopen or LoadLibrary); empty with `error` set when that fails.
class ModuleLibrary {
public:
    static std::unique_ptr<ModuleLibrary> Open(const std::string &path, std::string &error);
    ~ModuleLibrary();
    const ModuleDescriptor *descriptor() const { return descriptor_; }

private:
    void *handle_ = nullptr;
    const ModuleDescriptor *descriptor_ = nullptr;
};

// A started module and the server found in it.
class ModuleSession {
public:
    // Checks the sync word, version and machine word, calls startup and finds
    // the server of class `className` named `name`. Null with `error` set.
    static std::unique_ptr<ModuleSession> Start(const ModuleDescriptor *descriptor, std::string &error,
                                                const char *className = "CommandSequence",
                                                const char *name = "Quorvane LE");
    ~ModuleSession();  // calls shutdown with what startup returned

    int Activate(Host &host) { return host.Activate(server_->activate, LWMODCOMMAND_VERSION, serverData_); }
    const ServerRecord *server() const { return server_; }
    void *serverData() const { return serverData_; }

private:
    const ModuleDescriptor *descriptor_ = nullptr;
    const ServerRecord *server_ = nullptr;
    void *serverData_ = nullptr;
};

}  // namespace sim
