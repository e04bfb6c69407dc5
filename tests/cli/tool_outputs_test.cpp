// How the tool puts its outputs in place, tried as a hostile user or a
// careless script would: a name that changes while the run goes on, a
// failure after the first output is in place, names that stand for open
// descriptors, files with ACLs and extended attributes or of another user,
// two runs onto one file, the leftovers of a killed run, a full temporary
// folder, signals ignored from the start. Each case runs the real binary.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "tests/cli/tool_fixture.h"

namespace fs = std::filesystem;
using tooltest::Finished;
using tooltest::ToolProcess;

namespace {

// Two triangles with different materials that share the edge between vertices 1 and 3. Vertex 1
// has UV 1 in the first and UV 4 in the second, so the UVs are split there, while vertex 3 has UV
// 3 in both.
const char kBackground[] =
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 -1\n"
    "vt 0 0\nvt 1 0\nvt 0 1\nvt 0.5 0.5\nvt 0.25 0.75\n"
    "usemtl Rock\nf 1/1 2/2 3/3\nusemtl Moss\nf 1/4 3/3 4/5\n";
// What an output holds before a run. Finding exactly this afterwards shows that the run left the
// file alone, and finding anything else shows that it was written.
constexpr char kPrecious[] = "precious\n";
// The two must differ: the tool runs as the first onto a file of the second, and the ACL on a file
// names the first while the folder's default ACL names the second. chown and ACL entries take bare
// numbers, so neither needs an account.
constexpr uid_t kOtherUser = 4321, kOwner = 5678;

struct ToolOutputsTest : tooltest::ToolFolders {
    // Gives the names of one level only, dot files included, so a temporary left behind shows up
    // when a test compares the whole set. A subfolder counts as one name and its contents are not
    // seen.
    std::set<std::string> Entries(const fs::path &folder) const {
        std::set<std::string> names;
        for (const auto &entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        return names;
    }
    std::set<std::string> Entries() const { return Entries(work); }
    void WriteScene() const {
        Write("fg.obj", tooltest::kTwoSurfaces);
        Write("bg.obj", kBackground);
    }
    // Puts `more` after the fixed arguments, so the output option must come from the caller.
    // --quiet is built in: a test that looks for the tool's notes has to spell out its arguments
    // itself.
    std::vector<std::string> Apply(const std::string &fg, std::vector<std::string> more) const {
        std::vector<std::string> args = {"apply", "--fg", fg, "--bg", "bg.obj", "--quiet"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // Tells a replaced file from a rewritten one: a rename onto the name brings another inode, a
    // write in place keeps it. The struct starts zeroed, so a name that cannot be looked up gives
    // 0 and not a stray value.
    ino_t Inode(const std::string &name) const {
        struct stat file = {};
        stat(Path(name).c_str(), &file);
        return file.st_ino;
    }
    // What a run onto `name` gives, run once onto a fresh name.
    std::string Expected(const std::vector<std::string> &more) {
        // `more` has to send the output to expected.obj, since that is the file read back. A
        // second call may reuse the name, because the first result has already been returned as a
        // string.
        const Finished run = Run(Apply("fg.obj", more));
        EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
        return Read("expected.obj");
    }
};

// A run paused after planning its outputs: its foreground is a FIFO it
// waits on, fed by Resume().
struct PausedRun {
    // The order of use is fixed: pipe.obj must be a FIFO before this is constructed, because the
    // constructor starts the tool; then WaitPaused(), then whatever the test changes behind the
    // tool's back, then Resume(), which also collects the result.
    ToolOutputsTest &test;
    ToolProcess tool;
    PausedRun(ToolOutputsTest &t, const std::vector<std::string> &more, const ToolProcess::Setup &setup = {})
        : test(t), tool(t.work, t.streams, t.Apply("pipe.obj", more), setup) {}
    bool WaitPaused() {
        // Opening a FIFO for reading blocks until a writer opens it, so a paused tool sits in
        // openat. That alone could also be a library being opened at start-up; a caught SIGTERM
        // shows that the tool has already set up its signal handlers. An exit of the tool ends the
        // wait as well.
        return tooltest::WaitFor([&] {
            return !tool.Running() || (tooltest::CatchesSignal(tool.pid(), SIGTERM) &&
                                       tooltest::WaitsInSystemCall(tool.pid(), SYS_openat));
        });
    }
    Finished Resume() {
        // This open pairs with the tool's blocked one and lets it go on. The mesh is 110 bytes,
        // well within what a pipe takes in one write, and the close gives the tool its end of
        // file; without it the tool would wait for more input.
        const int fifo = open(test.Path("pipe.obj").c_str(), O_WRONLY);
        EXPECT_GE(fifo, 0);
        const std::string text = tooltest::kTwoSurfaces;
        EXPECT_EQ(write(fifo, text.data(), text.size()), ssize_t(text.size()));
        close(fifo);
        return tool.Wait();
    }
};

// Changes one bit and keeps the file's other flags, hence the read before the write. The file is
// opened for reading only, because an immutable file cannot be opened for writing and the flag
// could then not be cleared again. True means that both ioctl calls succeeded.
bool SetImmutable(const std::string &path, bool on) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

// ---- all or nothing ----------------------------------------------------------

TEST_F(ToolOutputsTest, AnOutputThatChangesWhileTheRunGoesOnLeavesEveryFileAsItWas) {
    WriteScene();
    ASSERT_EQ(mkfifo(Path("pipe.obj").c_str(), 0600), 0);
    Write("out.obj", kPrecious);
    Write("out.png", kPrecious);
    PausedRun paused(*this, {"-o", "out.obj", "--png", "out.png"});
    ASSERT_TRUE(paused.WaitPaused());
    // The new picture is written under another name and renamed over out.png. Writing to out.png
    // directly could keep its inode, and the case needs the name to hold a different file from the
    // one the tool planned for.
    Write("other.png", "another program's picture\n");
    fs::rename(work / "other.png", work / "out.png");
    const Finished run = paused.Resume();
    EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
    EXPECT_NE(run.err.find("quorvane: out.png: changed while the run went on (its name no longer holds the file it "
                           "held); no file was changed\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Read("out.obj"), kPrecious);
    EXPECT_EQ(Read("out.png"), "another program's picture\n");
    // pipe.obj is the test's own FIFO and other.png went with the rename, so any further name here
    // would be a temporary of the stopped run.
    EXPECT_EQ(Entries(), (std::set<std::string>{"fg.obj", "bg.obj", "pipe.obj", "out.obj", "out.png"}));
}

TEST_F(ToolOutputsTest, AFailureAfterTheFirstOutputIsInPlacePutsItBack) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: the picture is made immutable (chattr +i) while the run waits";
    WriteScene();
    ASSERT_EQ(mkfifo(Path("pipe.obj").c_str(), 0600), 0);
    Write("out.obj", kPrecious);
    Write("out.png", kPrecious);
    PausedRun paused(*this, {"-o", "out.obj", "--png", "out.png"});
    ASSERT_TRUE(paused.WaitPaused());
    // The flag is set only now, after the tool has planned its outputs, so that the failure comes
    // when the picture is put in place. By then the mesh is already under its name, which is what
    // makes the tool put it back.
    if (!SetImmutable(Path("out.png"), true)) GTEST_SKIP() << "this file system has no immutable flag";
    const Finished run = paused.Resume();
    // An immutable file cannot be unlinked, so a flag left on would keep the work folder from
    // being deleted. It is cleared before the checks for that reason.
    SetImmutable(Path("out.png"), false);
    EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
    EXPECT_NE(run.err.find("quorvane: out.png: cannot be put in place: Operation not permitted; out.obj was put back "
                           "as it was; no file was changed\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Read("out.obj"), kPrecious);
    EXPECT_EQ(Read("out.png"), kPrecious);
    EXPECT_EQ(Entries(), (std::set<std::string>{"fg.obj", "bg.obj", "pipe.obj", "out.obj", "out.png"}));
}

TEST_F(ToolOutputsTest, AFileBindMountedOverTheOutputIsWrittenInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: a file is bind-mounted over the picture's name";
    WriteScene();
    Write("out.obj", kPrecious);
    Write("out.png", kPrecious);
    Write("source.png", kPrecious);
    // A name that is a mount point cannot be renamed over (EBUSY), so the picture can only arrive
    // by writing into the mounted file, while out.obj beside it is an ordinary output.
    if (mount(Path("source.png").c_str(), Path("out.png").c_str(), "none", MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts are not allowed here: " << std::strerror(errno);
    const Finished run = Run(Apply("fg.obj", {"-o", "out.obj", "--png", "out.png"}));
    // Read while the mount is still there: after umount the name shows the old out.png underneath
    // again. source.png is the mounted file under its own name, so it must hold the same bytes.
    const std::string picture = Read("out.png");
    umount(Path("out.png").c_str());
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    // A PNG file starts with the byte 0x89 followed by the letters PNG, so the comparison skips
    // one byte.
    EXPECT_EQ(picture.compare(1, 3, "PNG"), 0) << "the mounted file got the picture";
    EXPECT_EQ(Read("source.png"), picture);
    EXPECT_NE(Read("out.obj"), kPrecious);
}

// ---- names that stand for an open descriptor --------------------------------

TEST_F(ToolOutputsTest, ANameForAnOpenDescriptorIsWrittenThroughIt) {
    WriteScene();
    const std::string expected = Expected({"-o", "expected.obj"});
    for (const char *name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        SCOPED_TRACE(name);
        // Written anew in each round, because the run before has appended a mesh to it.
        Write("log.obj", kPrecious);
        const ino_t inode = Inode("log.obj");
        ToolProcess::Setup setup;
        setup.output = Path("log.obj");
        // With the descriptor open for appending, the mesh has to land after the old line. A tool
        // that opened the name afresh and truncated it, or that renamed a file onto it, would lose
        // that line or change the inode.
        setup.appendOutput = true;
        const Finished run = Run(Apply("fg.obj", {"-o", name, "--format", "obj"}), setup);
        EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
        EXPECT_EQ(Read("log.obj"), kPrecious + expected) << "appended, as -o - appends";
        EXPECT_EQ(Inode("log.obj"), inode) << "the file was replaced";
    }
    // Standard error too; and the demo puts no picture beside such a name.
    const Finished toError = Run(Apply("fg.obj", {"-o", "/dev/stderr"}));
    EXPECT_TRUE(toError.exited && toError.status == 0) << toError.Describe();
    EXPECT_EQ(toError.err, expected);
    const Finished demo = Run({"demo", "-o", "/dev/stdout", "--quiet"});
    EXPECT_TRUE(demo.exited && demo.status == 0) << demo.Describe();
    EXPECT_NE(demo.out.find("\nf "), std::string::npos);
    EXPECT_FALSE(fs::exists("/dev/stdout.png"));
    // Nothing is expected to be open as descriptor 9 in the tool, so the name leads nowhere and
    // the run has to fail with EBADF.
    const Finished closed = Run(Apply("fg.obj", {"-o", "/dev/fd/9"}));
    EXPECT_TRUE(closed.exited && closed.status == 2) << closed.Describe();
    EXPECT_NE(closed.err.find("quorvane: /dev/fd/9: cannot be written: Bad file descriptor\n"), std::string::npos)
        << closed.err;
}

// ---- what a replaced file keeps ----------------------------------------------

// An access ACL as the kernel stores it (system.posix_acl_access): version
// 2, then (tag, permissions, id) entries, little-endian.
std::string AccessAcl(uid_t user) {
    std::string bytes;
    // Appends the low `size` bytes of a value, lowest first: put(2, 4) gives 02 00 00 00, and
    // put(6, 2) gives 06 00.
    auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes += char((value >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    const uint32_t none = uint32_t(-1);
    // The entries are owner rw, the named user rw, group r, mask rw and others nothing. The kernel
    // wants them in this order of tags and requires a mask once a user is named; entries that name
    // nobody carry the id -1. The whole value is 4 + 5 * 8 = 44 bytes.
    for (auto [tag, permissions, id] :
         {std::tuple{0x01u, 6u, none}, std::tuple{0x02u, 6u, uint32_t(user)}, std::tuple{0x04u, 4u, none},
          std::tuple{0x10u, 6u, none}, std::tuple{0x20u, 0u, none}})
        put(tag, 2), put(permissions, 2), put(id, 4);
    return bytes;
}

std::string Attribute(const std::string &path, const char *name) {
    char value[1024];
    // A missing attribute, an unreadable one and one longer than the buffer all give an empty
    // string. A test that compares two values must therefore first make sure that the expected one
    // is not empty. The l form looks at a link itself and not at its target.
    const ssize_t size = lgetxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? std::string() : std::string(value, size_t(size));
}

TEST_F(ToolOutputsTest, AReplacedFileKeepsItsAclAndExtendedAttributes) {
    WriteScene();
    Write("out.obj", kPrecious);
    const std::string acl = AccessAcl(kOtherUser);
    if (setxattr(Path("out.obj").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        setxattr(Path("out.obj").c_str(), "user.origin", "survey", 6, 0) != 0)
        GTEST_SKIP() << "this file system takes no ACL or user attribute: " << std::strerror(errno);
    // A default ACL on the folder would give a new file an ACL the old one had not.
    Write("plain.obj", kPrecious);
    chmod(Path("plain.obj").c_str(), 0640);
    const std::string inherited = AccessAcl(kOwner);
    // Set only after both files exist, so neither has inherited from it. From here on, a file
    // newly created in the folder starts with this ACL, and so would the tool's temporary unless
    // the tool removes it.
    ASSERT_EQ(setxattr(work.c_str(), "system.posix_acl_default", inherited.data(), inherited.size(), 0), 0);
    // The ACL is read back and not taken from `acl`, so that the comparison is with what the file
    // system really holds. The check for an empty value keeps the later comparison from passing on
    // two missing attributes.
    const std::string keptAcl = Attribute(Path("out.obj"), "system.posix_acl_access");
    ASSERT_FALSE(keptAcl.empty());
    for (const char *output : {"out.obj", "plain.obj"}) {
        SCOPED_TRACE(output);
        const ino_t before = Inode(output);
        const Finished run = Run(Apply("fg.obj", {"-o", output}));
        EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
        // The new file is made while the old one still exists, so the two cannot share an inode
        // number.
        EXPECT_NE(Inode(output), before) << "replaced, not rewritten";
        EXPECT_NE(Read(output), kPrecious);
    }
    EXPECT_EQ(Attribute(Path("out.obj"), "system.posix_acl_access"), keptAcl);
    EXPECT_EQ(Attribute(Path("out.obj"), "user.origin"), "survey");
    EXPECT_EQ(Attribute(Path("plain.obj"), "system.posix_acl_access"), "") << "no ACL came from the folder";
    struct stat plain;
    ASSERT_EQ(stat(Path("plain.obj").c_str(), &plain), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits. On a file
    // with an ACL the group bits show the ACL's mask, so an ACL taken from the folder could show
    // here as well.
    EXPECT_EQ(plain.st_mode & 07777, 0640u);
}

TEST_F(ToolOutputsTest, AnotherUsersFileIsRewrittenInPlaceAndKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: the tool runs as another user onto a file it does not own";
    WriteScene();
    // In the open folder the user could rename a file of its own over this one, but could not give
    // it back to its owner, so the owner would change. In the sticky folder the kernel refuses the
    // rename outright. Writing in place is right for both.
    for (mode_t folderMode : {mode_t(0777), mode_t(01777)}) {  // an open folder, and a sticky one like /tmp
        SCOPED_TRACE(folderMode == 0777 ? "open folder" : "sticky folder");
        ASSERT_EQ(chmod(work.c_str(), folderMode), 0);
        // Asked after the chmod, since whether the user can get into the work folder depends on
        // the mode just set.
        if (const std::string why = tooltest::WhyUserCannotRunTool(kOtherUser, work); !why.empty())
            GTEST_SKIP() << "user " << kOtherUser << " cannot reach the build or the work folder (" << why
                         << "): the checkout or the temporary folder lies under a folder others cannot enter";
        Write("out.obj", kPrecious);
        ASSERT_EQ(chown(Path("out.obj").c_str(), kOwner, kOwner), 0);
        // Writable for everyone, so the user who does not own the file can still open it for
        // writing.
        ASSERT_EQ(chmod(Path("out.obj").c_str(), 0666), 0);
        const ino_t before = Inode("out.obj");
        ToolProcess::Setup setup;
        setup.user = kOtherUser;
        const Finished run = Run(Apply("fg.obj", {"-o", "out.obj"}), setup);
        EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
        struct stat file;
        ASSERT_EQ(stat(Path("out.obj").c_str(), &file), 0);
        EXPECT_EQ(file.st_uid, kOwner);
        EXPECT_EQ(file.st_ino, before);
        EXPECT_EQ(file.st_mode & 07777, 0666u);
        EXPECT_NE(Read("out.obj").find("\nf "), std::string::npos);
        EXPECT_EQ(Entries(), (std::set<std::string>{"fg.obj", "bg.obj", "out.obj"}));
    }
}

// ---- rewriting in place ----------------------------------------------------------

TEST_F(ToolOutputsTest, ARewriteInPlaceTakesALockAndChecksTheFileIsThePlannedOne) {
    WriteScene();
    Write("out.obj", kPrecious);
    // A second name makes the tool rewrite in place, since a rename would leave link.obj with the
    // old contents. The lock matters only for that way of writing.
    fs::create_hard_link(work / "out.obj", work / "link.obj");
    const int held = open(Path("out.obj").c_str(), O_RDONLY);
    // flock works on a descriptor opened for reading. The lock belongs to this process for as long
    // as `held` is open, so the run has to finish before the close.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const Finished locked = Run(Apply("fg.obj", {"-o", "out.obj"}));
    close(held);
    EXPECT_TRUE(locked.exited && locked.status == 2) << locked.Describe();
    EXPECT_NE(locked.err.find("quorvane: out.obj: cannot be written: another program holds a lock on it"),
              std::string::npos)
        << locked.err;
    EXPECT_EQ(Read("out.obj"), kPrecious);

    // The name given another file while the run waits: neither file changes.
    ASSERT_EQ(mkfifo(Path("pipe.obj").c_str(), 0600), 0);
    // out.obj and link.obj are still one file here, so this run also plans a rewrite in place. The
    // rename then takes the name away from that file, which lives on as link.obj, and both have to
    // keep their contents.
    PausedRun paused(*this, {"-o", "out.obj"});
    ASSERT_TRUE(paused.WaitPaused());
    Write("new.obj", "another program's file\n");
    fs::rename(work / "new.obj", work / "out.obj");
    const Finished changed = paused.Resume();
    EXPECT_TRUE(changed.exited && changed.status == 2) << changed.Describe();
    EXPECT_NE(changed.err.find("quorvane: out.obj: changed while the run went on"), std::string::npos) << changed.err;
    EXPECT_EQ(Read("out.obj"), "another program's file\n");
    EXPECT_EQ(Read("link.obj"), kPrecious);
}

TEST_F(ToolOutputsTest, TwoRunsOntoOneHardLinkedFileLeaveOneRunsWholeResult) {
    WriteScene();
    Write("fg.obj", tooltest::QuadGrid(30, 1.0));
    const std::string all = Expected({"-o", "expected.obj"});
    // The second run takes a single polygon of the 900 in the grid, so the two results differ and
    // the file shows whose it holds.
    const std::string one = Expected({"-o", "expected.obj", "--select", "poly:0"});
    ASSERT_NE(all, one);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The filler is long, so that bytes left over from it would show as a result that is
        // neither run's.
        Write("out.obj", std::string(200000, '#'));
        // Creating a hard link fails when the name exists, so the link of the round before goes
        // first. In the first round there is none, and the remove does nothing.
        fs::remove(work / "link.obj");
        fs::create_hard_link(work / "out.obj", work / "link.obj");
        ToolProcess first(work, streams, Apply("fg.obj", {"-o", "out.obj"}), {});
        // Both processes are alive at once, so the second needs a stream folder of its own or
        // their captured outputs would mix.
        const fs::path otherStreams = MakeFolder("streams");
        ToolProcess second(work, otherStreams, Apply("fg.obj", {"-o", "link.obj", "--select", "poly:0"}), {});
        const Finished a = first.Wait(), b = second.Wait();
        fs::remove_all(otherStreams);
        // Both may succeed, one after the other, or one may find the other's lock and give up with
        // status 2. Any other ending fails the test.
        for (const Finished *run : {&a, &b})
            EXPECT_TRUE(run->exited &&
                        (run->status == 0 || (run->status == 2 && run->err.find("holds a lock") != std::string::npos)))
                << run->Describe();
        const std::string result = Read("out.obj");
        EXPECT_TRUE(result == all || result == one) << "a file of " << result.size() << " bytes, neither run's";
        EXPECT_EQ(Read("link.obj"), result);
    }
}

// ---- leftovers, the temporary folder --------------------------------------------

// Every temporary in the output's folder that no live run holds goes,
// whichever file it was made for: a killed run may have been writing any.
TEST_F(ToolOutputsTest, ALaterRunRemovesTheTemporariesOfAKilledRunAndSaysSo) {
    WriteScene();
    // The temporaries to be removed have a leading dot and six characters after the last dash. The
    // name with seven stays, as do the kept old contents without the dot, the file in the
    // subfolder and the one under a lock.
    Write(".out.obj.quorvane-aB3xYz", "half a mesh");
    Write(".out.obj.quorvane-live01", "a live run's mesh");
    Write(".out.obj.quorvane-toolong", "not ours");
    Write(".other.obj.quorvane-aB3xYz", "another output's");
    Write("other.obj.quorvane-kept-old", "what a failed put-back kept");
    Write("sub/.out.obj.quorvane-aB3xYz", "another folder's");
    const int live = open(Path(".out.obj.quorvane-live01").c_str(), O_RDONLY);
    // The lock stands in for a run that is still going: it is what keeps live01 from being
    // removed, so it is held until the tool has ended.
    ASSERT_EQ(flock(live, LOCK_EX), 0);
    const Finished run = Run({"apply", "--fg", "fg.obj", "--bg", "bg.obj", "-o", "out.obj"});
    close(live);
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    for (const char *note : {"quorvane: removed .out.obj.quorvane-aB3xYz, a temporary of out.obj left by a run that "
                             "was killed\n",
                             "quorvane: removed .other.obj.quorvane-aB3xYz, a temporary of other.obj left by a run "
                             "that was killed\n"})
        EXPECT_NE(run.err.find(note), std::string::npos) << run.err;
    EXPECT_EQ(Entries(), (std::set<std::string>{"fg.obj", "bg.obj", "out.obj", ".out.obj.quorvane-live01",
                                                ".out.obj.quorvane-toolong", "other.obj.quorvane-kept-old", "sub"}));
    EXPECT_TRUE(fs::exists(work / "sub/.out.obj.quorvane-aB3xYz"));
}

TEST_F(ToolOutputsTest, AFullTemporaryFolderIsNamedAsTheOneThatIsFull) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: a small tmpfs is mounted as the temporary folder";
    WriteScene();
    Write("fg.obj", tooltest::QuadGrid(20, 1.0));
    const fs::path small = MakeFolder("small");
    // The grid has 441 vertices and 400 quads, some 20 KB as text, while the file system holds 16
    // KiB, so the contents run out of room on the way.
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    ToolProcess::Setup setup;
    setup.environment = {"TMPDIR=" + small.string()};
    const Finished run = Run(Apply("fg.obj", {"-o", "-"}), setup);
    // The mount has to go before its folder can be removed. The path stays valid as text for the
    // message checked below.
    umount(small.c_str());
    fs::remove_all(small);
    EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
    EXPECT_NE(run.err.find("quorvane: standard output: cannot be written: No space left on device (in the temporary "
                           "folder " +
                           small.string() + ", which holds its contents until they are complete)"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(run.out.empty());
}

// The contents of a stream wait in a temporary file: when that file is what
// fails, the message says so rather than blaming the stream.
TEST_F(ToolOutputsTest, AFailureOfAStreamsTemporaryNamesTheTemporary) {
    WriteScene();
    Write("fg.obj", tooltest::QuadGrid(20, 1.0));
    struct Case {
        std::string what;
        std::vector<std::string> environment;
        rlim_t fileSize;
        std::string message;
    } const cases[] = {
        {"a missing TMPDIR",
         {"TMPDIR=" + Path("missing")},
         RLIM_INFINITY,
         "quorvane: standard output: cannot be written: No such file or directory (the temporary folder " +
             Path("missing") + " (TMPDIR), which would hold its contents until they are complete, is missing)"},
        {"TMPDIR a file",
         {"TMPDIR=" + Path("bg.obj")},
         RLIM_INFINITY,
         "quorvane: standard output: cannot be written: Not a directory (the temporary folder " + Path("bg.obj") +
             " (TMPDIR), which would hold its contents until they are complete, is not a folder)"},
        {"a file-size limit",
         {"TMPDIR=" + work.string()},
         4096,
         "quorvane: standard output: cannot be written: File too large (the temporary file in " + work.string() +
             " that holds its contents until they are complete reached the file-size limit, ulimit -f)"},
    };
    for (const Case &one : cases) {
        SCOPED_TRACE(one.what);
        // Taken anew for each case. In the last one TMPDIR is the work folder itself, so a
        // temporary left there after the failure would show in the comparison.
        const std::set<std::string> before = Entries();
        ToolProcess::Setup setup;
        setup.environment = one.environment;
        setup.fileSize = one.fileSize;
        const Finished run = Run(Apply("fg.obj", {"-o", "-"}), setup);
        // A write past the file-size limit raises SIGXFSZ, which by default kills the process. An
        // exit with status 2 therefore also shows that the tool outlives the signal and reports
        // the error.
        EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
        EXPECT_NE(run.err.find(one.message), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
        EXPECT_EQ(Entries(), before);
    }
}

// ---- standard output, signals ---------------------------------------------------

TEST_F(ToolOutputsTest, AFailedWriteToStandardOutputIsAnError) {
    WriteScene();
    ToolProcess::Setup full;
    // Each write to this device fails with ENOSPC. A short text such as the version may wait in a
    // buffer until the end, so its failure is seen only if the final flush is checked too.
    full.output = "/dev/full";
    for (std::vector<std::string> args :
         std::vector<std::vector<std::string>>{{"info", "fg.obj"},
                                               {"info", "--json", "fg.obj"},
                                               {"help"},
                                               {"help", "apply"},
                                               {"--help"},
                                               {"--version"},
                                               {"apply", "--help"},
                                               {"apply", "--fg", "fg.obj", "--bg", "bg.obj", "-o", "-"}}) {
        SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
        const Finished run = Run(args, full);
        EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
        EXPECT_NE(run.err.find("standard output: cannot be written: No space left on device"), std::string::npos)
            << run.err;
    }
}

// `quorvane ... -o - | head -c 100`: once the reader has gone, the tool ends
// as GNU tools do, killed by SIGPIPE with nothing said, and leaves nothing
// behind (the picture not written, no temporary).
TEST_F(ToolOutputsTest, StandardOutputsReaderGoneEndsTheRunQuietlyAtSigpipe) {
    WriteScene();
    ToolProcess::Setup closed;
    closed.closedPipeOutput = true;
    for (std::vector<std::string> args :
         std::vector<std::vector<std::string>>{{"info", "fg.obj"},
                                               {"info", "--json", "fg.obj"},
                                               {"--help"},
                                               {"--version"},
                                               Apply("fg.obj", {"-o", "-"}),
                                               Apply("fg.obj", {"-o", "-", "--png", "picture.png"}),
                                               Apply("fg.obj", {"-o", "/dev/stdout", "--format", "obj"})}) {
        SCOPED_TRACE(args.back());
        const Finished run = Run(args, closed);
        EXPECT_TRUE(!run.exited && run.signal == SIGPIPE) << run.Describe();
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Entries(), (std::set<std::string>{"fg.obj", "bg.obj"}));
    }
}

// What stays an error: standard output's closed pipe when the tool was
// started ignoring SIGPIPE, and a closed pipe that is not standard output.
TEST_F(ToolOutputsTest, AnyOtherClosedPipeIsAnError) {
    WriteScene();
    ToolProcess::Setup ignoring;
    ignoring.closedPipeOutput = true;
    // With SIGPIPE ignored, a write to the closed pipe returns EPIPE and does not kill the
    // process, so the tool is still there to report it.
    ignoring.ignored = {SIGPIPE};
    for (std::vector<std::string> args :
         std::vector<std::vector<std::string>>{{"info", "fg.obj"}, Apply("fg.obj", {"-o", "-"})}) {
        const Finished run = Run(args, ignoring);
        EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
        EXPECT_NE(run.err.find("quorvane: standard output: cannot be written: Broken pipe"), std::string::npos)
            << run.err;
    }
    // A FIFO whose reader takes a little and goes, as head -c 100 does; the
    // output is larger than the pipe holds.
    Write("fg.obj", tooltest::QuadGrid(60, 1.0));
    ASSERT_EQ(mkfifo(Path("pipe.obj").c_str(), 0600), 0);
    // Opened before the tool starts, and without blocking, since no writer exists yet. O_CLOEXEC
    // matters: a read end inherited by the tool would keep the pipe open after the close below,
    // and the tool would block on a full pipe and never get EPIPE.
    const int reader = open(Path("pipe.obj").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ToolProcess tool(work, streams, Apply("fg.obj", {"-o", "pipe.obj"}), {});
    char first[100];
    // Before the tool opens the pipe, read gives 0; while it is open but empty, read gives -1.
    // Both mean to try again. The tool's exit ends the wait as well, so an early failure does not
    // hold up the test.
    EXPECT_TRUE(tooltest::WaitFor([&] { return read(reader, first, sizeof first) > 0 || !tool.Running(); }));
    close(reader);
    const Finished run = tool.Wait();
    EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
    EXPECT_NE(run.err.find("quorvane: pipe.obj: cannot be written: Broken pipe"), std::string::npos) << run.err;
}

TEST_F(ToolOutputsTest, SignalsIgnoredAtTheStartStayIgnored) {
    WriteScene();
    ASSERT_EQ(mkfifo(Path("pipe.obj").c_str(), 0600), 0);
    ToolProcess::Setup nohup;
    // SIGTERM must stay out of this list, because WaitPaused() takes a caught SIGTERM as the sign
    // that the tool is ready.
    nohup.ignored = {SIGHUP, SIGINT, SIGQUIT};
    PausedRun paused(*this, {"-o", "out.obj"}, nohup);
    ASSERT_TRUE(paused.WaitPaused());
    for (int signal : {SIGHUP, SIGINT, SIGQUIT}) {
        EXPECT_TRUE(tooltest::IgnoresSignal(paused.tool.pid(), signal)) << strsignal(signal);
        // Sent while the tool waits on the FIFO. Had it installed a handler or restored the
        // default action, the run would be cut short here and could not end with status 0 and a
        // whole mesh.
        paused.tool.Signal(signal);
    }
    const Finished run = paused.Resume();
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    EXPECT_NE(Read("out.obj").find("\nf "), std::string::npos);
}

}  // namespace
