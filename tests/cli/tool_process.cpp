#include "tests/cli/tool_process.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace tooltest {

namespace fs = std::filesystem;

namespace {

#if defined(__x86_64__)
constexpr __u32 kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr __u32 kArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr __u32 kArchitecture = 0;  // unknown here: RefuseOpenat2 fails
#endif

// Has this process and every program it runs get ENOSYS from openat2(2), as
// a kernel without the call answers; false when the filter cannot be set.
// Only system calls: safe between fork and exec.
bool RefuseOpenat2() {
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),  // another ABI's numbers (i386)
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const struct sock_fprog program = {sizeof filter / sizeof filter[0], filter};
    return kArchitecture != 0 && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

std::string ReadAll(const fs::path &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

std::string ToolPath() {
    const char *other = std::getenv("QUORVANE_TOOL");
    return other && *other ? other : QUORVANE_TOOL_PATH;
}

std::string Finished::Describe() const {
    std::string state = exited   ? "exit " + std::to_string(status)
                        : signal ? "killed by signal " + std::to_string(signal)
                                 : "still running";
    return state + "; stderr: " + err;
}

ToolProcess::ToolProcess(const fs::path &folder, const fs::path &streams, const std::vector<std::string> &args,
                         const Setup &setup)
    : out_(streams / "stdout"), err_(streams / "stderr") {
    // Everything the child needs is made before fork: between fork and exec
    // it calls only what is safe there.
    const std::string where = folder.string();
    std::vector<std::string> words = {ToolPath()};
    // The address-space limit is set by prlimit(1), which then becomes the
    // tool: set here, between fork and exec, it would bind this process's
    // memory checker too (valgrind), which then may have no room to exec.
    if (setup.addressSpace != RLIM_INFINITY)
        words.insert(words.begin(), {"/usr/bin/prlimit", "--as=" + std::to_string(setup.addressSpace), "--"});
    const std::string tool = words.front();
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int in = open(setup.input.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in >= 0) fcntl(in, F_SETFL, 0);  // a FIFO given as input is opened without waiting for its writer
    if (!setup.output.empty()) out_ = setup.output;
    int out = -1;
    if (setup.closedPipeOutput) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) == 0) close(ends[0]), out = ends[1];
        out_.clear();  // nothing to read back
    } else {
        out = open(out_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (setup.appendOutput ? O_APPEND : O_TRUNC), 0600);
    }
    std::vector<std::string> environment = setup.environment;  // first: they win over the same names after
    for (char **entry = environ; *entry; ++entry) environment.push_back(*entry);
    std::vector<char *> envp;
    for (std::string &entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    int err = -1;
    if (setup.terminal) {
        terminal_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        grantpt(terminal_);
        unlockpt(terminal_);
        err = open(ptsname(terminal_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        fcntl(terminal_, F_SETFL, O_NONBLOCK);
        if (setup.columns > 0) {
            const winsize size = {24, setup.columns, 0, 0};
            ioctl(terminal_, TIOCSWINSZ, &size);
        }
    } else {
        err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    pid_ = fork();
    if (pid_ == 0) {
        const struct rlimit size = {setup.fileSize, setup.fileSize};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(126);
        if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(where.c_str()) != 0) _exit(126);
        // As a shell starts it, whatever this process (or a test before, or a
        // tool such as valgrind running it) did with the signals the tool handles.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
        for (int signal : setup.ignored) std::signal(signal, SIG_IGN);  // kept across exec
        if (setup.user != uid_t(-1) &&
            (setgroups(0, nullptr) != 0 || setgid(gid_t(setup.user)) != 0 || setuid(setup.user) != 0))
            _exit(126);
        if (setup.withoutOpenat2 && !RefuseOpenat2()) _exit(126);
        execve(tool.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    for (int fd : {in, out, err})
        if (fd >= 0) close(fd);
}

ToolProcess::~ToolProcess() {
    if (Running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (terminal_ >= 0) close(terminal_);
}

bool ToolProcess::Running() {
    if (reaped_ || pid_ <= 0) return false;
    if (waitpid(pid_, &waitStatus_, WNOHANG) == 0) return true;
    reaped_ = true;
    return false;
}

void ToolProcess::Signal(int signal) const { kill(pid_, signal); }

void ToolProcess::ReadTerminal() {
    if (terminal_ < 0) return;
    char buffer[4096];
    for (ssize_t got; (got = read(terminal_, buffer, sizeof buffer)) > 0;) terminalText_.append(buffer, size_t(got));
}

const std::string &ToolProcess::TerminalText() {
    ReadTerminal();
    return terminalText_;
}

Finished ToolProcess::Wait(std::chrono::seconds limit) {
    WaitFor(
        [&] {
            ReadTerminal();
            return !Running();
        },
        limit);
    Finished finished;
    if (Running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        reaped_ = true;
    } else {
        finished.exited = WIFEXITED(waitStatus_);
        finished.status = finished.exited ? WEXITSTATUS(waitStatus_) : -1;
        finished.signal = WIFSIGNALED(waitStatus_) ? WTERMSIG(waitStatus_) : 0;
    }
    ReadTerminal();
    if (fs::is_regular_file(out_)) finished.out = ReadAll(out_);  // not /dev/full's endless zeros
    finished.err = terminal_ >= 0 ? terminalText_ : ReadAll(err_);
    return finished;
}

namespace {

// The first of `path`'s folders from the root down that this process may not
// enter, or `path` itself when it lacks `mode`; empty when it may do both.
std::string FirstBarrier(const fs::path &path, int mode) {
    fs::path reached;
    for (const fs::path &part : path.parent_path()) {
        reached /= part;
        if (access(reached.c_str(), X_OK) != 0) return reached.string() + ": " + std::strerror(errno);
    }
    if (access(path.c_str(), mode) != 0) return path.string() + ": " + std::strerror(errno);
    return "";
}

}  // namespace

std::string WhyUserCannotRunTool(uid_t user, const fs::path &folder) {
    const fs::path tool = fs::absolute(ToolPath()), where = fs::absolute(folder);
    int answer[2];
    if (pipe(answer) != 0) return std::string("pipe: ") + std::strerror(errno);
    const pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        std::string why;
        if (setgroups(0, nullptr) != 0 || setgid(gid_t(user)) != 0 || setuid(user) != 0)
            why = std::string("cannot take the user's identity: ") + std::strerror(errno);
        if (why.empty()) why = FirstBarrier(tool, X_OK);
        if (why.empty()) why = FirstBarrier(where, X_OK | W_OK);
        const ssize_t written = write(answer[1], why.data(), why.size());
        _exit(written == ssize_t(why.size()) ? 0 : 1);
    }
    close(answer[1]);
    std::string why;
    char buffer[512];
    for (ssize_t got; (got = read(answer[0], buffer, sizeof buffer)) > 0;) why.append(buffer, size_t(got));
    close(answer[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return why.empty() ? "the child that asks could not answer" : why;
    return why;
}

bool WaitFor(const std::function<bool()> &condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

char ProcessState(pid_t pid) {
    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');  // the name in parentheses may hold anything
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

namespace {

bool SignalMask(pid_t pid, const std::string &field, int signal) {
    std::istringstream status(ReadAll("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return (std::stoull(line.substr(field.size()), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

}  // namespace

bool CatchesSignal(pid_t pid, int signal) { return SignalMask(pid, "SigCgt:", signal); }
bool IgnoresSignal(pid_t pid, int signal) { return SignalMask(pid, "SigIgn:", signal); }

bool WaitsInSystemCall(pid_t pid, long number) {
    const std::string call = ReadAll("/proc/" + std::to_string(pid) + "/syscall");
    return ProcessState(pid) == 'S' && call.rfind(std::to_string(number) + " ", 0) == 0;
}

}  // namespace tooltest
