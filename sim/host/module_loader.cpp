/*
 * Opens a module file with the platform's loader, then checks and starts the module it describes.
 * ModuleLibrary owns the loaded file and hands out its descriptor; ModuleSession borrows that
 * descriptor, so a session must be destroyed before its library. Both factories return null with a
 * message in error when a step fails.
 */
#include "sim/host/module_loader.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace sim {

std::unique_ptr<ModuleLibrary> ModuleLibrary::Open(const std::string &path, std::string &error) {
    auto library = std::unique_ptr<ModuleLibrary>(new ModuleLibrary);
#if defined(_WIN32)
    HMODULE handle = LoadLibraryA(path.c_str());
    if (!handle) {
        error = path + ": cannot be loaded (Windows error " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    // The handle is stored before the symbol is checked, so the early return for a missing
    // _mod_descrip unloads the file through the destructor.
    library->handle_ = handle;
    library->descriptor_ = reinterpret_cast<const ModuleDescriptor *>(GetProcAddress(handle, "_mod_descrip"));
#else
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = path + ": cannot be loaded (" + dlerror() + ")";
        return nullptr;
    }
    library->handle_ = handle;
    library->descriptor_ = static_cast<const ModuleDescriptor *>(dlsym(handle, "_mod_descrip"));
#endif
    if (!library->descriptor_) {
        error = path + ": exports no _mod_descrip";
        return nullptr;
    }
    return library;
}

ModuleLibrary::~ModuleLibrary() {
    if (!handle_) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
}

std::unique_ptr<ModuleSession> ModuleSession::Start(const ModuleDescriptor *descriptor, std::string &error,
                                                    const char *className, const char *name) {
    // Each comma expression sets the message and yields the null result. Both startup and
    // serverDefs are tested before the code below uses them.
    if (!descriptor) return error = "no descriptor", nullptr;
    if (descriptor->sysSync != MOD_SYSSYNC) return error = "bad sync word", nullptr;
    if (descriptor->sysVersion != MOD_SYSVER) return error = "unsupported module version", nullptr;
    if (descriptor->sysMachine != MOD_MACHINE) return error = "module built for another machine", nullptr;
    if (!descriptor->startup || !descriptor->serverDefs) return error = "incomplete descriptor", nullptr;

    const ServerRecord *found = nullptr;
    // A record with a null className ends the list. When two records match, the first one is kept.
    for (const ServerRecord *server = descriptor->serverDefs; server->className; ++server)
        if (std::strcmp(server->className, className) == 0 && server->name && std::strcmp(server->name, name) == 0)
            found = found ? found : server;
    if (!found || !found->activate) return error = std::string("no server ") + className + " \"" + name + "\"", nullptr;

    // Startup comes after every check that can fail on the descriptor, so a refused module is
    // never started. A null result counts as a failed start, and shutdown is not called for it.
    void *serverData = descriptor->startup();
    if (!serverData) return error = "module startup failed", nullptr;
    auto session = std::unique_ptr<ModuleSession>(new ModuleSession);
    session->descriptor_ = descriptor;
    session->server_ = found;
    session->serverData_ = serverData;
    return session;
}

// Shutdown is optional in the descriptor, unlike startup. Its code lives in the module, which must
// still be loaded here.
ModuleSession::~ModuleSession() {
    if (descriptor_ && descriptor_->shutdown) descriptor_->shutdown(serverData_);
}

}  // namespace sim
