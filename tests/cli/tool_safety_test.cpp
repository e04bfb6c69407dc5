// The tool against what a hostile user points it at: outputs that are no
// ordinary files, failures after the first output, names that would add
// lines to an OBJ file, signals at every phase, endless and oversized inputs,
// a memory limit. Each case runs the real binary in a child process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>

#include "tests/cli/tool_fixture.h"
#include "platform/byte_size.h"
#include "formats/lwo/lwo_format.h"
#include "formats/mesh_format.h"
#include "formats/obj/obj_format.h"
#include "testkit/mesh_files.h"

namespace fs = std::filesystem;
using tooltest::Finished;
using tooltest::ToolProcess;

namespace {

// Two targets on two surfaces; a background triangle pair with UVs.
const char *const kForeground = tooltest::kTwoSurfaces;
// Both triangles use points 1 and 3, but point 1 has texture coordinate 1 in the Rock face and 4
// in the Moss face, while point 3 keeps 3 in both, so the mesh has a UV seam at one point. Each
// copy adds four "v " lines and two "f " lines to an output, the numbers that the counts in the
// tests below are built from.
const char kBackground[] =
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 -1\n"
    "vt 0 0\nvt 1 0\nvt 0 1\nvt 0.5 0.5\nvt 0.25 0.75\n"
    "usemtl Rock\nf 1/1 2/2 3/3\nusemtl Moss\nf 1/4 3/3 4/5\n";
// The text put in existing outputs before a run. It holds no OBJ line, so a file that still equals
// it was left alone, and one with "v " lines was replaced.
constexpr char kPrecious[] = "precious\n";

// Counts the lines that begin with `start`. It compares at line starts and then jumps past the
// next newline, so "v " does not match a "vt " line or text in the middle of a line. A last line
// without a newline still counts, and empty text gives 0.
size_t CountLines(const std::string &text, const std::string &start) {
    size_t count = 0;
    for (size_t at = 0; at < text.size();) {
        if (text.compare(at, start.size(), start) == 0) ++count;
        const size_t end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return count;
}

// The child's captured streams are kept outside `work`, so the names in `work` are just the inputs
// a test made and whatever the run left there. The tests rely on this when they compare whole sets
// of names.
struct ToolSafetyTest : tooltest::ToolFolders {
    // The names in the work folder: what a run left behind.
    std::set<std::string> Entries() const {
        // A directory is listed in no particular order; the set makes two listings comparable. The
        // names come from the top level, and a dangling link is listed like any other entry.
        std::set<std::string> names;
        for (const auto &entry : fs::directory_iterator(work)) names.insert(entry.path().filename().string());
        return names;
    }
    void WriteScene() const {
        Write("fg.obj", kForeground);
        Write("bg.obj", kBackground);
    }
    // The names are relative to the work folder, and `more` goes last, so a case can give its own
    // outputs and options. The input files must be there first, usually through WriteScene().
    std::vector<std::string> Apply(std::vector<std::string> more) const {
        std::vector<std::string> args = {"apply", "--fg", "fg.obj", "--bg", "bg.obj", "--quiet"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // A device node like /dev/null (1, 3) or /dev/full (1, 7) in the work folder.
    bool MakeDevice(const std::string &name, unsigned minor) const {
        // Making a node needs privilege, and opening one can fail even where making it worked. In
        // that case the node stays in the folder, so a list of names to compare with later has to
        // be taken after this call.
        if (mknod(Path(name).c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return false;
        const int fd = open(Path(name).c_str(), O_WRONLY);  // a nodev mount refuses it
        if (fd >= 0) close(fd);
        return fd >= 0;
    }
};

// ---- outputs that are no ordinary file -------------------------------------

TEST_F(ToolSafetyTest, ADeviceOutputIsWrittenToAndStaysADevice) {
    // The output name has no extension to tell a format by, and the run is still expected to
    // succeed because the name leads to a device.
    if (!MakeDevice("null", 3)) GTEST_SKIP() << "device nodes cannot be made or opened here (not root, or nodev)";
    const Finished run = Run({"demo", "-o", "null"});
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    struct stat node;
    ASSERT_EQ(stat(Path("null").c_str(), &node), 0);
    EXPECT_TRUE(S_ISCHR(node.st_mode)) << "the device was replaced";
    // The type alone would not show a device swapped for another one, so the numbers are compared
    // too.
    EXPECT_EQ(node.st_rdev, makedev(1, 3));
    EXPECT_EQ(Entries(), (std::set<std::string>{"null"})) << "no picture beside a device, no temporary";
}

// The test has to be the FIFO's reader while the tool writes, so the tool is started as a child
// and not run to its end in one call. Waiting for the end before reading could block both sides.
TEST_F(ToolSafetyTest, AFifoOutputIsWrittenToAndStaysAFifo) {
    WriteScene();
    ASSERT_EQ(mkfifo(Path("out.obj").c_str(), 0600), 0);
    ToolProcess tool(work, streams, Apply({"-o", "out.obj"}), {});
    // Without O_NONBLOCK this open would wait for a writer, and would hang the test if the tool
    // ended without opening the FIFO.
    const int fifo = open(Path("out.obj").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    std::string received;
    // Read until the writer has come and gone (or the tool ended without it).
    for (bool writerSeen = false;;) {
        // On this non-blocking FIFO a read gives 0 when no writer has it open and -1 when one has
        // it open but has sent nothing yet. A 0 is therefore the end only once bytes have come or
        // the tool has gone; before that it means the tool has not opened its side. The 20 ms poll
        // keeps the loop from spinning.
        pollfd wait = {fifo, POLLIN, 0};
        poll(&wait, 1, 20);
        char buffer[4096];
        const ssize_t got = read(fifo, buffer, sizeof buffer);
        if (got > 0) received.append(buffer, size_t(got)), writerSeen = true;
        if (got == 0 && (writerSeen || !tool.Running())) break;
    }
    close(fifo);
    const Finished run = tool.Wait();
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    // The foreground's 8 points plus one copy of the background's 4 points on each of the 2 target
    // polygons: 16 in all.
    EXPECT_EQ(CountLines(received, "v "), 8u + 2 * 4u) << received;
    struct stat node;
    ASSERT_EQ(stat(Path("out.obj").c_str(), &node), 0);
    EXPECT_TRUE(S_ISFIFO(node.st_mode)) << "the FIFO was replaced";
}

TEST_F(ToolSafetyTest, ASocketOutputIsConnectedToAndABlockDeviceIsRefused) {
    WriteScene();
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string path = Path("out.obj");
    ASSERT_LT(path.size(), sizeof address.sun_path);
    // The length was checked to be below the size of sun_path, so there is room for the
    // terminating null byte that the + 1 copies.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(server, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(server, 1), 0);
    ToolProcess tool(work, streams, Apply({"-o", "out.obj"}), {});
    pollfd wait = {server, POLLIN, 0};
    bool connecting = false;
    // A listening socket polls as readable once a connection is waiting, so accept() below cannot
    // block. The second condition ends the wait early if the tool gives up without connecting.
    ASSERT_TRUE(tooltest::WaitFor([&] { return (connecting = poll(&wait, 1, 0) > 0) || !tool.Running(); }));
    ASSERT_TRUE(connecting) << "the tool never connected: " << tool.Wait().Describe();
    const int connection = accept(server, nullptr, nullptr);
    ASSERT_GE(connection, 0);
    std::string received;
    char buffer[4096];
    // Reads until the tool closes its side, and does so before Wait(): a tool held up on a full
    // socket buffer would not end.
    for (ssize_t got; (got = read(connection, buffer, sizeof buffer)) > 0;) received.append(buffer, size_t(got));
    close(connection);
    close(server);
    const Finished run = tool.Wait();
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    EXPECT_EQ(CountLines(received, "v "), 8u + 2 * 4u);
    EXPECT_TRUE(fs::is_socket(work / "out.obj"));

    fs::remove(work / "out.obj");
    // Skipping here still leaves the socket half in force, since a failed expectation above makes
    // the test fail and not count as skipped.
    if (mknod(Path("disk").c_str(), S_IFBLK | 0600, makedev(7, 200)) != 0) GTEST_SKIP() << "no device nodes here";
    const Finished disk = Run(Apply({"-o", "disk"}));
    EXPECT_TRUE(disk.exited && disk.status == 2) << disk.Describe();
    EXPECT_NE(disk.err.find("quorvane: disk: cannot be written: it is a block device (a disk or partition)\n"),
              std::string::npos)
        << disk.err;
    EXPECT_TRUE(fs::is_block_file(work / "disk"));
}

TEST_F(ToolSafetyTest, DashIsStandardInputAndStandardOutput) {
    WriteScene();
    // The second argument is a Setup with just its first member, `input`, given: the child's
    // standard input is the foreground file.
    const Finished run = Run({"apply", "--fg", "-", "--bg", "bg.obj", "-o", "-", "--quiet"}, {Path("fg.obj")});
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    EXPECT_EQ(CountLines(run.out, "v "), 8u + 2 * 4u) << run.out;
    EXPECT_EQ(Entries(), (std::set<std::string>{"fg.obj", "bg.obj"})) << "no file named -";

    // An LWO2 object on standard input is known by its header.
    sim::Document document;
    // Both meshes go into one document as separate layers, since FormatLwo() below writes a single
    // document and picks the layers by the object's list.
    const uint32_t fg = document.AddLayer(sim::LayerRole::None, 1), bg = document.AddLayer(sim::LayerRole::None, 2);
    std::string error;
    tool::ObjInfo fgInfo, bgInfo;
    ASSERT_TRUE(tool::ParseObj(kForeground, "fg", document, fg, fgInfo, error)) << error;
    ASSERT_TRUE(tool::ParseObj(kBackground, "bg", document, bg, bgInfo, error)) << error;
    tool::LwoObject object = tool::SingleLayerObject(fg);
    // Each one-layer object brings one layer entry; the background's is moved under the
    // foreground's object. The number is then set in both places that carry it, `number` and the
    // second byte of `layr`, so that the two layers are told apart as 1 and 2.
    object.layers.push_back(tool::SingleLayerObject(bg).layers[0]);
    object.layers[0].number = 1, object.layers[0].layr[1] = 1;
    object.layers[1].number = 2, object.layers[1].layr[1] = 2;
    std::string bytes;
    ASSERT_TRUE(tool::FormatLwo(document, object, bytes, error)) << error;
    Write("scene", bytes);
    // No extension or --format is given, so the tool has just the bytes to go by. The output is
    // expected as OBJ text: 2 target faces plus 2 copies of 2 triangles make 6 "f " lines.
    const Finished lwo = Run({"apply", "-", "-o", "-", "--quiet"}, {Path("scene")});
    EXPECT_TRUE(lwo.exited && lwo.status == 0) << lwo.Describe();
    EXPECT_EQ(CountLines(lwo.out, "f "), 2u + 2 * 2u) << lwo.out;

    EXPECT_NE(Run({"apply", "--fg", "-", "--bg", "-", "-o", "out.obj"})
                  .err.find("--fg - and --bg - both name standard input, which can be read only once"),
              std::string::npos);
    // The repeated - is refused before any report is printed, which is why standard output must be
    // empty even though bg.obj, named between the two, could have been read.
    const Finished twice = Run({"info", "-", "bg.obj", "-"}, {Path("fg.obj")});
    EXPECT_TRUE(twice.exited && twice.status == 2) << twice.Describe();
    EXPECT_EQ(twice.err, "quorvane: - is named more than once, but standard input can be read only once\n");
    EXPECT_TRUE(twice.out.empty()) << twice.out;
}

TEST_F(ToolSafetyTest, TheHelpListsTheExitStatuses) {
    const Finished run = Run({"--help"});
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    // The leading newline and spaces pin each status to the start of a line, so a number elsewhere
    // in the help does not count. 130 is 128 + 2 for SIGINT and 141 is 128 + 13 for SIGPIPE, both
    // instances of the 128+N rule.
    for (const char *line : {"Exit status:\n", "\n  0 ", "\n  2 ", "\n  130 ", "\n  141 ", "\n  128+N "})
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
}

// ---- replacing an ordinary file --------------------------------------------

TEST_F(ToolSafetyTest, AReplacedFileKeepsItsModeOwnerLinksAndName) {
    WriteScene();
    // Each case pairs a way to set up the existing output with what must still hold after the run.
    // The lambdas capture nothing and get the fixture as an argument. An ASSERT in `check` leaves
    // just that lambda, and the loop goes on.
    struct Case {
        const char *what;
        std::function<std::string(ToolSafetyTest &)> make;  // makes the existing output, returns the -o name
        std::function<void(ToolSafetyTest &)> check;
        std::string made = {};  // the one new name the run makes
    } cases[] = {
        {"mode 0600",
         [](ToolSafetyTest &t) {
             t.Write("out.obj", kPrecious);
             chmod(t.Path("out.obj").c_str(), 0600);
             return std::string("out.obj");
         },
         [](ToolSafetyTest &t) {
             struct stat file;
             ASSERT_EQ(stat(t.Path("out.obj").c_str(), &file), 0);
             EXPECT_EQ(file.st_mode & 07777, 0600u);
         }},
        {"owner and group",
         [](ToolSafetyTest &t) {
             t.Write("out.obj", kPrecious);
             chmod(t.Path("out.obj").c_str(), 0640);
             // Giving a file away needs root. The empty name tells the loop to pass over the case.
             // User and group differ so that mixing them up would show.
             if (chown(t.Path("out.obj").c_str(), 1234, 5678) != 0) return std::string();
             return std::string("out.obj");
         },
         [](ToolSafetyTest &t) {
             struct stat file;
             ASSERT_EQ(stat(t.Path("out.obj").c_str(), &file), 0);
             EXPECT_EQ(file.st_uid, 1234u);
             EXPECT_EQ(file.st_gid, 5678u);
             EXPECT_EQ(file.st_mode & 07777, 0640u);
         }},
        {"a symbolic link to the file",
         [](ToolSafetyTest &t) {
             fs::create_directory(t.work / "real");
             t.Write("real/out.obj", kPrecious);
             // The target is relative to the folder the link is in. The run must follow the link
             // and replace real/out.obj, leaving the link itself a link.
             fs::create_symlink("real/out.obj", t.work / "link.obj");
             return std::string("link.obj");
         },
         [](ToolSafetyTest &t) {
             EXPECT_TRUE(fs::is_symlink(t.work / "link.obj"));
             EXPECT_EQ(CountLines(t.Read("real/out.obj"), "v "), 16u);
         }},
        {"a dangling symbolic link",
         [](ToolSafetyTest &t) {
             // The target does not exist yet, so the run has to create the file the link points
             // at. That adds made.obj to the folder, which the case declares in `made`.
             fs::create_symlink("made.obj", t.work / "link.obj");
             return std::string("link.obj");
         },
         [](ToolSafetyTest &t) {
             EXPECT_TRUE(fs::is_symlink(t.work / "link.obj"));
             EXPECT_EQ(CountLines(t.Read("made.obj"), "v "), 16u);
         },
         "made.obj"},
        {"a second hard link",
         [](ToolSafetyTest &t) {
             t.Write("out.obj", kPrecious);
             // Renaming a finished temporary over out.obj would leave other.obj as the old file.
             // Both names must still lead to one file after the run, and the new mesh must be
             // readable through the other name.
             fs::create_hard_link(t.work / "out.obj", t.work / "other.obj");
             return std::string("out.obj");
         },
         [](ToolSafetyTest &t) {
             EXPECT_TRUE(fs::equivalent(t.work / "out.obj", t.work / "other.obj"));
             EXPECT_EQ(CountLines(t.Read("other.obj"), "v "), 16u);
         }},
        {"an existing name of 255 bytes",
         [](ToolSafetyTest &t) {
             // 251 letters and the 4 of ".obj" make 255 bytes, the usual longest file name on
             // Linux. A temporary named by adding to the output's name would not fit, so such a
             // name still has to work.
             const std::string name = std::string(251, 'n') + ".obj";
             t.Write(name, kPrecious);
             return name;
         },
         [](ToolSafetyTest &t) { EXPECT_EQ(CountLines(t.Read(std::string(251, 'n') + ".obj"), "v "), 16u); }},
        {"a new name of 255 bytes", [](ToolSafetyTest &) { return std::string(251, 'm') + ".obj"; },
         [](ToolSafetyTest &t) { EXPECT_EQ(CountLines(t.Read(std::string(251, 'm') + ".obj"), "v "), 16u); },
         std::string(251, 'm') + ".obj"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case made, including folders and links, and keeps the two
        // inputs.
        for (const auto &entry : fs::directory_iterator(work))
            if (entry.path().filename() != "fg.obj" && entry.path().filename() != "bg.obj")
                fs::remove_all(entry.path());
        const std::string output = c.make(*this);
        if (output.empty()) continue;  // the system refused to set up the case
        // Taken after the case is set up and before the run, so links and second names count as
        // expected and any further name left by the run is an error.
        std::set<std::string> expected = Entries();
        if (!c.made.empty()) expected.insert(c.made);
        const Finished run = Run(Apply({"-o", output}));
        ASSERT_TRUE(run.exited && run.status == 0) << run.Describe();
        c.check(*this);
        EXPECT_EQ(Entries(), expected) << "no temporary left, nothing else made";
    }
}

// ---- a failure anywhere -----------------------------------------------------

TEST_F(ToolSafetyTest, APictureThatCannotBeWrittenLeavesTheExistingMeshAsItWas) {
    // The demo's mesh is smaller than its picture: a file-size limit between
    // the two lets the mesh be written and stops the picture.
    const Finished sizes = Run({"demo", "-o", "sizes.obj", "--quiet"});
    // A trial run to learn both sizes, so the limit below follows the demo if its mesh or picture
    // changes.
    ASSERT_TRUE(sizes.exited && sizes.status == 0) << sizes.Describe();
    const auto meshSize = fs::file_size(work / "sizes.obj"), pictureSize = fs::file_size(work / "sizes.png");
    // The first case needs this order: with a picture no larger than the mesh, no limit could pass
    // the one and stop the other.
    ASSERT_LT(meshSize, pictureSize);
    const bool devices = MakeDevice("full", 7);  // like /dev/full: every write fails with ENOSPC
    // The Setup values are given by position: input, address space, file size. With a mesh of 10
    // KB and a picture of 30 KB the limit would be 20 KB. Passing a file-size limit raises
    // SIGXFSZ, which kills a process by default, so the expected message and status 2 also show
    // that the tool turns it into an ordinary error.
    struct Case {
        const char *what;
        std::vector<std::string> args;
        ToolProcess::Setup setup;
        std::string message;
    } cases[] = {
        {"file-size limit",
         {"demo", "-o", "out.obj", "--quiet"},
         {"/dev/null", RLIM_INFINITY, (meshSize + pictureSize) / 2},
         "out.png: cannot be written: File too large"},
        {"full device",
         {"demo", "-o", "out.obj", "--png", "full", "--quiet"},
         {},
         "full: cannot be written: No space left on device"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "full device" && !devices) continue;
        // Both files are written anew for each case, so a change made by one case cannot hide in
        // the next. In the full device case out.png is not an output at all and must stay as it is
        // too.
        Write("out.obj", kPrecious);
        Write("out.png", kPrecious);
        const std::set<std::string> before = Entries();
        const Finished run = Run(c.args, c.setup);
        EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Ordinary messages begin with "quorvane:", which this search with its hyphen does not
        // match.
        EXPECT_EQ(run.err.find("quorvane-"), std::string::npos) << "a temporary's name: " << run.err;
        EXPECT_EQ(Read("out.obj"), kPrecious);
        EXPECT_EQ(Read("out.png"), kPrecious);
        EXPECT_EQ(Entries(), before) << "no temporary left";
    }
}

TEST_F(ToolSafetyTest, OutputsThatCannotBeWrittenAreRefusedBeforeAnythingIsRead) {
    // The inputs are FIFOs nobody writes to: reading them would hang the run.
    ASSERT_EQ(mkfifo(Path("fg.obj").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(Path("bg.obj").c_str(), 0600), 0);
    Write("out.obj", kPrecious);
    // A link to the foreground has another name but is the same file, so the check for outputs
    // that are inputs has to go by the file and not by the spelling.
    fs::create_symlink("fg.obj", work / "fg-link.obj");
    fs::create_directory(work / "folder");
    Write("plain", kPrecious);
    // The formats the tool writes, as the table lists them.
    const std::string meshFormats = "the mesh formats are " + tool::WrittenExtensions(", ", " and ");
    // The pairs spelled differently must be seen as one file both when it exists (./out.obj) and
    // when it does not yet (folder/../new.obj), where there is no file to compare. The last name
    // is 252 + 4 = 256 bytes, one more than the 255 accepted above.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-o", "out.obj", "--png", "out.obj"}, "--png out.obj and -o out.obj name the same file"},
        {{"-o", "out.obj", "--png", "./out.obj"}, "--png ./out.obj and -o out.obj name the same file"},
        {{"-o", "new.obj", "--png", "folder/../new.obj"}, "--png folder/../new.obj and -o new.obj name the same file"},
        {{"-o", "-", "--png", "-"}, "--png - and -o - name the same file"},
        {{"-o", "out.stl"}, "-o out.stl: cannot write .stl; " + meshFormats},
        {{"-o", "out"}, "-o out: no extension to tell the format by; " + meshFormats},
        {{"-o", "out.png"}, "-o out.png: cannot write .png; " + meshFormats},
        {{"-o", "out.obj", "--png", "picture.jpg"}, "--png picture.jpg: cannot write .jpg; the picture format is .png"},
        {{"-o", "out.obj", "--format", "lwo"}, "-o out.obj: the name says .obj but --format says lwo"},
        {{"-o", "fg-link.obj"}, "-o fg-link.obj names an input file"},
        {{"-o", "missing/out.obj"}, "missing/out.obj: cannot be written: No such file or directory"},
        {{"-o", "plain/out.obj"}, "plain/out.obj: cannot be written: Not a directory"},
        {{"-o", "folder"}, "folder: cannot be written: Is a directory"},
        {{"-o", std::string(252, 'x') + ".obj"}, std::string(252, 'x') + ".obj: cannot be written: File name too long"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        const Finished run = Run(Apply(c.args));
        EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
        // The prefix and the newline pin the whole message, so extra text at either end would
        // fail.
        EXPECT_NE(run.err.find("quorvane: " + c.message + "\n"), std::string::npos) << run.err;
        EXPECT_EQ(Read("out.obj"), kPrecious);
    }
    // "quorvane: " is 10 characters long, so a match at 10 means this is the first message
    // printed.
    EXPECT_EQ(Run({"demo", "-o", "demo.png"}).err.find("-o demo.png: cannot write .png"), 10u);
    EXPECT_FALSE(fs::exists(work / "demo.png"));
}

// ---- names the output format cannot hold -------------------------------------

// An LWO2 object: layer 1 a quad to copy onto, layer 2 a UV-mapped triangle
// of the surface `surface`.
std::string ObjectWithSurface(const std::string &surface) {
    // The object is built in memory and formatted as LWO2, because a surface name with a line
    // break in it could not be written as OBJ text in the first place.
    sim::Document document;
    const uint32_t fg = document.AddLayer(sim::LayerRole::None, 1), bg = document.AddLayer(sim::LayerRole::None, 2);
    std::vector<uint32_t> quad, triangle;
    for (sim::Vec3 p : {sim::Vec3{0, 0, 0}, sim::Vec3{0, 0, 1}, sim::Vec3{1, 0, 1}, sim::Vec3{1, 0, 0}})
        quad.push_back(document.AddPoint(fg, p));
    document.AddPolygon(fg, quad, "Ground");
    for (sim::Vec3 p : {sim::Vec3{0, 0, 0}, sim::Vec3{1, 0, 0}, sim::Vec3{0, 1, 0}})
        triangle.push_back(document.AddPoint(bg, p));
    document.AddPolygon(bg, triangle, surface);
    const uint32_t uv = document.AddVMap(LWVMAP_TXUV, "UV", 2);
    // A vertex map holds values by point, so each corner needs its own entry. One shared value is
    // enough, as the tests using this look at names and not at coordinates.
    for (uint32_t point : triangle) document.SetPointValue(uv, bg, point, {0.5f, 0.5f});
    tool::LwoObject object;
    for (auto [number, layer] : {std::pair{1, fg}, std::pair{2, bg}}) {
        tool::LwoLayer entry = tool::SingleLayerObject(layer).layers[0];
        entry.number = number;
        entry.layr[1] = char(number);
        object.layers.push_back(entry);
    }
    // EXPECT is used because an ASSERT returns without a value, which a function returning a
    // string cannot do.
    std::string bytes, error;
    EXPECT_TRUE(tool::FormatLwo(document, object, bytes, error)) << error;
    return bytes;
}

TEST_F(ToolSafetyTest, NoNameInAFileCanAddLinesToAnObjOutput) {
    // `message` holds the name as the tool should print it, with the control characters escaped,
    // so the error itself stays on one line. Both a newline and a lone carriage return count as
    // line breaks; the other cases name the character by its code.
    struct Case {
        std::string surface, message;
    } cases[] = {
        {"Rock\nv 9 9 9\nf 1 2 3", "\"Rock\\nv 9 9 9\\nf 1 2 3\" cannot be an OBJ usemtl name: it holds a line break"},
        {"Rock\rv 9 9 9", "\"Rock\\rv 9 9 9\" cannot be an OBJ usemtl name: it holds a line break"},
        {"Tab\tbed", "\"Tab\\tbed\" cannot be an OBJ usemtl name: it holds the control character 0x09"},
        {"Bell\x07", "\"Bell\\x07\" cannot be an OBJ usemtl name: it holds the control character 0x07"},
        {"Del\x7f", "\"Del\\x7f\" cannot be an OBJ usemtl name: it holds the control character 0x7f"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        Write("scene.lwo", ObjectWithSurface(c.surface));
        const Finished run = Run({"apply", "scene.lwo", "-o", "out.obj", "--quiet"});
        EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
        // The whole message is matched, from the output's name to the newline, so the raw surface
        // name cannot have slipped into it unescaped.
        EXPECT_NE(run.err.find("quorvane: out.obj: polygon 1: the surface name " + c.message +
                               "; rename the surface; nothing written\n"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(work / "out.obj"));
        // LWO2 holds such a name: the same run to an object is written.
        const Finished lwo = Run({"apply", "scene.lwo", "-o", "out.lwo", "--quiet"});
        EXPECT_TRUE(lwo.exited && lwo.status == 0) << lwo.Describe();
    }
    // An mtllib line with a control character; a CRLF file's line end is no part of it.
    WriteScene();
    // The hex escape ends at the full stop, as that is no hex digit, so the name holds the single
    // byte 0x0b.
    Write("fg.obj", std::string("mtllib a\x0b.mtl\n") + kForeground);
    Finished run = Run(Apply({"-o", "out.obj"}));
    EXPECT_NE(run.err.find("out.obj: the mtllib line \"mtllib a\\x0b.mtl\" cannot be written to OBJ: it holds the "
                           "control character 0x0b"),
              std::string::npos)
        << run.err;
    Write("fg.obj", std::string("mtllib scene.mtl\r\n") + kForeground);
    run = Run(Apply({"-o", "out.obj"}));
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    // rfind() with position 0 can match just at the start, so this asks whether the output begins
    // with the text. The newline right after .mtl shows that the carriage return was dropped.
    EXPECT_EQ(Read("out.obj").rfind("mtllib scene.mtl\nv ", 0), 0u);
}

// ---- inputs ----------------------------------------------------------------

TEST_F(ToolSafetyTest, AByteOrderMarkBeforeTheFirstKeywordIsSkipped) {
    WriteScene();
    // The three bytes are the UTF-8 byte order mark. Read as part of the first line they would
    // hide its "v", and the first vertex would be lost with all face indices shifted by one.
    Write("bom.obj", std::string("\xEF\xBB\xBF") + kForeground);
    const Finished run = Run({"apply", "--fg", "bom.obj", "--bg", "bg.obj", "-o", "out.obj", "--quiet"});
    ASSERT_TRUE(run.exited && run.status == 0) << run.Describe();
    EXPECT_EQ(CountLines(Read("out.obj"), "v "), 8u + 2 * 4u) << "the first vertex came along";
    // The count alone could be right with a wrong first point, so its coordinates are checked too.
    EXPECT_EQ(Read("out.obj").rfind("v 4 1 0\n", 0), 0u);
}

TEST_F(ToolSafetyTest, AnInputAboveTheSizeLimitIsRefusedAsSoonAsItIsPassed) {
    WriteScene();
    std::string big = kForeground;
    while (big.size() <= 2048) big += "# a comment to pass the limit\n";
    // Each added line is 30 bytes, so the loop stops at most 30 bytes past 2048: over the 2K limit
    // of the first case and under the 3K of the later run that must succeed.
    Write("big.obj", big);
    ASSERT_EQ(mkfifo(Path("endless.obj").c_str(), 0600), 0);
    // Three kinds of input: a file whose size is known beforehand, a device without an end, and a
    // pipe whose length cannot be known. The last two can be refused just by counting what has
    // been read, and would otherwise go on until memory ran out.
    struct Case {
        std::string input, limit, message;
    } cases[] = {
        {"big.obj", "2K", "big.obj: larger than the input size limit of 2 KiB (--max-input-size raises it)"},
        {"/dev/zero", "1M", "/dev/zero: larger than the input size limit of 1 MiB (--max-input-size raises it)"},
        {"endless.obj", "512K",
         "endless.obj: larger than the input size limit of 512 KiB (--max-input-size raises it)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        ToolProcess tool(work, streams,
                         {"apply", "--fg", c.input, "--bg", "bg.obj", "-o", "out.obj", "--max-input-size", c.limit},
                         {});
        if (c.input == "endless.obj") {
            // Comments for as long as the tool reads them; its end closing
            // is then EPIPE here, not a SIGPIPE that would end the test.
            int fifo = -1;
            // Opening a FIFO for writing without blocking fails until someone has it open for
            // reading, so success means the tool has reached this input. If the tool ends first,
            // `fifo` stays -1 and the checks below report how it ended.
            ASSERT_TRUE(tooltest::WaitFor([&] {  // the tool has opened its end
                fifo = open(Path("endless.obj").c_str(), O_WRONLY | O_NONBLOCK);
                return fifo >= 0 || !tool.Running();
            }));
            if (fifo >= 0) {
                const auto previous = std::signal(SIGPIPE, SIG_IGN);
                // Clears O_NONBLOCK. With it set, the first full pipe would make write() fail and
                // end the loop before the tool had read up to its limit.
                fcntl(fifo, F_SETFL, 0);
                // There is no newline in the block, so the tool gets a single line without an end
                // and must apply the limit inside a line, not between lines.
                const std::string comments(65536, '#');
                while (write(fifo, comments.data(), comments.size()) > 0) {}
                close(fifo);
                std::signal(SIGPIPE, previous);
            }
        }
        const Finished run = tool.Wait();
        EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
        EXPECT_NE(run.err.find("quorvane: " + c.message + "\n"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(work / "out.obj"));
    }
    const Finished raised =
        Run({"apply", "--fg", "big.obj", "--bg", "bg.obj", "-o", "out.obj", "--max-input-size", "3K"});
    EXPECT_TRUE(raised.exited && raised.status == 0) << raised.Describe();
    // The last two are too large in different ways: twenty nines do not fit in 64 bits as a
    // number, while 20000000000 does and overflows once multiplied by 2^40 for the T.
    for (const char *bad : {"", "abc", "12X", "-1", "1.5G", "99999999999999999999", "20000000000T"}) {
        const Finished run = Run(Apply({"-o", "out.obj", "--max-input-size", bad}));
        EXPECT_TRUE(run.exited && run.status == 2) << bad;
        EXPECT_NE(run.err.find("--max-input-size"), std::string::npos) << bad << ": " << run.err;
    }
}

TEST(ByteSize, ReadsTheUnitsUsersWriteAndDescribesThemBack) {
    // Units count in steps of 1024 whatever their spelling, so 4GB and 4 GiB are the same. 4096 is
    // described as 4 KiB because it divides evenly; 1000 does not and stays in bytes.
    struct Case {
        const char *text;
        uint64_t bytes;
        const char *described;
    } cases[] = {
        {"4096", 4096, "4 KiB"},           {"1000", 1000, "1000 bytes"}, {"512K", 512 << 10, "512 KiB"},
        {"512M", 512ull << 20, "512 MiB"}, {"8G", 8ull << 30, "8 GiB"},  {"8gib", 8ull << 30, "8 GiB"},
        {"4GB", 4ull << 30, "4 GiB"},      {"1T", 1ull << 40, "1 TiB"},  {"0", 0, "0 bytes"},
    };
    for (const Case &c : cases) {
        // Starts at a value that no case expects, so the "0" case shows that the result was really
        // stored.
        uint64_t bytes = 1;
        ASSERT_TRUE(tool::ParseByteSize(c.text, bytes)) << c.text;
        EXPECT_EQ(bytes, c.bytes) << c.text;
        EXPECT_EQ(tool::DescribeByteSize(bytes), c.described) << c.text;
    }
    // 16777216T is 2^24 times 2^40, or 2^64, one more than a 64-bit size can hold. The others have
    // no number, an unknown unit, text after the unit, a sign or a leading space.
    for (const char *bad : {"", "G", "8Q", "8GiBs", "-8", " 8", "16777216T"}) {
        uint64_t bytes = 0;
        EXPECT_FALSE(tool::ParseByteSize(bad, bytes)) << bad;
    }
}

TEST(ByteSize, ShowsSizesAtAGlanceInDecimalUnits) {
    // Steps of 1000 here, unlike the descriptions above. The unit is chosen after rounding: 999949
    // is 999.9 KB, but 999950 would round to 1000.0 KB and so becomes 1.0 MB. TB is the largest
    // unit used, which is why the biggest value has so many digits.
    struct Case {
        uint64_t bytes;
        const char *shown;
    } cases[] = {
        {0, "0 bytes"},         {1, "1 byte"},
        {999, "999 bytes"},     {1000, "1.0 KB"},
        {110592, "110.6 KB"},   {999949, "999.9 KB"},
        {999950, "1.0 MB"},     {520700000, "520.7 MB"},
        {2560238512, "2.6 GB"}, {UINT64_MAX, "18446744.1 TB"},
    };
    for (const Case &c : cases) EXPECT_EQ(tool::ShortByteSize(c.bytes), c.shown) << c.bytes;
}

TEST_F(ToolSafetyTest, RunningOutOfMemoryIsAnErrorNeverAShorterMeshOrAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
#endif
    // Faces on both sides of 36 MB of comments: a read cut short would lose the last two.
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n";
    const std::string comment = "# padding padding padding padding padding padding padding\n";
    // Reserving avoids repeated copying as the text grows.
    text.reserve(36'000'000);
    while (text.size() < 36'000'000) text += comment;
    text += "f 1 2 4\nf 1 3 4\n";
    Write("fg.obj", text);
    // Assigning an empty string gives up the 36 MB buffer, so the test process does not hold it
    // through all the runs below.
    text = std::string();
    Write("bg.obj", kBackground);
    size_t refused = 0;
    // The limits go from less than the input's own size to several times it, so the shortage can
    // strike in different phases. Which limit first succeeds is not fixed: either outcome is
    // accepted, as long as it is complete or a proper error.
    for (rlim_t mebibytes : {24, 32, 48, 64, 96, 128, 256}) {
        SCOPED_TRACE(std::to_string(mebibytes) + " MiB of address space");
        ToolProcess::Setup setup;
        setup.addressSpace = mebibytes << 20;
        // The run's own failures, not the refusal foreseen from its prediction, are tried here.
        const Finished run = Run(Apply({"-o", "out.obj", "--select", "poly:0", "--no-cost-check"}), setup);
        // A run killed by a signal, such as the abort after an uncaught exception, fails here.
        ASSERT_TRUE(run.exited) << run.Describe();
        if (run.status == 0) {
            // --select poly:0 puts one copy on the first polygon, so 3 input faces and 2 copied
            // ones make 5. The two faces after the comments are among them, so a shortened read
            // would give fewer.
            EXPECT_EQ(CountLines(Read("out.obj"), "f "), 3u + 2u) << "every face of the input and of its copy";
        } else {
            EXPECT_EQ(run.status, 2) << run.Describe();
            // Every such message names the phase and its file.
            EXPECT_TRUE(std::regex_search(run.err, std::regex("quorvane: out of memory while [a-z' ]+ "
                                                              "(fg\\.obj|bg\\.obj|out\\.obj)")))
                << run.err;
            EXPECT_FALSE(fs::exists(work / "out.obj"));
            ++refused;
        }
        // Removing a file that does not exist is no error, so this serves both outcomes.
        fs::remove(work / "out.obj");
        EXPECT_EQ(Entries(), (std::set<std::string>{"fg.obj", "bg.obj"})) << "no temporary left";
    }
    EXPECT_GT(refused, 0u) << "no limit was tight enough to try the error";
    ToolProcess::Setup tight;
    // 24 MiB is about 25 MB, less than the 36 MB file, so the shortage comes while the foreground
    // is read.
    tight.addressSpace = rlim_t(24) << 20;
    EXPECT_NE(Run(Apply({"-o", "out.obj", "--no-cost-check"}), tight)
                  .err.find("quorvane: out of memory while reading fg.obj\n"),
              std::string::npos);
    // Small files, a large result: the command's phase is the one that runs out.
    Write("fg.obj", tooltest::QuadGrid(100, 1.0));
    Write("bg.obj", tooltest::QuadGrid(10, 0.05));
    ToolProcess::Setup command;
    // 48 MiB is 50331648 bytes, which the message shows in decimal units as 50.3 MB.
    command.addressSpace = rlim_t(48) << 20;
    command.environment = {"QUORVANE_THREADS=1"};
    const Finished foreseen = Run(Apply({"-o", "out.obj"}), command);
    EXPECT_TRUE(foreseen.exited && foreseen.status == 2) << foreseen.Describe();
    // Foreseen from the prediction, against the limit the system gives, before the command runs.
    EXPECT_TRUE(std::regex_search(foreseen.err, std::regex("^quorvane: 10000 copies make 1220201 points: the run is "
                                                          "predicted to take about [0-9.]+ MB of address space, and "
                                                          "the process may take 50.3 MB \\(ulimit -v\\); ")))
        << foreseen.err;
    // This phrase belongs to a shortage met during the command, so its absence shows that the run
    // was refused beforehand.
    EXPECT_EQ(foreseen.err.find("running the command"), std::string::npos) << foreseen.err;
    // The same run with the prediction's refusal turned off, so that the command starts and meets
    // the limit itself.
    const Finished run = Run(Apply({"-o", "out.obj", "--no-cost-check"}), command);
    EXPECT_TRUE(run.exited && run.status == 2) << run.Describe();
    // What the run held and was predicted to hold, and what to change.
    EXPECT_TRUE(std::regex_search(run.err, std::regex("quorvane: out of memory while running the command on fg\\.obj "
                                                      "\\(the run held [0-9.]+ MB at its peak; [0-9.]+ MB "
                                                      "predicted\\); --select a part of the foreground, take a "
                                                      "smaller background, or give the run more memory; nothing "
                                                      "written\n")))
        << run.err;
    EXPECT_FALSE(fs::exists(work / "out.obj"));
}

// A thread that cannot be started throws in C++, and an exception nobody catches aborts the
// process. The runs must end in a normal exit instead, with a mesh or with the usual memory error.
TEST_F(ToolSafetyTest, AWriterWhoseThreadsCannotStartStillEndsInAnError) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
#endif
    // Enough points for the OBJ writer to search them on several threads; at
    // some of these limits the mesh fits and a thread's stack does not.
    Write("fg.obj", tooltest::QuadGrid(100, 1.0));
    Write("bg.obj", tooltest::QuadGrid(6, 0.05));
    // The limit at which the mesh fits but a thread's stack does not shifts with the system and
    // the build, so a range of 15 limits is tried in place of one.
    for (rlim_t mebibytes = 60; mebibytes <= 200; mebibytes += 10) {
        SCOPED_TRACE(std::to_string(mebibytes) + " MiB of address space");
        ToolProcess::Setup setup;
        setup.addressSpace = mebibytes << 20;
        setup.environment = {"QUORVANE_THREADS=8"};
        const Finished run = Run(Apply({"-o", "out.obj", "--no-cost-check"}), setup);
        // This is the check the test is about: a run that was aborted has not exited.
        ASSERT_TRUE(run.exited) << run.Describe();
        if (run.status != 0) {
            EXPECT_EQ(run.status, 2) << run.Describe();
            EXPECT_NE(run.err.find("quorvane: out of memory while "), std::string::npos) << run.err;
        }
        fs::remove(work / "out.obj");
    }
}

TEST_F(ToolSafetyTest, OnePolygonOfAMillionCornersIsWrittenInTheMemoryItWasReadIn) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
#endif
    // A 26 MB file of one face: reading and parsing it need about 110 MiB of
    // address space; a writer that reserved room for the face's longest text
    // at once (66 bytes a corner) needed 30 MiB more than that.
    constexpr int kCorners = 1000000;
    std::string text = "vt 0 0\n", face = "f";
    for (int i = 0; i < kCorners; ++i) {
        const double angle = 2 * M_PI * i / kCorners;
        text += "v " + std::to_string(100 * std::cos(angle)) + " 0 " + std::to_string(100 * std::sin(angle)) + "\n";
        face += " " + std::to_string(i + 1);
    }
    Write("fg.obj", text + face + "\n");
    Write("bg.obj", kBackground);
    ToolProcess::Setup setup;
    // The limit sits between the two needs named above: over the 110 MiB for reading and under the
    // 140 MiB or so with the extra room. A change that makes the writer hold much more at once
    // fails here.
    setup.addressSpace = rlim_t(124) << 20;
    setup.environment = {"QUORVANE_THREADS=1"};
    // The prediction is left on, so it must also judge that this run fits.
    const Finished run = Run(Apply({"-o", "out.obj"}), setup);
    EXPECT_TRUE(run.exited && run.status == 0) << run.Describe();
    // One target polygon gets one copy of the two background triangles, and the large face itself
    // must still be there.
    EXPECT_EQ(CountLines(Read("out.obj"), "f "), 1u + 2u);
}

// ---- signals -----------------------------------------------------------------

struct CancelSignal {
    // `status` is the exit status expected after `signal`: 128 plus its number.
    int signal, status;
};
// On Linux these are signals 2, 15, 1, 3 and, on common processors, 24. The tool is expected to
// catch each of them and exit by itself, not to be killed by it.
constexpr CancelSignal kCancelSignals[] = {
    {SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}, {SIGQUIT, 131}, {SIGXCPU, 152},
};

// The tool has its handlers and sleeps: blocked where the test wants it.
bool Blocked(ToolProcess &tool) {
    // Sleep alone is not enough, because a signal sent before the handlers are in place would kill
    // the child in the default way. A tool that has ended also counts as true, so callers find out
    // from Wait() what happened and do not sit out the limit.
    return tooltest::WaitFor([&] {
        return !tool.Running() ||
               (tooltest::CatchesSignal(tool.pid(), SIGINT) && tooltest::ProcessState(tool.pid()) == 'S');
    });
}

TEST_F(ToolSafetyTest, ASignalWhileAnInputIsOpenedOrReadEndsTheRun) {
    WriteScene();
    ASSERT_EQ(mkfifo(Path("pipe.obj").c_str(), 0600), 0);
    // Five signals, two places to wait and one or two signals make 20 runs. The second signal
    // checks that an impatient user gets the same clean end as with one.
    for (const CancelSignal &cancel : kCancelSignals)
        for (bool opened : {false, true})
            for (int signals : {1, 2}) {
                SCOPED_TRACE(std::string(strsignal(cancel.signal)) + (opened ? ", reading" : ", opening") + ", " +
                             std::to_string(signals) + " signal(s)");
                Write("out.obj", kPrecious);
                ToolProcess tool(work, streams, {"apply", "--fg", "pipe.obj", "--bg", "bg.obj", "-o", "out.obj"}, {});
                int writer = -1;
                if (opened) {                            // half a file, and the writer holds on
                    ASSERT_TRUE(tooltest::WaitFor([&] {  // the tool has opened its end
                        writer = open(Path("pipe.obj").c_str(), O_WRONLY | O_NONBLOCK);
                        return writer >= 0 || !tool.Running();
                    }));
                    // These 11 bytes stop in the middle of the second vertex. As long as `writer`
                    // stays open the tool sees no end of input, so it sleeps in a read.
                    ASSERT_EQ(write(writer, "v 0 0 0\nv 1", 11), 11);
                }
                ASSERT_TRUE(Blocked(tool));
                for (int k = 0; k < signals; ++k) tool.Signal(cancel.signal);
                const Finished run = tool.Wait(std::chrono::seconds(10));
                // Closed after the wait, since closing earlier would give the tool an end of file
                // and let the read finish for another reason than the signal.
                if (writer >= 0) close(writer);
                EXPECT_TRUE(run.exited && run.status == cancel.status) << run.Describe();
                EXPECT_NE(run.err.find("quorvane: cancelled; nothing written\n"), std::string::npos) << run.err;
                EXPECT_EQ(Read("out.obj"), kPrecious);
            }
}

TEST_F(ToolSafetyTest, ASignalWhileOutputsArePutInPlaceLeavesEveryFileAsItWas) {
    // The mesh is prepared beside out.obj; the picture goes to a FIFO nobody
    // reads, where the run waits (in openat) with the mesh complete. Even
    // SIGKILL, which nothing can clean after, leaves no name behind.
    WriteScene();
    ASSERT_EQ(mkfifo(Path("picture.png").c_str(), 0600), 0);
    Write("out.obj", kPrecious);
    const std::set<std::string> before = Entries();
    std::vector<CancelSignal> signals(std::begin(kCancelSignals), std::end(kCancelSignals));
    // SIGKILL cannot be caught, so there is no exit status to expect; the -1 is not compared.
    signals.push_back({SIGKILL, -1});
    for (const CancelSignal &cancel : signals)
        for (int count : {1, 2}) {
            // A process that has been killed has nothing left to do with a second SIGKILL.
            if (cancel.signal == SIGKILL && count == 2) continue;
            SCOPED_TRACE(std::string(strsignal(cancel.signal)) + ", " + std::to_string(count) + " signal(s)");
            ToolProcess tool(work, streams, Apply({"-o", "out.obj", "--png", "picture.png"}), {});
            // Opening a FIFO for writing waits for a reader, so a tool sleeping in openat has come
            // as far as the picture. Sending the signal before that would test an earlier phase.
            ASSERT_TRUE(tooltest::WaitFor(
                [&] { return !tool.Running() || tooltest::WaitsInSystemCall(tool.pid(), SYS_openat); }));
            for (int k = 0; k < count; ++k) tool.Signal(cancel.signal);
            const Finished run = tool.Wait(std::chrono::seconds(10));
            if (cancel.signal == SIGKILL) EXPECT_EQ(run.signal, SIGKILL) << run.Describe();
            else EXPECT_TRUE(run.exited && run.status == cancel.status) << run.Describe();
            EXPECT_EQ(Read("out.obj"), kPrecious);
            EXPECT_EQ(Entries(), before) << "no temporary left";
            EXPECT_TRUE(fs::is_fifo(work / "picture.png"));
        }
}

TEST_F(ToolSafetyTest, ASignalWhileAStreamIsWrittenEndsTheRunWithEveryFileAsItWas) {
    // The mesh goes to a FIFO the test stops reading, the picture to a file.
    Write("fg.obj", tooltest::QuadGrid(40, 1.0));
    Write("bg.obj", tooltest::QuadGrid(8, 0.1));
    ASSERT_EQ(mkfifo(Path("out.obj").c_str(), 0600), 0);
    Write("picture.png", kPrecious);
    const std::set<std::string> before = Entries();
    ToolProcess tool(work, streams, Apply({"-o", "out.obj", "--png", "picture.png"}), {});
    const int fifo = open(Path("out.obj").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    char first[16];
    // The stream has begun; the pipe then fills.
    ASSERT_TRUE(tooltest::WaitFor([&] { return read(fifo, first, sizeof first) > 0 || !tool.Running(); }));
    ASSERT_TRUE(tool.Running()) << "the run never wrote to the FIFO";
    ASSERT_TRUE(Blocked(tool));
    tool.Signal(SIGINT);
    const Finished run = tool.Wait(std::chrono::seconds(10));
    // The reading end stays open until the tool has ended. Closed sooner, it would make the tool's
    // write fail with a broken pipe, and the run would end for that reason.
    close(fifo);
    EXPECT_TRUE(run.exited && run.status == 130) << run.Describe();
    // Bytes sent down a pipe cannot be taken back, so "nothing written" would be untrue here; the
    // message names the stream and says that files are unchanged.
    EXPECT_NE(run.err.find("quorvane: cancelled; out.obj got only part of its output (no file was changed)\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Read("picture.png"), kPrecious);
    EXPECT_EQ(Entries(), before) << "no temporary left";
}

TEST_F(ToolSafetyTest, CtrlCWhileTheCommandRunsCancelsItThroughItsMonitor) {
    // Long enough that the progress bar shows well before the end, even when
    // this test runs slowly (under valgrind) and the tool does not.
    Write("fg.obj", tooltest::QuadGrid(25, 1.0));
    Write("bg.obj", tooltest::QuadGrid(100, 0.01));
    Write("out.obj", kPrecious);
    const std::set<std::string> before = Entries();
    for (int signals : {1, 2}) {
        SCOPED_TRACE(std::to_string(signals) + " Ctrl-C");
        ToolProcess::Setup setup;
        // The progress bar is what tells the test that the command is under way, so this run needs
        // a terminal and leaves out --quiet.
        setup.terminal = true;
        setup.environment = {"QUORVANE_THREADS=1"};  // one run: long enough (a sliced run's cancel: sliced_run_test)
        ToolProcess tool(work, streams, {"apply", "--fg", "fg.obj", "--bg", "bg.obj", "-o", "out.obj"}, setup);
        ASSERT_TRUE(
            tooltest::WaitFor([&] { return !tool.Running() || tool.TerminalText().find('%') != std::string::npos; }));
        // The wait above also ends when the tool does, so this separates a command that finished
        // too soon from one caught at work.
        ASSERT_TRUE(tool.Running()) << "the command ended before the test could stop it";
        for (int k = 0; k < signals; ++k) tool.Signal(SIGINT);
        const Finished run = tool.Wait(std::chrono::seconds(20));
        EXPECT_TRUE(run.exited && run.status == 130) << run.Describe();
        EXPECT_NE(run.err.find("quorvane: cancelled; nothing written"), std::string::npos) << run.err;
        EXPECT_TRUE(Read("out.obj") == kPrecious) << "out.obj was changed";  // not a diff of a whole output
        EXPECT_EQ(Entries(), before) << "no temporary left";
    }
}

}  // namespace

namespace {

TEST_F(ToolSafetyTest, CtrlCWhileThePictureIsDrawnStopsTheDrawing) {
    // 3,600 copies each nearly as large as the whole foreground: seconds of drawing.
    Write("fg.obj", tooltest::QuadGrid(60, 1.0));
    Write("bg.obj", tooltest::QuadGrid(4, 10.0));
    Write("out.obj", kPrecious);
    Write("picture.png", kPrecious);
    const std::set<std::string> before = Entries();
    for (int signals : {1, 2}) {
        SCOPED_TRACE(std::to_string(signals) + " Ctrl-C");
        ToolProcess::Setup setup;
        setup.terminal = true;
        ToolProcess tool(work, streams,
                         {"apply", "--fg", "fg.obj", "--bg", "bg.obj", "-o", "out.obj", "--png", "picture.png"}, setup);
        // The word on the terminal marks the phase: the command is done and its mesh is ready by
        // then, and still neither output may be put in place after the cancel.
        ASSERT_TRUE(tooltest::WaitFor(
            [&] { return !tool.Running() || tool.TerminalText().find("drawing") != std::string::npos; }));
        ASSERT_TRUE(tool.Running()) << "the drawing ended before the test could stop it";
        for (int k = 0; k < signals; ++k) tool.Signal(SIGINT);
        const Finished run = tool.Wait(std::chrono::seconds(20));
        EXPECT_TRUE(run.exited && run.status == 130) << run.Describe();
        EXPECT_NE(run.err.find("quorvane: cancelled; nothing written"), std::string::npos) << run.err;
        EXPECT_EQ(Read("out.obj"), kPrecious);
        // Mesh and picture are checked together because a cancelled run must not leave a new mesh
        // beside an old picture.
        EXPECT_EQ(Read("picture.png"), kPrecious);
        EXPECT_EQ(Entries(), before) << "no temporary left";
    }
}

}  // namespace
