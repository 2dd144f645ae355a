// String: buffers, flags, formatting, caret editing, conversions, comparisons and splitting.
#include "gui/string.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Copies every piece into a std::string, so the result can be compared with == against a literal
// vector and printed by gtest. The parameter is a non-const reference, so a call needs a named
// StrList and cannot take a temporary.
std::vector<std::string> Items(StrList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.emplace_back(list.Get(i)->Text());
    return out;
}

// The size counts the terminating NUL: 359 characters just fill the default 360 bytes, while 400
// characters need 401. A size asked for may be smaller than the default, as the rows with 16 and 8
// show, and Length() follows the text, not the buffer.
TEST(StringTest, BufferSizesOfTheConstructors) {
    const std::string longText(400, 'x');
    struct Case {
        const char* name;
        String s;
        int size;
        std::string text;
    } cases[] = {
        {"default", String(), 360, ""},
        {"short text", String("abc"), 360, "abc"},
        {"text of 359", String(std::string(359, 'y').c_str()), 360, std::string(359, 'y')},
        {"text of 400", String(longText.c_str()), 401, longText},
        {"null text", String(static_cast<const char*>(nullptr)), 360, ""},
        {"sized", String(16), 16, ""},
        {"text in sized buffer", String("abc", 8), 8, "abc"},
        // A text that does not fit the size asked for gets a buffer that holds it.
        {"text beyond sized buffer", String("abcdefgh", 4), 9, "abcdefgh"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.s.size, c.size);
        EXPECT_EQ(c.s.Text(), c.text);
        EXPECT_EQ(c.s.Length(), static_cast<int>(c.text.size()));
    }
}

// The steps build on each other: the flag of the first String has to be read before anything edits
// it, and the copy is made while the owner's flag is still false, so each later check has a single
// possible cause.
TEST(StringTest, ChangeFlagAndLinkedFlag) {
    String fresh("abc");
    EXPECT_FALSE(fresh.TakeChanged()) << "a new String is unchanged";

    bool owner = false;
    fresh.linkedFlag = &owner;
    String copy(fresh);
    EXPECT_TRUE(copy.TakeChanged()) << "a copy reports a change";
    EXPECT_FALSE(copy.TakeChanged()) << "TakeChanged clears the flag";
    // The copy takes over the pointer to the owner's flag but does not write through it: only its
    // own flag is raised, and the owner stays false until the assignment below.
    EXPECT_EQ(copy.linkedFlag, &owner);
    EXPECT_FALSE(owner);

    fresh = "abc";  // the same text again
    EXPECT_TRUE(fresh.TakeChanged());
    // Read after TakeChanged() on purpose: taking the change clears the String's own flag and
    // leaves the linked one set, so whoever owns that bool has to reset it.
    EXPECT_TRUE(owner);

    // Every modification call sets both flags, even one that removes nothing (the widgets poll the
    // flag); only inserting the NUL character changes nothing.
    struct Edit {
        const char* name;
        // Lambdas without a capture convert to a plain function pointer, which lets one table hold
        // edits that call different overloads.
        void (*apply)(String&);
        bool changes;
    } edits[] = {
        {"assign String", [](String& s) { s = String("q"); }, true},
        {"assign self", [](String& s) { const String& same = s; s = same; }, true},
        {"assign number", [](String& s) { s = 3; }, true},
        {"append empty", [](String& s) { s += ""; }, true},
        {"append char", [](String& s) { s += 'z'; }, true},
        {"insert char", [](String& s) { s.InsertChar(0, 'a', true); }, true},
        {"insert nothing", [](String& s) { s.InsertChar(0, 0, true); }, false},
        {"delete at", [](String& s) { s.DeleteAt(0); }, true},
        {"delete at end", [](String& s) { s.DeleteAt(99); }, true},
        {"delete before", [](String& s) { s.DeleteBefore(1); }, true},
        {"delete before start", [](String& s) { s.DeleteBefore(0); }, true},
        {"trim", [](String& s) { s += "\r\n", s.TakeChanged(), s.TrimEOL(); }, true},
        {"trim nothing", [](String& s) { s.TrimEOL(); }, true},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        // A new String for each row, because the flags stay set once raised; one built from text
        // starts unchanged, so what is read below comes from this row's edit.
        String s("hello");
        bool linked = false;
        s.linkedFlag = &linked;
        // The "trim" row first appends a line end and then takes the change, so its own flag as
        // read below can only have been raised by TrimEOL().
        e.apply(s);
        EXPECT_EQ(s.TakeChanged(), e.changes);
        EXPECT_EQ(linked, e.changes);
    }
}

TEST(StringTest, AppendingPastTheBufferGrowsIt) {
    String s(std::string(359, 'a').c_str());
    ASSERT_EQ(s.size, 360);
    s += "bc";
    EXPECT_EQ(s.Text(), std::string(359, 'a') + "bc");
    // 359 + 2 characters and the NUL need 362 bytes; a larger buffer is allowed, so that growth
    // may leave room to spare.
    EXPECT_GE(s.size, 362);

    // Starting from 4 bytes, the numbers 0 to 99 add up to 10 + 2 * 90 = 190 characters, so the
    // text outgrows its buffer on the way and has to be carried over whole.
    String t(4);
    for (int i = 0; i < 100; ++i) t += i;
    std::string expected;
    for (int i = 0; i < 100; ++i) expected += std::to_string(i);
    EXPECT_EQ(t.Text(), expected);
}

TEST(StringTest, AppendingItselfSurvivesTheBufferMoving) {
    String s(std::string(300, 'x').c_str());
    // The result needs 601 bytes where 360 were enough before, so the buffer grows while it is
    // also the source. The old text must stay readable until it has been copied.
    s += s;
    EXPECT_EQ(s.Text(), std::string(600, 'x'));
    s = "0123456789";
    // The first byte appended lands on the NUL that ends the source. The source's length has to be
    // known before the copy starts, or a copy that looks for the NUL would run on into what it has
    // just written.
    s += s.text + 5;  // a tail of its own text
    EXPECT_EQ(s.Text(), std::string("0123456789") + "56789");
    // Source and target overlap, two bytes apart, so the assignment may neither empty nor free the
    // buffer before the text has been moved.
    s = s.text + 2;  // assigned from inside itself
    EXPECT_EQ(s.Text(), std::string("23456789") + "56789");
}

// Each row runs one operand type through = and +=, which must give the same digits. 4000000000
// does not fit a 32-bit int and would turn negative if it were formatted as signed, the 64-bit
// rows sit at the ends of their ranges, and a char has to come out as the character, not as its
// code.
TEST(StringTest, NumbersAssignedAndAppended) {
    struct Case {
        const char* name;
        void (*assign)(String&);
        void (*append)(String&);
        const char* text;
    } cases[] = {
        {"double", [](String& s) { s = 1.5; }, [](String& s) { s += 1.5; }, "1.500000"},
        {"negative double", [](String& s) { s = -0.25; }, [](String& s) { s += -0.25; }, "-0.250000"},
        {"int", [](String& s) { s = -42; }, [](String& s) { s += -42; }, "-42"},
        {"unsigned", [](String& s) { s = 4000000000u; }, [](String& s) { s += 4000000000u; }, "4000000000"},
        {"int64", [](String& s) { s = INT64_MIN; }, [](String& s) { s += INT64_MIN; }, "-9223372036854775808"},
        {"uint64", [](String& s) { s = UINT64_MAX; }, [](String& s) { s += UINT64_MAX; }, "18446744073709551615"},
        {"char", [](String& s) { s = 'Q'; }, [](String& s) { s += 'Q'; }, "Q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Begins with other text, so that an assignment that appended instead of replacing would
        // show up.
        String s("old");
        c.assign(s);
        EXPECT_STREQ(s.Text(), c.text);
        String t("pre:");
        c.append(t);
        EXPECT_EQ(t.Text(), std::string("pre:") + c.text);
    }
}

TEST(StringTest, LongFormattedNumbersAreNeverCut) {
    // "%f" of 1e300 prints 301 digits and six decimals, far past a small buffer.
    char expected[400];
    std::snprintf(expected, sizeof expected, "%f", 1e300);
    // 1e300 formats to 301 digits, a point and six decimals, 308 characters in all, which the
    // 8-byte buffer cannot hold. Below, the same number is appended to a 360-byte buffer with room
    // for just one more character.
    String s(8);
    s = 1e300;
    EXPECT_STREQ(s.Text(), expected);
    String t(std::string(358, 'p').c_str());
    t += 1e300;
    EXPECT_EQ(t.Text(), std::string(358, 'p') + expected);
    EXPECT_EQ((String("x") + 1e300).Text(), std::string("x") + expected);
}

TEST(StringTest, TwoOperandConcatenation) {
    // Const, so every operator in the table has to accept an operand it may not modify. All the
    // results are computed while the table is built, before the loop checks the first one.
    const String a("ab");
    struct Case {
        const char* name;
        String result;
        const char* text;
    } cases[] = {
        {"String+String", a + String("cd"), "abcd"},
        {"String+text", a + "cd", "abcd"},
        {"text+String", "cd" + a, "cdab"},
        {"String+double", a + 2.0, "ab2.000000"},
        {"double+String", 2.0 + a, "2.000000ab"},
        {"String+int", a + -7, "ab-7"},
        {"int+String", -7 + a, "-7ab"},
        {"String+unsigned", a + 7u, "ab7"},
        {"unsigned+String", 7u + a, "7ab"},
        {"String+int64", a + int64_t{-5000000000}, "ab-5000000000"},
        {"int64+String", int64_t{-5000000000} + a, "-5000000000ab"},
        {"String+uint64", a + uint64_t{10000000000000000000u}, "ab10000000000000000000"},
        {"uint64+String", uint64_t{10000000000000000000u} + a, "10000000000000000000ab"},
        {"String+char", a + 'z', "abz"},
        {"char+String", 'z' + a, "zab"},
    };
    // The reference is not const because TakeChanged() clears the flag of the result it is asked
    // about.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.result.Text(), c.text);
        EXPECT_TRUE(c.result.TakeChanged());
    }
    EXPECT_STREQ(a.Text(), "ab") << "the operands stay as they were";
}

// The position is first brought into 0..length, and the return value is the caret after the edit.
// With insert false the character under the caret is replaced, but at the end there is nothing to
// replace and it is appended. So -5 in "abc" becomes 0 and overwrites to "Xbc" with caret 1, while
// a NUL at 99 leaves the text alone and returns the clamped position 3.
TEST(StringTest, InsertChar) {
    struct Case {
        const char* text;
        int pos;
        char c;
        bool insert;
        const char* result;
        int caret;
    } cases[] = {
        {"abc", 1, 'X', true, "aXbc", 2},    {"abc", 1, 'X', false, "aXc", 2},   {"abc", 0, 'X', true, "Xabc", 1},
        {"abc", 3, 'X', false, "abcX", 4},   {"abc", 99, 'X', true, "abcX", 4},  {"abc", 99, 'X', false, "abcX", 4},
        {"abc", -5, 'X', false, "Xbc", 1},   {"abc", 2, 0, true, "abc", 2},      {"abc", 99, 0, true, "abc", 3},
        {"", 0, 'X', false, "X", 1},         {"", 5, 'X', true, "X", 1},
    };
    for (const Case& c : cases) {
        String s(c.text);
        const int caret = s.InsertChar(c.pos, c.c, c.insert);
        EXPECT_STREQ(s.Text(), c.result) << c.text << " pos " << c.pos << " insert " << c.insert;
        EXPECT_EQ(caret, c.caret) << c.text << " pos " << c.pos << " insert " << c.insert;
    }
    // Typing past a full buffer grows it.
    String full(std::string(359, 'k').c_str());
    EXPECT_EQ(full.InsertChar(0, 'X', true), 1);
    EXPECT_EQ(full.Text(), "X" + std::string(359, 'k'));
}

// DeleteAt() removes the character at the caret and leaves the caret there; DeleteBefore() removes
// the one to its left and steps back. Both clamp first: 9 in "abc" becomes 3, where DeleteAt() has
// nothing to remove and returns 3, while DeleteBefore() removes the c and returns 2.
TEST(StringTest, DeleteAtAndDeleteBefore) {
    struct Case {
        const char* text;
        int pos;
        const char* afterAt;
        int caretAt;
        const char* afterBefore;
        int caretBefore;
    } cases[] = {
        {"abc", 0, "bc", 0, "abc", 0}, {"abc", 1, "ac", 1, "bc", 0}, {"abc", 3, "abc", 3, "ab", 2},
        {"abc", 9, "abc", 3, "ab", 2}, {"abc", -1, "bc", 0, "abc", 0}, {"", 0, "", 0, "", 0},
        {"", 4, "", 0, "", 0},
    };
    for (const Case& c : cases) {
        String at(c.text);
        EXPECT_EQ(at.DeleteAt(c.pos), c.caretAt) << c.text << " " << c.pos;
        EXPECT_STREQ(at.Text(), c.afterAt) << c.text << " " << c.pos;
        String before(c.text);
        EXPECT_EQ(before.DeleteBefore(c.pos), c.caretBefore) << c.text << " " << c.pos;
        EXPECT_STREQ(before.Text(), c.afterBefore) << c.text << " " << c.pos;
    }
}

// A whole run of CR and LF at the end goes, in whatever order they come, and trimming stops at the
// first other character, a space included. Line ends inside the text stay. A text of nothing but
// line ends becomes empty, so the backward walk must stop at the start.
TEST(StringTest, TrimEOL) {
    const char* cases[][2] = {
        {"ab\r\n", "ab"}, {"a\nb\n\r\n", "a\nb"}, {"\r\n\n", ""}, {"ab \n", "ab "}, {"ab", "ab"}, {"", ""},
    };
    for (auto& c : cases) {
        String s(c[0]);
        s.TrimEOL();
        EXPECT_STREQ(s.Text(), c[1]);
    }
}

// ToInt() reads leading integer digits only, so "1e3" gives 1. The Real conversions read the full
// decimal notation, then cut towards zero and stop at the ends of their type: "1e19" is above
// INT64_MAX but fits uint64_t, and a negative number gives 0 as unsigned. An exponent without
// digits is ignored, so "3e" is 3.
TEST(StringTest, Conversions) {
    struct Case {
        const char* text;
        int toInt;
        int32_t toIntReal;
        int64_t toInt64Real;
        uint64_t toUInt64Real;
        double toReal;
    } cases[] = {
        {"42abc", 42, 42, 42, 42, 42.0},
        {"  -17", -17, -17, -17, 0, -17.0},
        {"+5", 5, 5, 5, 5, 5.0},
        {"2.9", 2, 2, 2, 2, 2.9},
        {"-2.9", -2, -2, -2, 0, -2.9},
        {"-0.5", 0, 0, 0, 0, -0.5},
        {"1e3", 1, 1000, 1000, 1000, 1000.0},
        {"abc", 0, 0, 0, 0, 0.0},
        {"", 0, 0, 0, 0, 0.0},
        {"99999999999", INT_MAX, INT32_MAX, 99999999999, 99999999999, 99999999999.0},
        {"-99999999999", INT_MIN, INT32_MIN, -99999999999, 0, -99999999999.0},
        {"1e19", 1, INT32_MAX, INT64_MAX, 10000000000000000000u, 1e19},
        {"1e30", 1, INT32_MAX, INT64_MAX, UINT64_MAX, 1e30},
        {"-1e30", -1, INT32_MIN, INT64_MIN, 0, -1e30},
        {"2.5e-1", 2, 0, 0, 0, 0.25},
        // Decimal syntax only: no hexadecimal floats, infinities or NaNs.
        {"0x10", 0, 0, 0, 0, 0.0},
        {"0x1p4", 0, 0, 0, 0, 0.0},
        {"inf", 0, 0, 0, 0, 0.0},
        {"-infinity", 0, 0, 0, 0, 0.0},
        {".5", 0, 0, 0, 0, 0.5},
        {"7.", 7, 7, 7, 7, 7.0},
        {"3e", 3, 3, 3, 3, 3.0},
        {"3e+", 3, 3, 3, 3, 3.0},
        {"-.", 0, 0, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        const String s(c.text);
        EXPECT_EQ(s.ToInt(), c.toInt) << c.text;
        EXPECT_EQ(s.ToIntReal(), c.toIntReal) << c.text;
        EXPECT_EQ(s.ToInt64Real(), c.toInt64Real) << c.text;
        EXPECT_EQ(s.ToUInt64Real(), c.toUInt64Real) << c.text;
        EXPECT_DOUBLE_EQ(s.ToReal(), c.toReal) << c.text;
    }
    // C++ leaves the conversion of a NaN to an integer undefined, so this text has to end up as 0
    // instead of reaching such a cast.
    const String nan("nan");
    EXPECT_EQ(nan.ToIntReal(), 0);
    EXPECT_EQ(nan.ToInt64Real(), 0);
    EXPECT_EQ(nan.ToUInt64Real(), 0u);
}

// The expected sign drives all six operators at once, which keeps them consistent with each other.
// "\xE9" is negative where char is signed, so the bytes have to be compared as unsigned for it to
// sort after "z".
TEST(StringTest, ComparisonsAreByteWise) {
    struct Case {
        const char* a;
        const char* b;
        int order;  // sign of a against b
    } cases[] = {
        {"abc", "abc", 0}, {"ab", "abc", -1}, {"B", "a", -1}, {"a", "B", 1},
        {"\xE9", "z", 1},  // bytes above 127 sort after ASCII
        {"", "", 0},       {"", "a", -1},
    };
    for (const Case& c : cases) {
        const String a(c.a);
        const String b(c.b);
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a != b, c.order != 0);
        EXPECT_EQ(a < b, c.order < 0);
        EXPECT_EQ(a > b, c.order > 0);
        EXPECT_EQ(a <= b, c.order <= 0);
        EXPECT_EQ(a >= b, c.order >= 0);
        // The same six again through the operators that take plain text on the right.
        EXPECT_EQ(a == c.b, c.order == 0);
        EXPECT_EQ(a != c.b, c.order != 0);
        EXPECT_EQ(a < c.b, c.order < 0);
        EXPECT_EQ(a > c.b, c.order > 0);
        EXPECT_EQ(a <= c.b, c.order <= 0);
        EXPECT_EQ(a >= c.b, c.order >= 0);
    }
}

// The search includes the start position, so looking from 1 finds the dot at 1. A negative start
// counts as 0, a start past the end finds nothing, and the terminating NUL is not part of the
// text.
TEST(StringTest, FindAndMid) {
    const String s("a.b.c");
    EXPECT_EQ(s.Find('.', 0), 1);
    EXPECT_EQ(s.Find('.', 1), 1);
    EXPECT_EQ(s.Find('.', 2), 3);
    EXPECT_EQ(s.Find('.', 4), -1);
    EXPECT_EQ(s.Find('.', 99), -1);
    EXPECT_EQ(s.Find('.', -3), 1);
    EXPECT_EQ(s.Find('x', 0), -1);
    EXPECT_EQ(s.Find('\0', 0), -1);

    struct Case {
        const char* text;
        int pos;
        int n;
        const char* mid;
    } cases[] = {
        {"hello", 1, 3, "ell"}, {"hello", 3, 99, "lo"}, {"hello", 0, 5, "hello"}, {"hello", 5, 1, ""},
        {"hello", -1, 2, ""},   {"hello", 2, 0, ""},    {"hello", 2, -1, ""},     {"", 0, 1, ""},
    };
    // Mid() cuts a count that runs past the end, but unlike Find() it does not move a negative
    // position to 0: the result is empty.
    for (const Case& c : cases) EXPECT_STREQ(String(c.text).Mid(c.pos, c.n).Text(), c.mid) << c.text << " " << c.pos << "," << c.n;
}

// Takes the first opening character at or after the start and returns what lies before its
// partner, counting nested pairs. In "f(a(b)c)d" from 0 the bracket at 1 opens, the one at 5 only
// closes the inner pair, and the one at 7 ends "a(b)c"; from 2 the search meets the inner pair
// first. When both characters are the same, the second has to count as closing, not as a deeper
// level. An empty result can mean no pair, an unbalanced one or an empty one.
TEST(StringTest, Enclosed) {
    struct Case {
        const char* text;
        int from;
        char open;
        char close;
        const char* inside;
    } cases[] = {
        {"f(a(b)c)d", 0, '(', ')', "a(b)c"},
        {"f(a(b)c)d", 2, '(', ')', "b"},
        {"f(a(b)c)d", 8, '(', ')', ""},
        {"[x][y]", 1, '[', ']', "y"},
        {"f(a(b)c", 0, '(', ')', ""},  // never balanced
        {"no brackets", 0, '(', ')', ""},
        {"()", 0, '(', ')', ""},
        {"say \"hi\" now", 0, '"', '"', "hi"},
        {"(a)", -4, '(', ')', "a"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(String(c.text).Enclosed(c.from, c.open, c.close).Text(), c.inside) << c.text << " from " << c.from;
}

// Split() keeps empty pieces, so n separators give n + 1 items, while Tokens() drops them. A lead
// above 0 first takes that many characters as a token of their own, whatever they are: with 3,
// "abcdef gh  i" gives "abc" and then the tokens of "def gh  i". That first token is cut to the
// text's length and kept even when empty, which is why "" gives one token with lead 2 and none
// with lead 0.
TEST(StringTest, SplitAndTokens) {
    using V = std::vector<std::string>;
    struct Case {
        const char* text;
        char sep;
        int lead;
        V split;
        V tokens;
    } cases[] = {
        {"Video||Files", '|', 0, {"Video", "", "Files"}, {"Video", "Files"}},
        {"", '|', 0, {""}, {}},
        {"|", '|', 0, {"", ""}, {}},
        {"a|b|", '|', 0, {"a", "b", ""}, {"a", "b"}},
        {"plain", '|', 0, {"plain"}, {"plain"}},
        {"abcdef gh  i", ' ', 3, {"abcdef", "gh", "", "i"}, {"abc", "def", "gh", "i"}},
        {"ab", ' ', 5, {"ab"}, {"ab"}},
        {"", ' ', 2, {""}, {""}},
    };
    for (const Case& c : cases) {
        const String s(c.text);
        StrList split = s.Split(c.sep);
        EXPECT_EQ(Items(split), c.split) << "Split of '" << c.text << "'";
        StrList tokens = s.Tokens(c.lead, c.sep);
        EXPECT_EQ(Items(tokens), c.tokens) << "Tokens(" << c.lead << ") of '" << c.text << "'";
    }
    // Pieces longer than the minimum buffer come through whole.
    const std::string big(500, 'w');
    // The String being split is a temporary that is gone after this statement, so the pieces must
    // own their text to be readable below.
    StrList parts = String((big + "|" + big).c_str()).Split('|');
    // The parentheses around the vector are needed: the macro would otherwise split its arguments
    // at the comma inside the braces.
    EXPECT_EQ(Items(parts), (V{big, big}));
}

}  // namespace
