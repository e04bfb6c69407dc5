// The built module as a host sees it: loaded with the platform's loader, its
// descriptor read by its fixed layout, its command run through the loader.
#include <gtest/gtest.h>

#include <cstring>

#include "clone/activate.h"
#include "sim/host/module_loader.h"
#include "sim/document/scene.h"

namespace {

// Assembles the word from single bytes, lowest offset least significant, so the result depends on
// neither the machine's byte order nor alignment: bytes 94 19 12 04 give 0x04121994. Each byte is
// widened before its shift, because a set top bit shifted as a plain int would reach the sign.
uint32_t Word(const unsigned char *bytes, size_t offset) {
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

// Copies the eight bytes in the machine's own order; memcpy avoids a misaligned or wrongly typed
// read. It presumes 64-bit pointers.
uint64_t Pointer(const unsigned char *bytes, size_t offset) {
    uint64_t value = 0;
    std::memcpy(&value, bytes + offset, 8);
    return value;
}

// The initializer of library writes to error, so error must stay declared before it. The assertion
// in SetUp keeps a test body from running without a library, which is why the tests dereference it
// unchecked.
struct ModuleTest : ::testing::Test {
    std::string error;
    std::unique_ptr<sim::ModuleLibrary> library = sim::ModuleLibrary::Open(QUORVANE_MODULE_PATH, error);
    void SetUp() override { ASSERT_TRUE(library) << error; }
};

TEST_F(ModuleTest, DescriptorReadAsRawBytes) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(library->descriptor());
    EXPECT_EQ(Word(bytes, 0), 0x04121994u);  // little-endian words
    EXPECT_EQ(Word(bytes, 4), 3u);
    EXPECT_EQ(Word(bytes, 8), 0x300u);
    EXPECT_EQ(Word(bytes, 12), 0u);
    // The four words fill bytes 0 to 15, so the eight-byte pointers start at 16, 24 and 32.
    for (size_t offset : {16, 24, 32}) EXPECT_NE(Pointer(bytes, offset), 0u) << offset;

    const ServerRecord *servers = library->descriptor()->serverDefs;
    EXPECT_STREQ(servers[0].className, "CommandSequence");
    EXPECT_STREQ(servers[0].name, "Quorvane LE");
    ASSERT_NE(servers[0].tagInfo, nullptr);
    EXPECT_EQ(servers[0].tagInfo[0].string, nullptr);  // the tag list ends at once
    EXPECT_EQ(servers[0].tagInfo[0].tag, 0u);
    const ServerRecord end{};
    EXPECT_EQ(std::memcmp(&servers[1], &end, sizeof end), 0) << "one server before the null record";
}

TEST_F(ModuleTest, StartupAlwaysGivesFourAndShutdownTakesAnything) {
    const ModuleDescriptor *descriptor = library->descriptor();
    // Startup is repeated with no shutdown between, and the 4 is only compared as a pointer value,
    // never dereferenced.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(descriptor->startup(), reinterpret_cast<void *>(uintptr_t(4)));
    descriptor->shutdown(nullptr);
    descriptor->shutdown(reinterpret_cast<void *>(uintptr_t(4)));
}

TEST_F(ModuleTest, LoaderRefusesAForeignDescriptor) {
    ModuleDescriptor foreign = *library->descriptor();
    // The unary plus turns each lambda into a plain function pointer; without it the three would
    // have different types and the braced list could not be deduced.
    for (auto spoil :
         {+[](ModuleDescriptor &d) { d.sysSync = 0x12345678; }, +[](ModuleDescriptor &d) { d.sysVersion = 2; },
          +[](ModuleDescriptor &d) { d.sysMachine = 0x200; }}) {
        ModuleDescriptor copy = foreign;
        spoil(copy);
        std::string why;
        EXPECT_EQ(sim::ModuleSession::Start(&copy, why), nullptr);
        EXPECT_FALSE(why.empty());
    }
    std::string why;
    // This descriptor is unspoiled, so the refusal comes from the requested server name alone.
    EXPECT_EQ(sim::ModuleSession::Start(&foreign, why, "CommandSequence", "Other"), nullptr);
}

TEST_F(ModuleTest, TheLoadedCommandBuildsWhatTheLinkedOneBuilds) {
    // Both hosts must be built by the same steps, since their whole descriptions are compared
    // after activation.
    auto build = [](sim::Host &host) {
        sim::TwoLayers layers = sim::MakeTwoLayers(host.document);
        sim::Shape grid = sim::AddGrid(host.document, layers.fg, 3, 2);
        sim::SelectAll(host.document, grid);
        sim::AddPlanarUVs(host.document, sim::AddCube(host.document, layers.bg, 0.5));
    };
    sim::Host loaded, linked;
    build(loaded);
    build(linked);
    auto session = sim::ModuleSession::Start(library->descriptor(), error);
    ASSERT_TRUE(session) << error;
    EXPECT_EQ(session->serverData(), reinterpret_cast<void *>(uintptr_t(4)));
    EXPECT_EQ(session->Activate(loaded), AFUNC_OK);
    EXPECT_EQ(linked.Activate(CloneActivate), AFUNC_OK);
    EXPECT_EQ(sim::DescribeDocument(loaded.document), sim::DescribeDocument(linked.document));
    // A 3 by 2 grid has 4 * 3 = 12 points and 6 polygons, and each polygon receives the cube's 8
    // points: 60 in all.
    EXPECT_EQ(loaded.document.layer(0).pointCount(), 12u + 6u * 8u);  // the grid and its copies
    EXPECT_EQ(loaded.document.layer(1).pointCount(), 8u);
    EXPECT_EQ(loaded.BreachReport(), "");
}

}  // namespace
