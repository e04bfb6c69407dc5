// The real `quorvane` binary run as a user runs it: in a child process with
// its own standard streams, resource limits, terminal and signals.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tooltest {

// QUORVANE_TOOL in the environment names another build to try (a main
// build, to see these tests fail there); else the one built beside them.
std::string ToolPath();

struct Finished {
    bool exited = false;  // else killed by `signal`, or still running at the time limit
    int status = -1;      // the exit status
    int signal = 0;
    std::string out, err;          // standard output, and standard error (or the terminal's text)
    std::string Describe() const;  // for failure messages
};

class ToolProcess {
public:
    struct Setup {
        std::string input = "/dev/null";       // standard input
        rlim_t addressSpace = RLIM_INFINITY;   // bytes (ulimit -v)
        rlim_t fileSize = RLIM_INFINITY;       // bytes (ulimit -f)
        bool terminal = false;                 // standard error on a pseudo-terminal: the progress bar shows
        unsigned short columns = 0;            // the terminal's width (0: the system's 0, "unknown")
        std::string output;                    // standard output's file (empty: one kept in `streams`)
        bool appendOutput = false;             // standard output opened for appending, as >> does
        bool closedPipeOutput = false;         // standard output a pipe whose reader has gone (`| head`, ended)
        std::vector<int> ignored;              // signals the tool starts with ignored, as nohup does
        std::vector<std::string> environment;  // NAME=VALUE entries added to the tool's environment
        uid_t user = uid_t(-1);                // run as this user and group (root only)
        bool withoutOpenat2 = false;           // openat2(2) fails with ENOSYS, as before Linux 5.6 (a seccomp
                                               // filter; exit 126 where none can be set)
    };

    // Starts the tool in `folder` with `args`; its streams are kept in `streams`.
    ToolProcess(const std::filesystem::path &folder, const std::filesystem::path &streams,
                const std::vector<std::string> &args, const Setup &setup);
    ~ToolProcess();  // kills a child still running
    ToolProcess(const ToolProcess &) = delete;
    ToolProcess &operator=(const ToolProcess &) = delete;

    pid_t pid() const { return pid_; }
    bool Running();
    void Signal(int signal) const;
    // What the terminal has shown so far (setup.terminal).
    const std::string &TerminalText();
    // Waits for the end, at most `limit` (a guard against a hang, not a timing).
    Finished Wait(std::chrono::seconds limit = std::chrono::seconds(60));

private:
    void ReadTerminal();

    pid_t pid_ = -1;
    int terminal_ = -1;  // the pseudo-terminal's master side
    std::string terminalText_;
    std::filesystem::path out_, err_;
    bool reaped_ = false;
    int waitStatus_ = 0;
};

// Why `user` could not run the tool (ToolPath()) in `folder`: the first
// folder on the way to either that the user may not enter, or the tool
// itself if it may not run it; empty when nothing stands in the way. Asked
// of a child that takes the user's identity, so it needs root.
std::string WhyUserCannotRunTool(uid_t user, const std::filesystem::path &folder);

// Polls `condition` until it holds or `limit` passes.
bool WaitFor(const std::function<bool()> &condition, std::chrono::seconds limit = std::chrono::seconds(30));
// The scheduler's state of a process ('R', 'S', 'D', 'Z', ...), or 0.
char ProcessState(pid_t pid);
// Whether the process has a handler of its own for `signal`, or ignores it.
bool CatchesSignal(pid_t pid, int signal);
bool IgnoresSignal(pid_t pid, int signal);
// Whether the process's main thread waits in the system call `number` (SYS_...).
bool WaitsInSystemCall(pid_t pid, long number);

}  // namespace tooltest
