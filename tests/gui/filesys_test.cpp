// The file dialog's file services on scratch directories: drives and their remembered
// directories, listings with masks, links and damaged trees, sorting and the name conversions.
#include "gui/filesys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
using vorn_test::ScopedChdir;
using vorn_test::TempDir;

std::vector<std::string> Reals(const std::vector<ShownName>& names) {
    std::vector<std::string> out;
    for (const ShownName& n : names) out.push_back(n.real);
    return out;
}

// Takes its argument by value, so the caller's list keeps its order. Tests use it where the
// listing has not been through SortNames, because a file system hands out entries in no set order.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// UTF-8 written out by hand from the encoding's bit layout.
std::string Utf8(uint32_t code) {
    std::string s;
    // Each branch puts the high bits behind a lead byte and six bits in each byte after it. The
    // shift binds tighter than & and |, so the terms need no more brackets. U+00E9 gives 0xC0 | 3
    // = C3, then 0x80 | 0x29 = A9. Surrogates are not refused here, so a caller looping over code
    // points has to leave them out.
    if (code < 0x80) {
        s += static_cast<char>(code);
    } else if (code < 0x800) {
        s += static_cast<char>(0xC0 | code >> 6);
        s += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        s += static_cast<char>(0xE0 | code >> 12);
        s += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | code >> 18);
        s += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (code & 0x3F));
    }
    return s;
}

// Runs `body` as an unprivileged user in a child process (permission bits do not stop root)
// and expects it to exit with 0.
template <typename Body>
void AsUnprivileged(Body body) {
    // The int that body returns becomes the child's exit code. The child works on a copy of the
    // process, so directory changes and other state set in body do not reach the parent.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group has to go first, since after setuid the process no longer has the right to
        // change it. When the tests already run as an ordinary user, nothing is switched. Exit
        // code 99 tells a failed switch from the small codes the bodies return.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
        // _exit rather than a return or exit, so the child runs no destructors or exit handlers.
        // Otherwise it could clean up scratch directories the parent still uses, or go on running
        // the remaining tests.
        _exit(body());
    }
    int status = 0;
    // A failing ASSERT here leaves only this helper, not the test that called it, so the callers'
    // lines that restore permissions still run.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- names ----

TEST(ShownName, EveryCodePointOfLatin1ShowsAsItselfAndEveryOtherAsOneQuestionMark) {
    for (uint32_t code = 0; code <= 0x10FFFF; ++code) {
        // Surrogates are not characters and have no valid UTF-8 form. The next test feeds one as
        // raw bytes and expects a mark for each byte.
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        // The gap from 0x7F to 0x9F is DEL and the C1 control codes, which show as a question mark
        // just like those below 0x20.
        const bool printable = (code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF);
        const std::string expected(1, printable ? static_cast<char>(code) : '?');
        const std::string got = ShownFromReal(Utf8(code));
        // A plain comparison with FAIL stops at the first wrong code point. An EXPECT in this loop
        // could print over a million failures.
        if (got != expected) FAIL() << "U+" << std::hex << code << ": expected " << expected << " got " << got;
    }
}

TEST(ShownName, BytesThatAreNotUtf8ShowAsOneQuestionMarkEach) {
    // The damaged rows expect one mark per bad byte, while a valid character outside the set gives
    // one mark for all its bytes. In "\xC3(" the bracket survives, so a broken lead byte must not
    // swallow what follows it. When adding rows, note that a hex escape takes in any hex digit
    // after it, so a letter from a to f there needs a split literal.
    struct Case {
        std::string real, shown;
    } cases[] = {
        {"\xE9t\xE9.mpg", "?t?.mpg"},          // ISO-8859-1 bytes on disk
        {"\xC0\xAF", "??"},                    // overlong '/'
        {"\xE0\x80\xAF", "???"},               // overlong, three bytes
        {"\xED\xA0\x80", "???"},               // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", "????"},          // past U+10FFFF
        {"a\xC3", "a?"},                       // cut short at the end
        {"\xC3(", "?("},                       // a lead byte without its follower
        {"\x80\xBF", "??"},                    // lone continuation bytes
        {"\xFF\xFE", "??"},
        {"tab\there\n\x7F", "tab?here??"},     // control bytes
        {"\xC3\xA9t\xC3\xA9.mpg", "\xE9t\xE9.mpg"},
        {"\xF0\x9F\x8E\xAC film", "? film"},   // one character outside the set, one mark
    };
    for (const Case& c : cases) EXPECT_EQ(ShownFromReal(c.real), c.shown) << "real: " << c.real;
}

TEST(ShownName, EveryTypedByteBecomesItsUtf8AndShowsBackAsItself) {
    for (int b = 0; b < 256; ++b) {
        const std::string typed(1, static_cast<char>(b));
        EXPECT_EQ(RealFromTyped(typed), Utf8(static_cast<uint32_t>(b))) << "byte " << b;
        const bool printable = (b >= 0x20 && b < 0x7F) || b >= 0xA0;
        // Control bytes are converted to UTF-8 like the rest but show as a question mark, so only
        // printable bytes can make the round trip.
        if (printable) {
            EXPECT_EQ(ShownFromReal(RealFromTyped(typed)), typed) << "byte " << b;
        }
    }
    EXPECT_EQ(RealFromTyped("\xE9t\xE9.mpg"), "\xC3\xA9t\xC3\xA9.mpg");
}

// The root directory is the case that matters most: "/" with "a.mpg" must give "/a.mpg" and not a
// doubled slash.
TEST(FullFileName, SlashBeforeTheNameUnlessTheDirectoryEndsWithOne) {
    struct Case {
        const char* directory;
        const char* name;
        const char* full;
    } cases[] = {
        {"/", "a.mpg", "/a.mpg"},
        {"/home/user", "a.mpg", "/home/user/a.mpg"},
        {"/media/usb/", "a.mpg", "/media/usb/a.mpg"},
        {"/tmp", "x", "/tmp/x"},
    };
    for (const Case& c : cases) EXPECT_EQ(FullFileName(c.directory, c.name), c.full);
}

// A closing ".*" also accepts a name without a dot, so "*.*" takes README and "vorn*.*" takes
// VORNPLAY, yet "*.o*" still needs a real dot and refuses "a". The pattern with many stars against
// a long run of a's cannot match, which would expose a matcher whose backtracking grows out of
// hand.
TEST(MatchMask, StarsQuestionMarksAndLettersInEitherCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.mpg", "a.mpg", true},        {"*.mpg", "A.MPG", true},        {"*.MPG", "clip.mpg", true},
        {"*.mpg", "a.mpeg", false},      {"*.mpg", "a.mpg.txt", false},   {"*.mpg", ".mpg", true},
        {"?.y4m", "a.y4m", true},        {"?.y4m", "ab.y4m", false},      {"?.y4m", ".y4m", false},
        {"a*b*c", "aXXbYYc", true},      {"a*b*c", "aXXcYYb", false},     {"*", "", true},
        {"*", "anything", true},         {"", "", true},                  {"", "a", false},
        {"***a", "bba", true},           {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"*.*", "README", true},         {"*.*", ".bashrc", true},        {"*.*", "a.b.c", true},
        {"vorn*.*", "VORNPLAY", true},   {"vorn*.*", "other", false},     {"*.o*", "a", false},
        {"\xE9*", "\xE9t\xE9", true},    {"\xC9*", "\xE9t\xE9", false},   // only ASCII letters fold
        {"[ab].mpg", "a.mpg", false},    {"[ab].mpg", "[ab].mpg", true},  // brackets are plain
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchMask(c.pattern, c.name), c.match) << "pattern " << c.pattern << " name " << c.name;
}

// ---- listings ----

class Listing : public ::testing::Test {
protected:
    TempDir dir;
    std::string Path(const std::string& relative) const { return dir.Path() + "/" + relative; }
    void Touch(const std::string& relative) const { dir.Write(relative, "x"); }
    void Mkdir(const std::string& relative) const { fs::create_directories(Path(relative)); }
    // The target is stored as written and need not exist. A relative target is resolved from the
    // directory holding the link, which is how the tests make dangling and looping links.
    void Link(const std::string& target, const std::string& relative) const {
        fs::create_symlink(target, Path(relative));
    }
};

// Links are sorted by what they lead to: link_to_dir and self count as directories. A link that
// leads nowhere or round in a loop cannot be resolved, and is listed as a file instead of being
// dropped.
TEST_F(Listing, DirectoriesTakeEveryEntryButDotAndFilesTheMatchingRest) {
    Mkdir("sub");
    Mkdir(".hidden_dir");
    Touch("a.mpg");
    Touch(".hidden.mpg");
    Touch("notes.txt");
    Link("sub", "link_to_dir");
    Link("a.mpg", "link_to_file.mpg");
    Link("nowhere", "broken.mpg");
    Link("loop_b.mpg", "loop_a.mpg");
    Link("loop_a.mpg", "loop_b.mpg");
    Link(".", "self");

    DirListing l;
    ASSERT_EQ(ReadDirectory(dir.Path().c_str(), "*.*", &l), 1);
    EXPECT_EQ(Sorted(Reals(l.directories)),
              (std::vector<std::string>{"..", ".hidden_dir", "link_to_dir", "self", "sub"}));
    EXPECT_EQ(Sorted(Reals(l.files)), (std::vector<std::string>{".hidden.mpg", "a.mpg", "broken.mpg", "link_to_file.mpg",
                                                                "loop_a.mpg", "loop_b.mpg", "notes.txt"}));

    // The same listing is passed again without being emptied, so each call must replace the old
    // contents. The six names expected here would be thirteen if the call appended.
    ASSERT_EQ(ReadDirectory(dir.Path().c_str(), "*.MPG", &l), 1);
    EXPECT_EQ(Sorted(Reals(l.files)), (std::vector<std::string>{".hidden.mpg", "a.mpg", "broken.mpg", "link_to_file.mpg",
                                                                "loop_a.mpg", "loop_b.mpg"}));
    // A null mask means no files at all, but the directories are still read, with ".." among the
    // five.
    ASSERT_EQ(ReadDirectory(dir.Path().c_str(), nullptr, &l), 1);
    EXPECT_TRUE(l.files.empty());
    EXPECT_EQ(l.directories.size(), 5u);
}

TEST_F(Listing, MasksListThePatternsInTheirOrderWithOverlapsTwice) {
    Touch("b.mpeg");
    Touch("a.mpg");
    Touch("c.MPG");
    Touch("d.mpeg");
    Touch("e.y4m");
    DirListing l;
    ASSERT_EQ(ReadDirectory(dir.Path().c_str(), "*.mpg|*.mpeg", &l), 1);
    ASSERT_EQ(l.files.size(), 4u);
    // The order inside one pattern's group is whatever the directory gives, so each pair is
    // compared as a set. Only the order of the groups is fixed: both .mpg names come before both
    // .mpeg names.
    const std::set<std::string> first{l.files[0].real, l.files[1].real};
    const std::set<std::string> second{l.files[2].real, l.files[3].real};
    EXPECT_EQ(first, (std::set<std::string>{"a.mpg", "c.MPG"}));
    EXPECT_EQ(second, (std::set<std::string>{"b.mpeg", "d.mpeg"}));

    // a.mpg fits both patterns and is listed once for each, while c.MPG fits only the first.
    ASSERT_EQ(ReadDirectory(dir.Path().c_str(), "*.mpg|a*", &l), 1);
    EXPECT_EQ(Sorted(Reals(l.files)), (std::vector<std::string>{"a.mpg", "a.mpg", "c.MPG"}));
    // Empty patterns between bars list nothing.
    ASSERT_EQ(ReadDirectory(dir.Path().c_str(), "||*.y4m|", &l), 1);
    EXPECT_EQ(Reals(l.files), (std::vector<std::string>{"e.y4m"}));
}

TEST_F(Listing, NamesKeepTheirBytesBesideTheShownForm) {
    Touch("\xC3\xA9t\xC3\xA9.mpg");
    Touch("\xE9t\xE9.mpg");
    Touch(std::string(251, 'n') + ".mpg");  // 255 bytes, the longest a name can be
    DirListing l;
    ASSERT_EQ(ReadDirectory(dir.Path().c_str(), "*.mpg", &l), 1);
    // Sorting goes by the shown form with bytes taken as unsigned: '?' is 0x3F, 'n' is 0x6E and
    // the accented letter is 0xE9. The last file's shown form equals the first file's real name,
    // so a file can only be opened through real, not through shown.
    SortNames(&l.files, true);
    ASSERT_EQ(l.files.size(), 3u);
    EXPECT_EQ(l.files[0].shown, "?t?.mpg");
    EXPECT_EQ(l.files[0].real, "\xE9t\xE9.mpg");
    EXPECT_EQ(l.files[1].real, std::string(251, 'n') + ".mpg");
    EXPECT_EQ(l.files[1].shown, l.files[1].real);
    EXPECT_EQ(l.files[2].shown, "\xE9t\xE9.mpg");
    EXPECT_EQ(l.files[2].real, "\xC3\xA9t\xC3\xA9.mpg");
}

TEST_F(Listing, ADirectoryThatCannotBeReadListsNothingAndSaysSo) {
    DirListing l;
    // A leftover entry is planted so that the check below proves a failed read empties the
    // listing.
    l.files.push_back({"old", "old"});
    EXPECT_EQ(ReadDirectory(Path("missing").c_str(), "*.*", &l), 0);
    EXPECT_TRUE(l.files.empty() && l.directories.empty());
    Touch("plain");
    EXPECT_EQ(ReadDirectory(Path("plain").c_str(), "*.*", &l), 0);

    // The same user reads an open sibling, so the failure is the lock's.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    Mkdir("open");
    Touch("open/inside.mpg");
    Mkdir("locked");
    Touch("locked/inside.mpg");
    ASSERT_EQ(chmod(Path("locked").c_str(), 0), 0);
    const std::string locked = Path("locked"), open = Path("open");
    // Exit code 2 means even the open directory could not be listed properly, and 1 means the
    // locked one was read or left files behind. The listing is reused, so inside.mpg from the
    // first read must be gone after the second.
    AsUnprivileged([&] {
        DirListing mine;
        if (ReadDirectory(open.c_str(), "*.*", &mine) != 1 || mine.files.size() != 1) return 2;
        return ReadDirectory(locked.c_str(), "*.*", &mine) == 0 && mine.files.empty() ? 0 : 1;
    });
    // Access is given back so that the directory and the file in it can be removed afterwards.
    chmod(Path("locked").c_str(), 0755);
}

TEST_F(Listing, ADirectoryRemovedWhileItIsCurrentListsWithoutFailingHard) {
    Mkdir("gone");
    ScopedChdir in(Path("gone"));
    // The process still stands in the directory after its removal, but the directory no longer has
    // a path, so asking for the current one fails.
    fs::remove(Path("gone"));
    DirListing l;
    ReadDirectory(".", "*.*", &l);  // either outcome is fine; it must come back
    EXPECT_TRUE(l.files.empty());
    // The old text must be cleared on failure, or a caller could take it for the current
    // directory.
    std::string cwd = "stale";
    EXPECT_EQ(ReadCurrentDir(&cwd), 0);
    EXPECT_TRUE(cwd.empty());
}

TEST_F(Listing, HundredThousandEntriesMatchAnIndependentWalk) {
    for (int i = 0; i < 100000; ++i) {
        const std::string name = Path("f" + std::to_string(i) + (i % 3 == 0 ? ".mpg" : ".txt"));
        const int fd = open(name.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // Closed at once, since keeping 100000 descriptors open would run into the process limit.
        close(fd);
    }
    DirListing l;
    ASSERT_EQ(ReadDirectory(dir.Path().c_str(), "*.mpg", &l), 1);
    SortNames(&l.files, true);
    std::vector<std::string> expected;
    for (const auto& e : fs::directory_iterator(dir.Path())) {
        const std::string n = e.path().filename().string();
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".mpg") == 0) expected.push_back(n);
    }
    // These names are plain ASCII, so shown and real are equal and sorting by shown gives the same
    // order as std::sort on the real names.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Reals(l.files), expected);
    EXPECT_EQ(Reals(l.directories), (std::vector<std::string>{".."}));
}

// Bytes compare as unsigned and case is not folded: '.' (0x2E), 'A' (0x41), '_' (0x5F), 'a'
// (0x61), then 0xE9 last. With signed characters 0xE9 would come first.
TEST(SortNames, ByteWiseAscendingAndDescending) {
    std::vector<ShownName> names;
    for (const char* s : {"b", "B", "a", "\xE9", "_x", "..", "A", "a"}) names.push_back({s, s});
    SortNames(&names, true);
    EXPECT_EQ(Reals(names), (std::vector<std::string>{"..", "A", "B", "_x", "a", "a", "b", "\xE9"}));
    SortNames(&names, false);
    EXPECT_EQ(Reals(names), (std::vector<std::string>{"\xE9", "b", "a", "a", "_x", "B", "A", ".."}));
    // Two real names shown alike keep one order by their bytes.
    std::vector<ShownName> alike{{"?", "\xFF"}, {"?", "\x01"}};
    SortNames(&alike, true);
    EXPECT_EQ(alike[0].real, "\x01");
}

// ---- drives ----

class Drives : public ::testing::Test {
protected:
    TempDir dir;
    std::string home, media, usb, stick, mnt;

    void SetUp() override {
        // The system reports the current directory with links resolved. The tests compare that
        // text with these paths, so a scratch path that runs through a link must be resolved
        // first.
        std::string root = fs::canonical(dir.Path()).string();
        home = root + "/home/user";
        media = root + "/media";
        usb = media + "/USB KEY";
        stick = root + "/run/media/user/stick";
        mnt = root + "/mnt";
        // The mount point "unplugged" is named in the table below but deliberately not created
        // here; the srv directory exists but lies under none of the media roots.
        for (const std::string& d : {home, usb, stick, mnt, root + "/srv"}) fs::create_directories(d);
        // Blanks in mount points are written as octal escapes; other mounts are not drives.
        const std::string table = "sysfs /sys sysfs rw 0 0\n"
                                  "/dev/sda1 / ext4 rw 0 0\n"
                                  "/dev/sdb1 " + media + "/USB\\040KEY vfat rw 0 0\n"
                                  "/dev/sdc1 " + stick + " vfat rw 0 0\n"
                                  "/dev/sdd1 " + root + "/srv ext4 rw 0 0\n"
                                  "/dev/sde1 " + mnt + " ext4 rw 0 0\n"
                                  "/dev/sdb1 " + media + "/USB\\040KEY vfat rw 0 0\n"
                                  "/dev/sdf1 " + media + "/unplugged vfat rw 0 0\n"
                                  "garbage\n\n";
        dir.Write("mounts", table);
        DriveSources sources;
        sources.mountTable = dir.Path() + "/mounts";
        sources.home = home;
        // mnt is both a media root and a mount point itself, so a mount directly on a root has to
        // count as a drive too.
        sources.mediaRoots = {media, root + "/run/media", mnt};
        SetDriveSources(sources);
    }
    void TearDown() override { ResetDriveSources(); }

    std::vector<std::string> Roots() const {
        std::vector<std::string> out;
        for (int i = 0; i < DriveCount(); ++i) out.push_back(GetDrive(i)->root);
        return out;
    }
};

TEST_F(Drives, RootHomeThenMountedMediaOnceEachInTableOrder) {
    // The numbers used in the other tests come from this order: 0 is "/", 1 home, 2 the USB key, 3
    // the stick, 4 mnt and 5 the unplugged mount. The key's second row adds nothing, and the
    // malformed row is skipped. A drive is listed even if its directory is missing.
    ASSERT_EQ(ReadDrives(), 6);
    EXPECT_EQ(Roots(), (std::vector<std::string>{"/", home, usb, stick, mnt, media + "/unplugged"}));
    for (int i = 0; i < DriveCount(); ++i) EXPECT_EQ(GetDrive(i)->current, GetDrive(i)->root);
    EXPECT_EQ(GetDrive(6), nullptr);
    EXPECT_EQ(GetDrive(-1), nullptr);
}

// A root holds a path only at a whole component: home with an "x" added shares the text of home
// but belongs to "/". Relative and empty paths belong to no drive.
TEST_F(Drives, ADirectoryBelongsToTheLongestRootHoldingIt) {
    ReadDrives();
    struct Case {
        std::string path;
        int drive;
    } cases[] = {
        {"/", 0},           {"/usr/lib", 0},   {home, 1},         {home + "/films", 1},
        {home + "x", 0},    {usb, 2},          {usb + "/a/b", 2}, {stick + "/x", 3},
        {mnt + "/deep", 4}, {"relative", -1},  {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(DriveOfDirectory(c.path), c.drive) << c.path;
}

TEST_F(Drives, EachDriveRemembersItsOwnDirectory) {
    ReadDrives();
    fs::create_directories(home + "/films/old");
    fs::create_directories(usb + "/clips");
    ScopedChdir keep(dir.Path());
    std::string cwd;

    ASSERT_EQ(SelectDrive(1), 1);
    // Selecting a drive moves the process itself, which is why the current directory is read back
    // here.
    ASSERT_EQ(ReadCurrentDir(&cwd), 1);
    EXPECT_EQ(cwd, home);
    ASSERT_EQ(ChangeDir("films"), 1);
    ASSERT_EQ(ChangeDir("old"), 1);
    ASSERT_EQ(ChangeDir(".."), 1);

    ASSERT_EQ(SelectDrive(2), 1);
    ASSERT_EQ(ChangeDir("clips"), 1);
    EXPECT_EQ(GetDrive(2)->current, usb + "/clips");

    ASSERT_EQ(SelectDrive(1), 1);
    ASSERT_EQ(ReadCurrentDir(&cwd), 1);
    EXPECT_EQ(cwd, home + "/films");

    // Leaving a drive's tree by ".." records the directory on the drive that holds it.
    ASSERT_EQ(SelectDrive(1), 1);
    // The first ".." goes from films to home, still on drive 1. The second reaches home's parent,
    // which only "/" holds, so drive 0 records it and drive 1 stays at home.
    ASSERT_EQ(ChangeDir(".."), 1);
    ASSERT_EQ(ChangeDir(".."), 1);
    EXPECT_EQ(GetDrive(1)->current, home);
    EXPECT_EQ(GetDrive(0)->current, fs::path(home).parent_path().string());

    // Rereading the table keeps what each drive remembers.
    ReadDrives();
    EXPECT_EQ(GetDrive(2)->current, usb + "/clips");

    EXPECT_EQ(ChangeDir("no such directory"), 0);
    EXPECT_EQ(ChangeDir(""), 0);
    EXPECT_EQ(ChangeDir(nullptr), 0);
}

TEST_F(Drives, AGoneDirectoryFallsBackToTheRootAndAGoneRootFails) {
    ReadDrives();
    fs::create_directories(usb + "/clips");
    ScopedChdir keep(dir.Path());
    ASSERT_EQ(SelectDrive(2), 1);
    ASSERT_EQ(ChangeDir("clips"), 1);
    // Moves off the key so that clips is no longer the current directory when it is removed, while
    // drive 2 still remembers it.
    ASSERT_EQ(SelectDrive(0), 1);
    fs::remove(usb + "/clips");
    // Selecting still succeeds though the remembered directory is gone, and the drive's record is
    // set back to its root.
    ASSERT_EQ(SelectDrive(2), 1);
    EXPECT_EQ(GetDrive(2)->current, usb);

    EXPECT_EQ(SelectDrive(5), 0);  // the unplugged stick's mount point is not there
    EXPECT_EQ(SelectDrive(6), 0);
    EXPECT_EQ(SelectDrive(-1), 0);
}

TEST_F(Drives, ADriveThatCannotBeEnteredFailsToSelect) {
    ReadDrives();
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(usb.c_str(), 0), 0);
    // Drive 3 goes first to show that this user can enter a mount in the same tree, so the refusal
    // of drive 2 comes from its mode. Drive 0 then shows that a failed selection does not block
    // the next. All of it happens in the child, so the parent's directory stays put.
    AsUnprivileged([&] { return SelectDrive(3) == 1 && SelectDrive(2) == 0 && SelectDrive(0) == 1 ? 0 : 1; });
    chmod(usb.c_str(), 0755);
}

TEST_F(Drives, AMissingHomeOrTableLeavesTheRest) {
    // These sources replace the ones from SetUp. Neither path exists, and "/" must remain because
    // it does not depend on the table.
    DriveSources sources;
    sources.mountTable = dir.Path() + "/no mounts";
    sources.home = dir.Path() + "/nobody";
    SetDriveSources(sources);
    ASSERT_EQ(ReadDrives(), 1);
    EXPECT_EQ(GetDrive(0)->root, "/");
}

}  // namespace
