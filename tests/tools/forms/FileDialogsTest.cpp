// The extension a saved name gets from the chosen file type.
#include <gtest/gtest.h>

#include "tools/framework/forms/FileDialogs.h"

using namespace Quorvex;

TEST(FileDialogs, ASavedNameWithoutExtensionGetsTheFiltersOne)
{
    const FileFilter compilation{"Korvane compilation", {"*.vxcl"}};
    const FileFilter any{"All files", {"*"}};
    const FileFilter anyWithDot{"All files", {"*.*"}};
    struct Case {
        const char* path;
        const FileFilter& filter;
        const char* saved;
    };
    const Case cases[] = {
        {"/home/u/backup", compilation, "/home/u/backup.vxcl"},
        {"/home/u/backup.vxcl", compilation, "/home/u/backup.vxcl"},
        // A name with an extension of its own keeps it.
        {"/home/u/backup.xml", compilation, "/home/u/backup.xml"},
        // A dot in a folder name is not the file's extension.
        {"/home/u/my.discs/backup", compilation, "/home/u/my.discs/backup.vxcl"},
        // A hidden file's leading dot is not an extension either.
        {"/home/u/.backup", compilation, "/home/u/.backup.vxcl"},
        {"/home/u/backup", any, "/home/u/backup"},
        {"/home/u/backup", anyWithDot, "/home/u/backup"},
        // Cancelled stays cancelled.
        {"", compilation, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithDefaultExtension(c.path, c.filter), c.saved) << c.path;
}
