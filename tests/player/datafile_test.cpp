// Data-file lookup over scratch trees that stand for a build tree and an installed copy.
#include "player/datafile.h"

#include <gtest/gtest.h>

#include "tests/support/scratch.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using vorn_test::ScopedChdir;
using vorn_test::TempDir;

class DataFileTest : public ::testing::Test {
protected:
    TempDir cwd;
    TempDir tree;
    std::string Exe() const { return tree.Path() + "/bin/vornplay"; }
};

TEST_F(DataFileTest, CurrentDirectoryWins) {
    cwd.Write("gfx/play.bmp", "here");
    tree.Write("bin/data/gfx/play.bmp", "there");
    ScopedChdir in(cwd.Path());
    EXPECT_EQ(FindDataFileFrom("gfx/play.bmp", Exe()), "gfx/play.bmp");
}

TEST_F(DataFileTest, DataBesideTheExecutable) {
    tree.Write("bin/data/gfx/play.bmp", "x");
    tree.Write("bin/data/hello.chr", "x");
    ScopedChdir in(cwd.Path());
    EXPECT_EQ(FindDataFileFrom("gfx/play.bmp", Exe()), tree.Path() + "/bin/data/gfx/play.bmp");
    EXPECT_EQ(FindDataFileFrom("hello.chr", Exe()), tree.Path() + "/bin/data/hello.chr");
    EXPECT_EQ(DataDirectory(Exe()), tree.Path() + "/bin/data/");
}

TEST_F(DataFileTest, InstalledShareDirectory) {
    tree.Write("share/vornplay/hello.chr", "x");
    tree.Write("bin/vornplay", "");
    ScopedChdir in(cwd.Path());
    EXPECT_EQ(FindDataFileFrom("hello.chr", Exe()), tree.Path() + "/bin/../share/vornplay/hello.chr");
}

TEST_F(DataFileTest, BuildTreeDataComesBeforeTheShareDirectory) {
    tree.Write("bin/data/hello.chr", "x");
    tree.Write("share/vornplay/hello.chr", "x");
    tree.Write("share/vornplay/azertfr.map", "x");
    ScopedChdir in(cwd.Path());
    EXPECT_EQ(FindDataFileFrom("hello.chr", Exe()), tree.Path() + "/bin/data/hello.chr");
    // One data directory: a file only in the other one is not found.
    EXPECT_EQ(FindDataFileFrom("azertfr.map", Exe()), "azertfr.map");
}

TEST_F(DataFileTest, MissingNamesComeBackUnchanged) {
    tree.Write("bin/data/hello.chr", "x");
    tree.Write("bin/data/gfx/sub/x.bmp", "x");
    tree.Write("bin/secret.txt", "x");
    ScopedChdir in(cwd.Path());
    const char* names[] = {"nothere.chr", "gfx", "gfx/sub", "../secret.txt", "gfx/../hello.chr", "gfx/sub/..",
                           "/nonexistent/hello.chr", ""};
    for (const char* name : names) EXPECT_EQ(FindDataFileFrom(name, Exe()), name) << name;
    // No data directory at all.
    TempDir bare;
    EXPECT_EQ(FindDataFileFrom("hello.chr", bare.Path() + "/vornplay"), "hello.chr");
    EXPECT_EQ(DataDirectory(bare.Path() + "/vornplay"), "");
}

TEST_F(DataFileTest, AbsoluteAndDotDotNamesWorkFromTheCurrentDirectory) {
    const std::string absolute = cwd.Write("sub/a.bmp", "x");
    cwd.Write("b.bmp", "x");
    ScopedChdir in(cwd.Path() + "/sub");
    EXPECT_EQ(FindDataFileFrom(absolute.c_str(), Exe()), absolute);
    EXPECT_EQ(FindDataFileFrom("../b.bmp", Exe()), "../b.bmp");
}

TEST_F(DataFileTest, OwnExecutableIsUsedByDefault) {
    // The test program has no data directory of its own, so a name not in the current directory
    // comes back unchanged and the player's build tree answers for its own executable.
    ScopedChdir in(cwd.Path());
    EXPECT_EQ(FindDataFile("no-such-file.chr"), "no-such-file.chr");
    EXPECT_EQ(DataDirectory(VORN_BINARY_DIR "/vornplay"), VORN_BINARY_DIR "/data/");
}

}  // namespace
