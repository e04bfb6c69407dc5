// The commit, the step that puts a run's outputs in place, stopped at each
// of its system calls that add, rename or remove a name (the tool traced,
// tests/cli/traced_tool.h): killed just before or just after each, every
// output holds either its old contents or the whole new ones, whatever
// temporary is left is removed by the next run onto any output in that
// folder, which says so; and when putting back an output fails, its old
// contents stay under a name that no later run removes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "tests/cli/tool_fixture.h"
#include "tests/cli/traced_tool.h"

namespace fs = std::filesystem;
using tooltest::AtNameChange;
using tooltest::Finished;
using tooltest::NameChange;

namespace {

const char kBackground[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n";
constexpr char kOldMesh[] = "the old mesh\n", kOldPicture[] = "the old picture\n";

// Which outputs are there before the run, and how.
struct Scene {
    const char *what;
    bool meshExists, meshHardLinked, pictureExists;
};

const Scene kScenes[] = {
    {"a mesh replaced, a new picture", true, false, false},
    {"a mesh and a picture replaced", true, false, true},
    {"a new mesh, a picture replaced", false, false, true},
    {"a hard-linked mesh rewritten in place, a picture replaced", true, true, true},
    {"a hard-linked mesh rewritten in place, a new picture", true, true, false},
};

struct ToolCommitTest : tooltest::ToolFolders {
    const std::vector<std::string> kApply = {"apply", "--fg",    "fg.obj", "--bg",    "bg.obj",
                                             "-o",    "out.obj", "--png",  "out.png", "--quiet"};
    std::string newMesh, newPicture;  // what the run writes when nothing stops it

    void SetUp() override {
        ToolFolders::SetUp();
        if (!tooltest::CanTraceTool()) GTEST_SKIP() << "the tool cannot be traced here (ptrace)";
        Lay({"", false, false, false});
        const Finished run = Run(kApply);
        ASSERT_TRUE(run.exited && run.status == 0) << run.Describe();
        newMesh = Read("out.obj"), newPicture = Read("out.png");
    }
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto &entry : fs::directory_iterator(work)) names.insert(entry.path().filename().string());
        return names;
    }
    // The folder as `scene` has it before the run.
    void Lay(const Scene &scene) const {
        for (const auto &entry : fs::directory_iterator(work)) fs::remove_all(entry.path());
        Write("fg.obj", tooltest::kTwoSurfaces);
        Write("bg.obj", kBackground);
        if (scene.meshExists) Write("out.obj", kOldMesh);
        if (scene.meshHardLinked) fs::create_hard_link(work / "out.obj", work / "link.obj");
        if (scene.pictureExists) Write("out.png", kOldPicture);
    }
    // Each output either as it was or whole and new; a hard link sees what its name holds.
    void ExpectEachOutputOldOrNew(const Scene &scene) const {
        const std::string mesh = fs::exists(work / "out.obj") ? Read("out.obj") : "(none)";
        const std::string picture = fs::exists(work / "out.png") ? Read("out.png") : "(none)";
        EXPECT_TRUE(mesh == newMesh || mesh == (scene.meshExists ? kOldMesh : "(none)")) << "out.obj: " << mesh;
        EXPECT_TRUE(picture == newPicture || picture == (scene.pictureExists ? kOldPicture : "(none)"))
            << "out.png: " << picture.substr(0, 40);
        if (scene.meshHardLinked) {
            EXPECT_EQ(Read("link.obj"), mesh);
        }
    }
};

std::set<std::string> Temporaries(const std::set<std::string> &entries) {
    std::set<std::string> found;
    for (const std::string &name : entries)
        if (name.find(".quorvane-") != std::string::npos) found.insert(name);
    return found;
}

TEST_F(ToolCommitTest, AKillAtAnyStepLeavesEachOutputOldOrNewAndTheNextRunInTheFolderRemovesWhatIsLeft) {
    for (const Scene &scene : kScenes)
        for (const auto when : {AtNameChange::KillBefore, AtNameChange::KillAfter})
            for (int step = 0;; ++step) {
                SCOPED_TRACE(std::string(scene.what) +
                             (when == AtNameChange::KillBefore ? ": killed before" : ": killed after") +
                             " name change " + std::to_string(step));
                Lay(scene);
                const tooltest::TracedRun run =
                    tooltest::RunTraced(work, streams, kApply, [&](const NameChange &change) {
                        return AtNameChange{change.index == step ? when : AtNameChange::Go};
                    });
                if (!run.killed) {  // every step tried: the run went through
                    EXPECT_TRUE(run.finished.exited && run.finished.status == 0) << run.finished.Describe();
                    EXPECT_EQ(Read("out.obj"), newMesh);
                    EXPECT_EQ(Temporaries(Entries()), std::set<std::string>{});
                    break;
                }
                EXPECT_EQ(run.finished.signal, SIGKILL) << run.finished.Describe();
                ExpectEachOutputOldOrNew(scene);
                std::set<std::string> expected = Entries();
                const std::set<std::string> left = Temporaries(expected);
                // The next run, onto another file of the folder.
                const Finished later = Run({"apply", "--fg", "fg.obj", "--bg", "bg.obj", "-o", "later.obj"});
                EXPECT_TRUE(later.exited && later.status == 0) << later.Describe();
                for (const std::string &name : left) {
                    EXPECT_NE(later.err.find("quorvane: removed " + name + ", a temporary of "), std::string::npos)
                        << later.err;
                    expected.erase(name);
                }
                expected.insert("later.obj");
                EXPECT_EQ(Entries(), expected);
            }
}

TEST_F(ToolCommitTest, AFailedPutBackKeepsTheOldContentsUnderANameNoLaterRunRemoves) {
    const Scene bothReplaced = kScenes[1];
    Lay(bothReplaced);
    // The picture's exchange fails, and so does putting the mesh back.
    const tooltest::TracedRun run = tooltest::RunTraced(work, streams, kApply, [](const NameChange &change) {
        const bool fails = change.call == SYS_renameat2 && (change.sameCall == 1 || change.sameCall == 2);
        return fails ? AtNameChange{AtNameChange::Fail, EIO} : AtNameChange{};
    });
    EXPECT_TRUE(run.finished.exited && run.finished.status == 2) << run.finished.Describe();
    EXPECT_NE(run.finished.err.find("quorvane: out.png: cannot be put in place: Input/output error; out.obj could "
                                    "not be put back (Input/output error) and holds the new result, its old "
                                    "contents kept as out.obj.quorvane-kept-old\n"),
              std::string::npos)
        << run.finished.err;
    EXPECT_EQ(Read("out.obj"), newMesh);
    EXPECT_EQ(Read("out.obj.quorvane-kept-old"), kOldMesh);
    EXPECT_EQ(Read("out.png"), kOldPicture);
    EXPECT_EQ(Entries(),
              (std::set<std::string>{"fg.obj", "bg.obj", "out.obj", "out.png", "out.obj.quorvane-kept-old"}));
    const Finished later = Run(kApply);
    EXPECT_TRUE(later.exited && later.status == 0) << later.Describe();
    EXPECT_EQ(Read("out.obj.quorvane-kept-old"), kOldMesh);
}

}  // namespace
