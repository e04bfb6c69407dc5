/*
 * Runs the tool as a traced child process and lets a caller's plan decide, at each system call
 * that links, renames or unlinks a file, whether it proceeds, fails with a chosen error, or the
 * process is killed before or after it. RunTraced steps the child from one system-call stop to the
 * next, asks the plan at an entry and carries the decision over to the matching exit. CanTraceTool
 * tries beforehand whether tracing works here. Failing a call edits x86-64 registers, so on other
 * processors nothing is run.
 */
#include "tests/cli/traced_tool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

namespace tooltest {

namespace fs = std::filesystem;

namespace {

// Creating or opening a file is not in this list, so such calls are neither counted nor shown to
// the plan.
bool ChangesAName(long call) {
    switch (call) {
    case SYS_link:
    case SYS_linkat:
    case SYS_rename:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_unlink:
    case SYS_unlinkat: return true;
    default: return false;
    }
}

std::string ReadAll(const fs::path &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Kills the stopped tracee and waits for its end; returns its status.
int KillTracee(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    // A stop may be reported before the end, so waiting goes on until the status says exited or
    // signalled.
    while (waitpid(pid, &status, 0) == pid && !WIFEXITED(status) && !WIFSIGNALED(status)) {}
    return status;
}

#if defined(__x86_64__)
// The call at its entry stop is skipped; at its exit it returns -`error`.
void SkipCall(pid_t pid) {
    user_regs_struct registers;
    ptrace(PTRACE_GETREGS, pid, nullptr, &registers);
    // No call has the number -1, so the kernel runs nothing, yet the exit stop still comes and
    // ReturnError can set the result there.
    registers.orig_rax = static_cast<unsigned long long>(-1);
    ptrace(PTRACE_SETREGS, pid, nullptr, &registers);
}

void ReturnError(pid_t pid, int error) {
    user_regs_struct registers;
    ptrace(PTRACE_GETREGS, pid, nullptr, &registers);
    // The kernel reports failure as a negative errno in rax: error 13 is stored as -13, which libc
    // turns into -1 with errno 13.
    registers.rax = static_cast<unsigned long long>(-static_cast<long long>(error));
    ptrace(PTRACE_SETREGS, pid, nullptr, &registers);
}
#endif

}  // namespace

bool CanTraceTool() {
#if defined(__x86_64__)
    const pid_t child = fork();
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(1);
        raise(SIGSTOP);
        _exit(0);
    }
    if (child < 0) return false;
    int status = 0;
    // Without WUNTRACED, waitpid reports a stop only for a traced child, so a stop here proves
    // that PTRACE_TRACEME worked.
    const bool stopped = waitpid(child, &status, 0) == child && WIFSTOPPED(status);
    KillTracee(child);
    return stopped;
#else
    return false;
#endif
}

TracedRun RunTraced(const fs::path &folder, const fs::path &streams, const std::vector<std::string> &args,
                    const std::function<AtNameChange(const NameChange &)> &plan) {
    TracedRun run;
#if defined(__x86_64__)
    // Everything the child needs is made before fork.
    std::vector<std::string> words = {ToolPath()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // These pointers lead into the strings of words, which must not change from here until the
    // fork.
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // LeakSanitizer cannot run under ptrace: a sanitized tool must not try at its exit.
    std::vector<std::string> variables;
    const char *sanitizer = std::getenv("ASAN_OPTIONS");
    // The last setting wins, so the addition follows inherited ones: "verbosity=1" becomes
    // "verbosity=1:detect_leaks=0".
    variables.push_back(std::string("ASAN_OPTIONS=") + (sanitizer ? std::string(sanitizer) + ":" : "") +
                        "detect_leaks=0");
    for (char **variable = environ; *variable; ++variable)
        if (std::string_view(*variable).rfind("ASAN_OPTIONS=", 0) != 0) variables.emplace_back(*variable);
    std::vector<char *> envp;
    for (std::string &variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const std::string where = folder.string();
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = open((streams / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open((streams / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = fork();
    if (pid == 0) {
        // The copies made by dup2 lack the close-on-exec flag, so only descriptors 0 to 2 of these
        // outlive execve.
        if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(where.c_str()) != 0) _exit(126);
        signal(SIGPIPE, SIG_DFL);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
        raise(SIGSTOP);  // the parent sets its options here
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    for (const int fd : {in, out, err})
        if (fd >= 0) close(fd);
    if (pid < 0) return run;
    int status = 0;
    waitpid(pid, &status, 0);
    // System-call stops now carry bit 0x80, which tells them from a real SIGTRAP, and the child
    // dies if the tracer does.
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    std::map<long, int> calls;
    AtNameChange current;  // for the call under way
    int deliver = 0;
    for (;;) {
        ptrace(PTRACE_SYSCALL, pid, nullptr, deliver);
        deliver = 0;
        if (waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status)) break;
        const int stop = WSTOPSIG(status);
        if (stop == SIGTRAP && (status >> 16) != 0) continue;  // the exec
        if (stop != (SIGTRAP | 0x80)) {
            // A signal meant for the tool is handed on at the next resume; otherwise tracing would
            // swallow it.
            deliver = stop;
            continue;
        }
        __ptrace_syscall_info info = {};
        ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info);
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY && ChangesAName(long(info.entry.nr))) {
            const long call = long(info.entry.nr);
            // Calls of one kind are numbered from 0: rename, unlink, rename get 0, 0, 1.
            current = plan({call, run.nameChanges++, calls[call]++});
            if (current.action == AtNameChange::KillBefore) {
                status = KillTracee(pid), run.killed = true;
                break;
            }
            if (current.action == AtNameChange::Fail) SkipCall(pid);
        } else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
            // The call has already taken effect, but the tool never gets to act on its result.
            if (current.action == AtNameChange::KillAfter) {
                status = KillTracee(pid), run.killed = true;
                break;
            }
            if (current.action == AtNameChange::Fail) ReturnError(pid, current.error);
            // Cleared so that the exit of a later call, for which no plan was asked, does not meet
            // this decision again.
            current = {};
        }
    }
    run.finished.exited = WIFEXITED(status);
    run.finished.status = run.finished.exited ? WEXITSTATUS(status) : -1;
    run.finished.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.finished.out = ReadAll(streams / "stdout");
    run.finished.err = ReadAll(streams / "stderr");
#else
    (void)folder, (void)streams, (void)args, (void)plan;
#endif
    return run;
}

}  // namespace tooltest
