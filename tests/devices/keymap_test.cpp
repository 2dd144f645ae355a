// Key maps: the committed maps loaded from disk and checked against their sources, whole strings
// typed through both of them (dead keys included), the character queue, and hostile images.
#include "devices/keymap.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "devices/backend.h"
#include "devices/keyboard.h"
#include "devices/timer.h"
#include "graphics/byte_reader.h"

namespace {

// Kept as a std::string so that plain + with literals and names builds the paths below.
const std::string kSourceDir = VORN_SOURCE_DIR;

// Binary mode keeps each byte as stored. A file that cannot be opened gives an empty vector, not
// an error.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// UTF-8 text of the test to the ISO-8859-1 bytes the maps give.
std::string Latin1(const std::string& utf8) {
    std::string out;
    // Handles one- and two-byte sequences only, which covers the test text because it stays below
    // U+0100. For é the bytes are C3 A9: (3 << 6) | 29h = E9h. The ++i below consumes the second
    // byte, so the loop must not see it again.
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            const unsigned char next = static_cast<unsigned char>(utf8[++i]);
            out += static_cast<char>(((c & 0x1F) << 6) | (next & 0x3F));
        }
    }
    return out;
}

// Keys as typed: "1E" presses and releases a key, "+2A" only presses it, "-2A" only releases
// it; codes from 80h up are sent with the E0 prefix, as the keyboard sends them.
void Type(const std::string& keys) {
    std::istringstream words(keys);
    std::string word;
    while (words >> word) {
        // A bare code sets both flags, a plus clears up and a minus clears down. With both set the
        // make goes out before the break, so a key is up again before the next word is read.
        const bool down = word[0] != '-', up = word[0] != '+';
        // Codes are read as hexadecimal, so "10" is scan code 10h, not ten.
        const int code = std::stoi(word[0] == '+' || word[0] == '-' ? word.substr(1) : word, nullptr, 16);
        const auto send = [code](bool make) {
            // Each make and each break of an extended key needs its own prefix. "B8" goes out as
            // E0 38 and then E0 B8, while "38" goes out as 38 and then B8.
            if (code >= 0x80) KeyboardHandlerByte(0xE0);
            KeyboardHandlerByte(static_cast<uint8_t>((code & 0x7F) | (make ? 0 : 0x80)));
        };
        if (down) send(true);
        if (up) send(false);
    }
}

// Reads until the queue reports empty, which it does by returning 0. A call therefore also leaves
// the queue empty for the next case.
std::string DrainChars() {
    std::string s;
    unsigned char ch;
    unsigned flags;
    while (NextKeyChar(&ch, &flags) != 0) s += static_cast<char>(ch);
    return s;
}

// The check is an EXPECT because the ASSERT macros cannot be used in a function that returns a
// value. On failure the caller gets the null pointer back, and SetUp stops the test on it.
KeyMap* LoadCommitted(const char* name) {
    KeyMap* map = nullptr;
    EXPECT_EQ(ReadKeyMapFile(&map, (kSourceDir + "/data/" + name).c_str()), 1) << name;
    return map;
}

class KeyMapTest : public ::testing::Test {
protected:
    // Both maps are loaded but neither is selected, since some tests need the state before a first
    // selection. The virtual counter is never advanced here, so a whole string is typed within one
    // tick and nothing depends on real time.
    void SetUp() override {
        UseHostBackend(nullptr);
        SetTickSource(TickSourceKind::Virtual);
        ASSERT_NE(StartTimer(300), 0u);
        ASSERT_EQ(StartKeyboard(), -1);
        azerty = LoadCommitted("azertfr.map");
        qwerty = LoadCommitted("qwertyus.map");
        ASSERT_NE(azerty, nullptr);
        ASSERT_NE(qwerty, nullptr);
    }
    // The keyboard stops first so that the handler is no longer using a map when it is freed. This
    // also runs after SetUp has stopped at a failed ASSERT, in which case the map pointers may
    // still be null.
    void TearDown() override {
        StopKeyboard();
        FreeKeyMap(azerty);
        FreeKeyMap(qwerty);
        StopTimer();
        SetTickSource(TickSourceKind::Host);
    }
    // Null from the start, so that TearDown never passes on an indeterminate pointer when SetUp
    // ends early.
    KeyMap* azerty = nullptr;
    KeyMap* qwerty = nullptr;
};

// Compares byte for byte, so a change to a layout source or to the tool must come with regenerated
// .map files in data. The fresh copy goes to the build directory and leaves the committed one
// alone.
TEST_F(KeyMapTest, CommittedMapsAreWhatTheToolMakesFromTheSources) {
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 not available";
    for (const char* name : {"azertfr", "qwertyus"}) {
        const std::string out = std::string(VORN_BINARY_DIR) + "/keymap_test_" + name + ".map";
        const std::string cmd = "python3 " + kSourceDir + "/tools/keymaps/kmapc.py " + kSourceDir + "/tools/keymaps/" +
                                name + ".txt " + out;
        // Stops here if the tool fails, because there would be no usable output to compare.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        EXPECT_EQ(ReadBytes(out), ReadBytes(kSourceDir + "/data/" + name + ".map")) << name;
        std::remove(out.c_str());
    }
}

TEST_F(KeyMapTest, SameKeysTypeDifferentTextOnTheTwoLayouts) {
    struct Case {
        const char* keys;
        const char* azerty;  // UTF-8 here, ISO-8859-1 from the map
        const char* qwerty;
    };
    // Each row ends with its Shift keys released, so the second layout starts from the same state
    // as the first. In the fifth row 1Ah is a dead key on AZERTY: it queues nothing until 1Bh,
    // which does not compose, brings out "^$". In the sixth row ten keys give nine AZERTY
    // characters, because 29h with Shift has none there.
    const Case cases[] = {
        {"10 11 12 13 14 15", "azerty", "qwerty"},
        {"+2A 23 -2A 12 26 26 18 33 39 +36 11 -36 18 13 26 20 +2A 02 -2A", "Hello; Zorld1", "Hello, World!"},
        {"02 03 04 05 06 07 08 09 0A 0B 0C 0D", "&é\"'(-è_çà)=", "1234567890-="},
        {"+2A 02 03 04 05 06 07 08 09 0A 0B 0C 0D -2A", "1234567890°+", "!@#$%^&*()_+"},
        {"29 1A 1B 27 28 2B 56 32 33 34 35", "²^$mù*<,;:!", "`[];'\\\\m,./"},
        {"+36 29 1B 27 28 2B 56 32 33 34 35 -36", "£M%µ>?./§", "~}:\"||M<>?"},
        {"1E 1C 9C 39 37 4A 4E B5", "q\r\r *-+/", "a\r\r *-+/"},
    };
    for (const Case& c : cases) {
        // Selecting also empties the character queue and drops a pending dead key, so neither
        // layout sees leftovers of the other.
        ASSERT_NE(SelectKeyMap(azerty), 0);
        Type(c.keys);
        EXPECT_EQ(DrainChars(), Latin1(c.azerty)) << "AZERTY: " << c.keys;
        ASSERT_NE(SelectKeyMap(qwerty), 0);
        Type(c.keys);
        EXPECT_EQ(DrainChars(), Latin1(c.qwerty)) << "QWERTY: " << c.keys;
    }
}

TEST_F(KeyMapTest, AzertyDeadKeysAltGrAndLocks) {
    struct Case {
        const char* keys;
        const char* text;
    };
    // In the keypad row the first 47h gives nothing, 45h turns Num Lock on, the next 47h gives 7,
    // the one under Shift gives nothing, and the last 45h turns the lock off again. In the AltGr
    // row ending in "e", 1Ah under AltGr does not start a dead key either, or the final 12h would
    // come out as ê.
    const Case cases[] = {
        {"1A 12", "ê"},
        {"1A 10 1A 17 1A 18 1A 16", "âîôû"},
        {"+2A 1A -2A 12 +2A 1A -2A 15", "ëÿ"},
        {"1A +2A 12 -2A", "Ê"},          // Shift between the dead key and the vowel
        {"+2A 1A 18 -2A", "Ö"},          // Shift held through both
        {"3A 1A 12 +2A 1A -2A 16 3A", "ÊÜ"},  // Caps Lock makes the composed vowel capital
        {"1A 14", "^t"},                 // no composition: the accent, then the key's own
        {"1A 02", "^&"},
        {"1A 1C", "^\r"},
        {"1A 39", "^"},                  // Space gives the accent alone
        {"+2A 1A -2A 39", "¨"},
        {"1A 1A", "^^"},                 // a second dead key: both accents, nothing pending
        {"1A +2A 1A -2A 12", "^¨e"},
        {"1A 1A 12", "^^e"},
        {"+B8 0B 03 04 06 0C 0D 1B -B8", "@~#[]}¤"},
        {"+B8 10 1A -B8 12", "e"},       // AltGr gives nothing where it has no character
        {"+1D 10 -1D", "a"},             // Control still gives the character (with its flags)
        {"3A 10 03 3A 10", "Aéa"},       // Caps Lock: letters only
        {"3A +2A 10 -2A 3A", "a"},
        {"47 45 47 +2A 47 -2A 45", "7"}, // the keypad types digits with Num Lock, Shift reverses
        {"+2A 4F -2A", "1"},
    };
    // One selection serves the whole table, so a row that left a dead key pending would spoil the
    // next one. Rows that use a lock key therefore press it a second time.
    ASSERT_NE(SelectKeyMap(azerty), 0);
    for (const Case& c : cases) {
        Type(c.keys);
        EXPECT_EQ(DrainChars(), Latin1(c.text)) << c.keys;
        EXPECT_EQ(KeyFlags & ~KeyFlagInsert, 0u) << c.keys;
        // Keeps a lock or modifier bit left by a failing row from causing failures in the rows
        // after it.
        KeyFlags = 0;
    }
}

TEST_F(KeyMapTest, DeadKeyQueuesOnlyTheComposedCharacterWithItsFlags) {
    ASSERT_NE(SelectKeyMap(azerty), 0);
    Type("1A");
    EXPECT_EQ(KeyCharCount(), 0);
    // The 64 bytes are the header of the selected map with its live state. The word at 16 is the
    // offset of the dead-key table, the one at 48 the offset of the pending dead key or 0 for
    // none, and the one at 52 the active flag. Each U32 moves on by four bytes, so the read after
    // 48 is the one at 52.
    uint8_t header[64];
    GetSelectedKeyMap(header);
    ByteReader r(header, sizeof header);
    r.Seek(16);
    const uint32_t deadKeysOffset = r.U32();
    r.Seek(48);
    EXPECT_EQ(r.U32(), deadKeysOffset) << "the circumflex, first in the table, is pending";
    EXPECT_EQ(r.U32(), 1u) << "active";

    Type("+2A 12 -2A");
    unsigned char ch = 0;
    unsigned flags = 0;
    EXPECT_EQ(NextKeyChar(&ch, &flags), 0xCA);
    // The flags are those at the press of the vowel: Shift went down only after the dead key had
    // been typed.
    EXPECT_EQ(flags, KeyFlagLeftShift | KeyFlagShift);
    EXPECT_EQ(KeyCharCount(), 0);
    GetSelectedKeyMap(header);
    r = ByteReader(header, sizeof header);
    r.Seek(48);
    EXPECT_EQ(r.U32(), 0u);
    r.Seek(0);
    // The magic read as a little-endian word, with K (4Bh) in the lowest byte.
    EXPECT_EQ(r.U32(), 0x50414D4Bu);  // "KMAP"
    EXPECT_EQ(r.U32(), azerty->dataSize);

    DeselectKeyMap();
    GetSelectedKeyMap(header);
    r = ByteReader(header, sizeof header);
    r.Seek(52);
    EXPECT_EQ(r.U32(), 0u);
}

TEST_F(KeyMapTest, CharacterQueueHoldsThirtyOne) {
    ASSERT_NE(SelectKeyMap(qwerty), 0);
    std::string typed;
    const char* row = "qwertyuiop";
    const char* keys[] = {"10", "11", "12", "13", "14", "15", "16", "17", "18", "19"};
    // Entry i of keys types character i of row. The 32nd key, again a w, finds the queue full and
    // is dropped, so the first 31 characters remain.
    for (int i = 0; i < 32; ++i) {
        Type(keys[i % 10]);
        typed += row[i % 10];
    }
    EXPECT_EQ(KeyCharCount(), 31);
    EXPECT_EQ(DrainChars(), typed.substr(0, 31));
    // After reading, the ring takes characters again across its wrap.
    for (int i = 0; i < 40; ++i) {
        // Forty single characters are more than the queue can hold, so its positions must pass the
        // end of the ring at least once. The raw presses are never read here and their queue fills
        // up, yet characters must keep coming.
        Type("1E");
        EXPECT_EQ(DrainChars(), "a");
    }
}

TEST_F(KeyMapTest, NoCharactersWithoutAnActiveMap) {
    Type("10");
    EXPECT_EQ(DrainChars(), "") << "no map selected yet";
    ASSERT_NE(SelectKeyMap(qwerty), 0);
    Type("10 11");
    DeselectKeyMap();
    EXPECT_EQ(KeyCharCount(), 0) << "deselecting clears the queue";
    Type("12");
    EXPECT_EQ(DrainChars(), "");

    EXPECT_EQ(SelectKeyMap(nullptr), 0);
    Type("12");
    EXPECT_EQ(DrainChars(), "");

    // Selecting clears what the previous map queued and any pending dead key.
    ASSERT_NE(SelectKeyMap(azerty), 0);
    // Leaves an a queued and the circumflex pending. Selecting the same map again must drop both,
    // otherwise the 12h below would compose to ê.
    Type("10 1A");
    ASSERT_NE(SelectKeyMap(azerty), 0);
    EXPECT_EQ(KeyCharCount(), 0);
    Type("12");
    EXPECT_EQ(DrainChars(), "e");

    // Installing the handler again drops the active map.
    StopKeyboard();
    ASSERT_EQ(StartKeyboard(), -1);
    Type("10");
    EXPECT_EQ(DrainChars(), "");
}

TEST_F(KeyMapTest, FreeingTheActiveMapStopsTranslation) {
    KeyMap* copy = nullptr;
    // A second map built from the same image, so that it can be freed here while azerty stays
    // valid for TearDown.
    ASSERT_EQ(ReadKeyMapMemory(&copy, azerty->image, static_cast<int>(azerty->imageSize)), 1);
    ASSERT_NE(SelectKeyMap(copy), 0);
    // Leaves a dead key of the copy pending when the map is freed, so the keys typed next must
    // reach neither its rules nor that entry.
    Type("1A");
    FreeKeyMap(copy);
    Type("12 10");
    EXPECT_EQ(DrainChars(), "");
}

// A small valid image to break: one key rule, one dead key with one sub-rule.
struct Image {
    std::vector<uint8_t> bytes;
    // The four bytes from at must lie within the current size, so a case that shrinks the image
    // has to do so before it sets a field.
    void Set(size_t at, uint32_t v) { PutU32(bytes.data() + at, v); }
};

// Layout: header 0..63, dead key at 64, sub-rule at 92, key rule at 112, pairs at 132.
constexpr size_t kDead = 64, kSub = 92, kRule = 112, kPairs = 132;

// The image is 136 bytes long, so dataSize, which leaves out the header, is 72. The header holds a
// count followed by a table offset for dead keys (12, 16), sub-rules (20, 24) and key rules (28,
// 32). Offsets count from the start of the image. The key rule's pair is at 132 and the sub-rule's
// at 134.
Image SmallImage() {
    Image im;
    im.bytes.assign(kPairs + 4, 0);
    std::memcpy(im.bytes.data(), "KMAP", 4);
    im.Set(4, static_cast<uint32_t>(im.bytes.size() - 64));
    im.Set(8, 64);
    im.Set(12, 1), im.Set(16, kDead);
    im.Set(20, 1), im.Set(24, kSub);
    im.Set(28, 1), im.Set(32, kRule);
    // Dead key: always applies, one sub-rule, on key 1Ah standing for '^'.
    im.Set(kDead + 8, 1), im.Set(kDead + 12, 1), im.Set(kDead + 16, kSub);
    im.bytes[kDead + 24] = '^';
    im.bytes[kDead + 25] = 0x1A;
    // Sub-rule: 12h composes to 0xEA.
    im.Set(kSub + 8, 1), im.Set(kSub + 12, 1), im.Set(kSub + 16, kPairs + 2);
    // Key rule: 12h gives 'e'.
    im.Set(kRule + 8, 1), im.Set(kRule + 12, 1), im.Set(kRule + 16, kPairs);
    im.bytes[kPairs] = 0x12, im.bytes[kPairs + 1] = 'e';
    im.bytes[kPairs + 2] = 0x12, im.bytes[kPairs + 3] = 0xEA;
    return im;
}

// The length is cast to int because the loader takes a signed one; a negative length has its own
// check further down.
int Load(const Image& im, KeyMap** map) {
    return ReadKeyMapMemory(map, im.bytes.data(), static_cast<int>(im.bytes.size()));
}

TEST_F(KeyMapTest, SmallImageLoadsAndTranslates) {
    KeyMap* map = nullptr;
    ASSERT_EQ(Load(SmallImage(), &map), 1);
    ASSERT_NE(SelectKeyMap(map), 0);
    // 12h gives e, 1Ah then 12h gives EAh, and two dead keys in a row give both accents. In the
    // expected string the hex escape ends at the caret, which is not a hex digit.
    Type("12 1A 12 1A 1A");
    EXPECT_EQ(DrainChars(), "e\xEA^^");
    DeselectKeyMap();
    FreeKeyMap(map);
}

TEST_F(KeyMapTest, ImagesWithAnythingOutsideTheFileAreRejected) {
    struct Case {
        const char* name;
        void (*spoil)(Image*);
    };
    // Each entry makes one change to an image known to load, so the rejection can be put down to
    // that change. Several sit right at an edge: a rule table at 126 needs 20 bytes of the 10
    // left, and a dead-key table at 109 needs 28 of 27. Others aim at 32-bit arithmetic: 80000001h
    // pairs of two bytes wrap to 2, and a table at FFFFFFF0h plus 20 wraps to 4, both of which
    // would seem to fit.
    const Case cases[] = {
        {"wrong magic", [](Image* im) { im->bytes[3] = 'Q'; }},
        {"dataSize one too many", [](Image* im) { im->Set(4, static_cast<uint32_t>(im->bytes.size() - 63)); }},
        {"dataSize one too few", [](Image* im) { im->Set(4, static_cast<uint32_t>(im->bytes.size() - 65)); }},
        {"shorter than a header", [](Image* im) { im->bytes.resize(63); }},
        {"truncated pairs", [](Image* im) {
             im->bytes.resize(im->bytes.size() - 1);
             // Brings dataSize back in line with the shorter image, so that the size check passes
             // and only the pair reaching past the end can reject it.
             im->Set(4, static_cast<uint32_t>(im->bytes.size() - 64));
         }},
        {"resident area past the end", [](Image* im) { im->Set(8, 65); }},
        {"rule table past the end", [](Image* im) { im->Set(32, 0x10000); }},
        {"rule table straddling the end", [](Image* im) { im->Set(32, static_cast<uint32_t>(im->bytes.size() - 10)); }},
        {"rule count too large", [](Image* im) { im->Set(28, 0x7FFFFFFF); }},
        {"rules without a table", [](Image* im) { im->Set(32, 0); }},
        {"pairs past the end", [](Image* im) { im->Set(kRule + 16, static_cast<uint32_t>(im->bytes.size() - 1)); }},
        {"pair count wrapping", [](Image* im) { im->Set(kRule + 12, 0x80000001u); }},
        {"pair count of zero", [](Image* im) { im->Set(kRule + 12, 0); }},
        {"sub-rule pairs past the end", [](Image* im) { im->Set(kSub + 16, 0xFFFFFFF0u); }},
        {"sub-rule table past the end", [](Image* im) { im->Set(24, 0xFFFFFFF0u); }},
        {"dead-key table past the end", [](Image* im) { im->Set(16, static_cast<uint32_t>(im->bytes.size() - 27)); }},
        {"dead key's rules off an entry", [](Image* im) { im->Set(kDead + 16, kSub + 4); }},
        {"dead key's rules past its table", [](Image* im) { im->Set(kDead + 12, 3); }},
        {"dead key's rules outside the tables", [](Image* im) { im->Set(kDead + 16, kPairs); }},
        {"dead key's rule count huge", [](Image* im) { im->Set(kDead + 12, 0xFFFFFFFFu); }},
    };
    for (const Case& c : cases) {
        Image im = SmallImage();
        c.spoil(&im);
        KeyMap untouched{};
        KeyMap* map = &untouched;  // a failed load must not store through it
        EXPECT_EQ(Load(im, &map), 0) << c.name;
        EXPECT_EQ(map, &untouched) << c.name;
    }
    KeyMap* map = nullptr;
    EXPECT_EQ(ReadKeyMapMemory(&map, nullptr, 100), 0);
    // The temporary image lives until the call has returned, so the data pointer is good and only
    // the negative length is at fault.
    EXPECT_EQ(ReadKeyMapMemory(&map, SmallImage().bytes.data(), -1), 0);
}

TEST_F(KeyMapTest, UnusualButSoundImagesLoad) {
    struct Case {
        const char* name;
        void (*change)(Image*);
        const char* typed;  // "12 1A 12"
    };
    // Counts are signed: FFFFFFFFh is -1, so both tables are empty and nothing is typed. A dead
    // key pointed at the key rule finds 12h there and composes to a plain e. With no sub-rules the
    // offset FFFFh is not held against the image, and the accent comes out before the key's own
    // character.
    const Case cases[] = {
        {"negative counts mean no entries", [](Image* im) { im->Set(12, 0xFFFFFFFFu), im->Set(28, 0x80000000u); },
         ""},
        {"dead key using a key rule", [](Image* im) { im->Set(kDead + 16, kRule); }, "ee"},
        {"dead key with no sub-rules", [](Image* im) { im->Set(kDead + 12, 0), im->Set(kDead + 16, 0xFFFF); }, "e^e"},
        // The sub-rule's pair for 12h decides even without a character: the dead key and the
        // key that follows it both vanish.
        {"zero character composes to nothing", [](Image* im) { im->bytes[kPairs + 3] = 0; }, "e"},
    };
    for (const Case& c : cases) {
        Image im = SmallImage();
        c.change(&im);
        KeyMap* map = nullptr;
        ASSERT_EQ(Load(im, &map), 1) << c.name;
        ASSERT_NE(SelectKeyMap(map), 0);
        Type("12 1A 12");
        EXPECT_EQ(DrainChars(), c.typed) << c.name;
        // Frees the map while it is still the active one; the next pass selects a new one before
        // typing.
        FreeKeyMap(map);
    }
}

TEST_F(KeyMapTest, ReadKeyMapFileChecksTheFileItself) {
    const std::string path = std::string(VORN_BINARY_DIR) + "/keymap_test_small.map";
    const auto write = [&](const std::vector<uint8_t>& bytes) {
        // The stream is a temporary, closed at the end of this statement, so the bytes are on file
        // before the loader opens it. Opening it also truncates what an earlier call wrote.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    };
    KeyMap* map = nullptr;
    Image im = SmallImage();
    write(im.bytes);
    ASSERT_EQ(ReadKeyMapFile(&map, path.c_str()), 1);
    EXPECT_EQ(map->imageSize, im.bytes.size());
    EXPECT_EQ(map->ruleCount, 1);
    // Offsets in the file have become pointers: the rule's 132 points into the map's own image,
    // and the dead key's 92 is the first entry of the sub-rule table.
    EXPECT_EQ(map->rules[0].pairs, map->image + kPairs);
    EXPECT_EQ(map->deadKeys[0].subRules, map->subRules);
    FreeKeyMap(map);

    // Null again, so that the checks below can tell whether a failed load stored anything.
    map = nullptr;
    im.bytes.push_back(0);  // one byte more than dataSize says
    write(im.bytes);
    EXPECT_EQ(ReadKeyMapFile(&map, path.c_str()), 0);
    im.bytes.resize(40);  // not even a header
    write(im.bytes);
    EXPECT_EQ(ReadKeyMapFile(&map, path.c_str()), 0);
    EXPECT_EQ(map, nullptr);
    std::remove(path.c_str());

    EXPECT_EQ(ReadKeyMapFile(&map, path.c_str()), 0) << "missing file";
    EXPECT_EQ(ReadKeyMapFile(&map, (kSourceDir + "/data").c_str()), 0) << "a directory";
    EXPECT_EQ(map, nullptr);
}

// A FIFO would block start-up and a device stream forever; a map padded past a megabyte is not
// one anybody made.
TEST_F(KeyMapTest, ReadKeyMapFileTakesOnlyRegularFilesOfASensibleSize) {
    const std::string fifo = std::string(VORN_BINARY_DIR) + "/keymap_test_fifo.map";
    // Clears what an interrupted run may have left, because mkfifo fails when the path exists.
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    KeyMap* map = nullptr;
    EXPECT_EQ(ReadKeyMapFile(&map, fifo.c_str()), 0) << "a FIFO";
    EXPECT_EQ(ReadKeyMapFile(&map, "/dev/zero"), 0) << "a device";
    std::remove(fifo.c_str());

    const std::string path = std::string(VORN_BINARY_DIR) + "/keymap_test_padded.map";
    // The limit itself, 1048576 bytes, must load and one byte more must not.
    for (const size_t size : {size_t{1} << 20, (size_t{1} << 20) + 1}) {
        Image im = SmallImage();
        im.bytes.resize(size, 0);
        // Makes dataSize agree with the padding, so that the file size is the only reason left to
        // refuse the larger file.
        PutU32(im.bytes.data() + 4, static_cast<uint32_t>(size - 64));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(im.bytes.data()),
                                                    static_cast<std::streamsize>(im.bytes.size()));
        // Reset on each pass, so that the pointer freed below is this pass's map, or null after a
        // refusal, and not the one already freed.
        map = nullptr;
        EXPECT_EQ(ReadKeyMapFile(&map, path.c_str()), size <= (size_t{1} << 20) ? 1 : 0) << size << " bytes";
        FreeKeyMap(map);
    }
    std::remove(path.c_str());
}

}  // namespace
