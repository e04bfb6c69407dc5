// Whether a file's final path lies beneath its input's folder's, as the
// Windows build's OpenInputBeneath tells it (platform/final_path_beneath.h):
// tried here on every build with the forms wine cannot give (UNC shares, NT
// device names, names that differ only in case).
#include <gtest/gtest.h>

#include "platform/final_path_beneath.h"

namespace {

TEST(FinalPathBeneath, AFileIsBeneathOnlyWhenItsPathGoesOnPastTheFolderAtASeparator) {
    struct Case {
        const wchar_t *folder, *file;
        bool beneath;
    } cases[] = {
        // clang-format off
        {LR"(\\?\C:\in)",                     LR"(\\?\C:\in\buf.bin)",                  true},
        {LR"(\\?\C:\in)",                     LR"(\\?\C:\in\data\sub\buf.bin)",         true},
        {LR"(\\?\C:\in\)",                    LR"(\\?\C:\in\buf.bin)",                  true},
        {LR"(\\?\C:\)",                       LR"(\\?\C:\buf.bin)",                     true},
        {LR"(\\?\UNC\server\share\in)",       LR"(\\?\UNC\server\share\in\buf.bin)",    true},
        {LR"(\Device\HarddiskVolume3\in)",    LR"(\Device\HarddiskVolume3\in\buf.bin)", true},
        // A sibling whose name starts with the folder's.
        {LR"(\\?\C:\in)",                     LR"(\\?\C:\inner\buf.bin)",               false},
        {LR"(\\?\C:\in)",                     LR"(\\?\C:\in.bin)",                      false},
        // Where a link out lands: elsewhere on the drive, another drive, another share, another volume.
        {LR"(\\?\C:\in)",                     LR"(\\?\C:\Windows\win.ini)",             false},
        {LR"(\\?\C:\in)",                     LR"(\\?\D:\in\buf.bin)",                  false},
        {LR"(\\?\UNC\server\share\in)",       LR"(\\?\UNC\server\other\in\buf.bin)",    false},
        {LR"(\Device\HarddiskVolume3\in)",    LR"(\Device\HarddiskVolume4\in\buf.bin)", false},
        // The final path of a folder that differs only in case is another folder's.
        {LR"(\\?\C:\in)",                     LR"(\\?\C:\IN\buf.bin)",                  false},
        // The folder itself, and what is no entry of it.
        {LR"(\\?\C:\in)",                     LR"(\\?\C:\in)",                          false},
        {LR"(\\?\C:\in)",                     LR"(\\?\C:\in\)",                         false},
        {LR"(\\?\C:\in)",                     LR"(\\?\C:\in\\buf.bin)",                 false},
        {LR"()",                              LR"(\\?\C:\in\buf.bin)",                  false},
        // clang-format on
    };
    for (const Case &c : cases)
        EXPECT_EQ(tool::FinalPathIsBeneath(c.folder, c.file), c.beneath)
            << testing::PrintToString(std::wstring(c.folder)) << " " << testing::PrintToString(std::wstring(c.file));
}

}  // namespace
