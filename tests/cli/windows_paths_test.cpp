// The text of Windows paths and command lines as the Windows build reads it
// (platform/windows_paths.h, platform/quote_mistake.h): string work, tried
// here on every build with the forms wine cannot give (UNC shares, ports).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/path_parts.h"
#include "platform/quote_mistake.h"
#include "platform/windows_paths.h"

namespace {

// The prefix goes only when a drive with a slash follows it, or UNC in either case as a whole
// part, whose tail gets its two leading backslashes back: \\?\UNC\server\share\fg.obj gives
// \\server\share\fg.obj. Anything else comes back as given: a Volume name has no drive form, UNCLE
// merely begins with UNC, and a bare C: would mean the drive's current folder.
TEST(WindowsPaths, ANamespacePrefixGivesWayToThePlainPathItStandsFor) {
    struct Case {
        const char *path, *plain;
    } cases[] = {
        // clang-format off
        {R"(\\?\C:\My Meshes\fg.obj)",        R"(C:\My Meshes\fg.obj)"},
        {R"(\\?\UNC\server\share\fg.obj)",    R"(\\server\share\fg.obj)"},
        {R"(\\?\unc\server\share\fg.obj)",    R"(\\server\share\fg.obj)"},
        {R"(\\.\C:\fg.obj)",                  R"(C:\fg.obj)"},
        {R"(//?/c:/meshes/fg.obj)",           R"(c:/meshes/fg.obj)"},
        {R"(\\server\share\fg.obj)",          R"(\\server\share\fg.obj)"},
        {R"(C:\fg.obj)",                      R"(C:\fg.obj)"},
        {R"(fg.obj)",                         R"(fg.obj)"},
        {R"(\\?\Volume{6b1c}\fg.obj)",        R"(\\?\Volume{6b1c}\fg.obj)"},
        {R"(\\.\NUL)",                        R"(\\.\NUL)"},
        {R"(\\?\UNCLE\fg.obj)",               R"(\\?\UNCLE\fg.obj)"},
        {R"(\\?\C:)",                         R"(\\?\C:)"},
        {"",                                  ""},
        // clang-format on
    };
    for (const Case &c : cases) EXPECT_EQ(tool::WithoutNamespacePrefix(c.path), c.plain) << c.path;
}

// Only the part of the last entry before its first dot decides, so out/con.tar.gz is CON while
// console.obj, com0 and com10 are files. A namespace prefix makes the rule stricter: the device
// name must then be all that follows it, so \\.\nul.obj and \\?\C:\dir\nul are files. The answer
// is in capitals, and an empty one means an ordinary file.
TEST(WindowsPaths, AReservedNameIsItsDeviceInAnyFolderCaseAndExtension) {
    struct Case {
        const char *path, *device;
    } cases[] = {
        // clang-format off
        {"con", "CON"},             {"NUL", "NUL"},             {"nul.obj", "NUL"},
        {"Con.Obj", "CON"},         {"aux", "AUX"},             {"prn.txt", "PRN"},
        {"com1", "COM1"},           {"COM9.txt", "COM9"},       {"lpt3", "LPT3"},
        {R"(sub\nul)", "NUL"},      {R"(C:\dir\lpt1.obj)", "LPT1"}, {"C:nul", "NUL"},
        {"out/con.tar.gz", "CON"},  {"nul:", "NUL"},
        {R"(\\.\nul)", "NUL"},      {R"(\\.\COM3)", "COM3"},    {R"(\\?\NUL)", "NUL"},
        // Files:
        {"console.obj", ""},        {"com0", ""},               {"com10", ""},
        {"lpt", ""},                {"nulx.obj", ""},           {R"(nul\x.obj)", ""},
        {R"(\\?\C:\dir\nul)", ""},  {R"(\\.\nul.obj)", ""},     {"-", ""},
        {"out.obj", ""},            {"", ""},
        // clang-format on
    };
    for (const Case &c : cases) EXPECT_EQ(tool::DeviceName(c.path), c.device) << c.path;
}

TEST(WindowsPaths, TheLastEntryStartsAfterEitherSlashOrADrivesColon) {
    struct Case {
        const char *path;
        size_t start;
    } cases[] = {
        {R"(C:\my.dir\out)", 10}, {"C:out.obj", 2},   {"dir/out.obj", 4},
        {"out.obj", 0},           {R"(\\?\C:\x)", 7}, {R"(dir\)", 4},
    };
    // The start is an index into the text: in C:\my.dir\out the last backslash is at 9, so the
    // entry starts at 10. A path that ends in a slash gives its own length, here 4, which is an
    // empty entry.
    for (const Case &c : cases) EXPECT_EQ(tool::WindowsEntryStart(c.path), c.start) << c.path;
#ifndef _WIN32
    // Here a backslash is part of a name: only '/' parts the path.
    EXPECT_EQ(tool::NameExtension("my.dir/out"), "");
    // The extension is compared in lower case with its dot, so a caller need not test for .OBJ as
    // well.
    EXPECT_EQ(tool::NameExtension("my.dir/out.OBJ"), ".obj");
    // Outside Windows the prefix is an ordinary run of characters in a file name, and taking it
    // off would open another file.
    EXPECT_EQ(tool::PlainPath(R"(\\?\C:\fg.obj)"), R"(\\?\C:\fg.obj)");
#endif
}

// Windows argument splitting reads a backslash and a quote as a literal quote, so the quoted text
// runs on into the arguments after it. Each list here is what arrives after that splitting: the
// second case typed --bg and -o as arguments of their own, but they come inside the path. D: keeps
// its backslash in the suggestion, because D: alone means another folder.
TEST(QuoteMistake, ABackslashBeforeAClosingQuoteIsNamedWithWhatWasMeant) {
    struct Case {
        std::vector<std::string> args;
        std::string problem;
    } cases[] = {
        {{"info", R"(C:\My Meshes\sub dir")"},
         R"(a backslash before the closing quote of "C:\My Meshes\sub dir\" keeps the quote in the argument; )"
         "did you mean `C:\\My Meshes\\sub dir`?"},
        {{"apply", "--fg", R"(C:\My Meshes\sub dir" --bg bg.obj -o out.obj)"},
         R"(a backslash before the closing quote of "C:\My Meshes\sub dir\" keeps the quote in the argument, )"
         "which then takes in --bg bg.obj -o out.obj; did you mean `C:\\My Meshes\\sub dir`?"},
        {{"apply", R"(--fg=C:\meshes" -o out.obj)"},
         R"(a backslash before the closing quote of --fg="C:\meshes\" keeps the quote in the argument, which )"
         "then takes in -o out.obj; did you mean `C:\\meshes`?"},
        {{"info", R"(D:")"},
         R"(a backslash before the closing quote of "D:\" keeps the quote in the argument; did you mean `D:\`?)"},
        // Quotes meant as they are, and none at all:
        {{"apply", "--select", R"(surface:Big "Rock" Face)"}, ""},
        {{"apply", "--select", R"(surface:"Rock")"}, ""},
        {{"info", "\""}, ""},
        {{"apply", "--fg", "fg.obj", "--bg", "bg.obj", "-o", "out.obj"}, ""},
    };
    // The last argument labels a failure because in each mistaken case it is the one holding the
    // stray quote.
    for (const Case &c : cases) EXPECT_EQ(tool::BackslashQuoteMistake(c.args), c.problem) << c.args.back();
}

}  // namespace
