// String: buffer management, formatting, editing, conversions and splitting.
#include "gui/string.h"

#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <limits>

namespace {

int MaxInt(int a, int b) { return a > b ? a : b; }

// A null pointer counts as an empty text. The cap at INT_MAX - 1 lets callers add 1 for the
// terminator without overflowing an int.
int TextLength(const char* s) {
    if (!s) return 0;
    const size_t n = std::strlen(s);
    return n > static_cast<size_t>(INT_MAX - 1) ? INT_MAX - 1 : static_cast<int>(n);
}

// Real-to-integer conversions that stop at the type's limits instead of overflowing;
// a NaN reads as 0.
template <class T>
T TruncateReal(double v) {
    if (std::isnan(v)) return 0;
    const double lo = static_cast<double>(std::numeric_limits<T>::min());
    const double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (v <= lo) return std::numeric_limits<T>::min();
    // The largest 64-bit values round up when turned into a double (2^63 - 1 becomes 2^63), so a v
    // equal to hi may already be out of range for the cast; >= catches it.
    if (v >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

}  // namespace

String::String() : String(kMinimumSize) {}

String::String(const char* s) {
    const int n = TextLength(s);
    Reserve(MaxInt(kMinimumSize, n + 1));
    if (text) {
        if (n) std::memcpy(text, s, static_cast<size_t>(n));
        text[n] = '\0';
    }
}

String::String(int bufferSize) {
    Reserve(MaxInt(1, bufferSize));
    if (text) text[0] = '\0';
}

// A text longer than the size asked for still fits: the buffer is made large enough for it.
String::String(const char* s, int bufferSize) {
    const int n = TextLength(s);
    Reserve(MaxInt(MaxInt(1, bufferSize), n + 1));
    if (text) {
        if (n) std::memcpy(text, s, static_cast<size_t>(n));
        text[n] = '\0';
    }
}

String::String(const char* s, int n, Piece) {
    Reserve(MaxInt(kMinimumSize, n + 1));
    if (text) {
        if (n) std::memcpy(text, s, static_cast<size_t>(n));
        text[n] = '\0';
    }
}

// The buffer is sized from the other's text, not from its size. The copy counts as changed
// whatever the other's flag says, and it shares linkedFlag, so later edits of either one set the
// same bool.
String::String(const String& o) : String(o.text) {
    changed = true;
    linkedFlag = o.linkedFlag;
}

String::~String() { std::free(text); }

// Makes room for need bytes, terminator included, and never shrinks. From 360 bytes, a need of 361
// gives 540, while a need of 1000 gives exactly 1000. On failure text and size stay as they were,
// because realloc leaves the old block valid.
bool String::Reserve(int need) {
    if (need <= size && text) return true;
    // Grow by half again so that a run of appends does not reallocate each time.
    int64_t grown = static_cast<int64_t>(size) + size / 2;
    if (grown < need) grown = need;
    if (grown > INT_MAX) grown = INT_MAX;
    char* p = static_cast<char*>(std::realloc(text, static_cast<size_t>(grown)));
    if (!p) return false;
    // A first block starts as an empty text, so that an edit after a failed constructor finds a
    // terminator to move along.
    if (!text) p[0] = '\0';
    text = p;
    size = static_cast<int>(grown);
    return true;
}

void String::MarkChanged() {
    changed = true;
    if (linkedFlag) *linkedFlag = true;
}

// Puts n bytes of s at position `at`, ending the text after them. s may point into the text.
bool String::Replace(int at, const char* s, int n) {
    // The sum is taken in 64 bits since it can exceed an int. The position itself is not checked
    // and must lie between 0 and Length().
    if (n < 0 || static_cast<int64_t>(at) + n + 1 > INT_MAX) return false;
    // Reserve may move the buffer and leave s dangling, so a source within the text is remembered
    // as an offset and rebuilt afterwards.
    const bool inside = text && s >= text && s < text + size;
    const ptrdiff_t offset = inside ? s - text : 0;
    if (!Reserve(at + n + 1)) return false;
    if (inside) s = text + offset;
    // Source and target can overlap when the text is assigned a part of itself, hence memmove.
    // When "ab" is appended to itself, n was measured as 2 beforehand, so the old terminator at
    // position 2 can be overwritten and the new one lands at 4.
    if (n) std::memmove(text + at, s, static_cast<size_t>(n));
    text[at + n] = '\0';
    MarkChanged();
    return true;
}

bool String::Format(bool append, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    bool ok = false;
    if (n >= 0 && n < INT_MAX - 1) {
        // Formatted apart first: the arguments may be this very text.
        char small[256];
        char* out = n < static_cast<int>(sizeof small) ? small : static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
        if (out) {
            std::vsnprintf(out, static_cast<size_t>(n) + 1, format, again);
            ok = Replace(append ? Length() : 0, out, n);
            if (out != small) std::free(out);
        }
    }
    va_end(again);
    return ok;
}

// Assigning a String to itself works through Replace and still marks a change. Unlike the copy
// constructor, this keeps the target's own linkedFlag.
String& String::operator=(const String& o) {
    Replace(0, o.Text(), o.Length());
    return *this;
}
String& String::operator=(const char* s) {
    Replace(0, s ? s : "", TextLength(s));
    return *this;
}
// The comma operator drops Format's result, so a failed assignment leaves the old text without a
// report. "%f" writes six decimals: 1.5 becomes "1.500000".
String& String::operator=(double v) { return Format(false, "%f", v), *this; }
String& String::operator=(int v) { return Format(false, "%i", v), *this; }
String& String::operator=(unsigned v) { return Format(false, "%u", v), *this; }
String& String::operator=(int64_t v) { return Format(false, "%" PRId64, v), *this; }
String& String::operator=(uint64_t v) { return Format(false, "%" PRIu64, v), *this; }
String& String::operator=(char c) { return Format(false, "%c", c), *this; }

String& String::operator+=(const String& o) {
    Replace(Length(), o.Text(), o.Length());
    return *this;
}
String& String::operator+=(const char* s) {
    Replace(Length(), s ? s : "", TextLength(s));
    return *this;
}
String& String::operator+=(double v) { return Format(true, "%f", v), *this; }
String& String::operator+=(int v) { return Format(true, "%i", v), *this; }
String& String::operator+=(unsigned v) { return Format(true, "%u", v), *this; }
String& String::operator+=(int64_t v) { return Format(true, "%" PRId64, v), *this; }
String& String::operator+=(uint64_t v) { return Format(true, "%" PRIu64, v), *this; }
String& String::operator+=(char c) { return Format(true, "%c", c), *this; }

// Out-of-range positions are pulled to the nearest end, and a NUL is refused without marking a
// change. With "abc", position 1 and 'x', inserting gives "axbc", overwriting gives "axc", and
// both return 2.
int String::InsertChar(int pos, char c, bool insert) {
    const int len = Length();
    pos = pos < 0 ? 0 : (pos > len ? len : pos);
    if (c == 0) return pos;
    if (pos < len && !insert) {
        text[pos] = c;
    } else {
        if (len >= INT_MAX - 2 || !Reserve(len + 2)) return pos;
        std::memmove(text + pos + 1, text + pos, static_cast<size_t>(len - pos) + 1);
        text[pos] = c;
    }
    MarkChanged();
    return pos + 1;
}

int String::DeleteAt(int pos) {
    const int len = Length();
    pos = pos < 0 ? 0 : (pos > len ? len : pos);
    if (pos < len) std::memmove(text + pos, text + pos + 1, static_cast<size_t>(len - pos));
    // Flagged even when nothing went: pollers treat every edit call as a change.
    MarkChanged();
    return pos;
}

int String::DeleteBefore(int pos) {
    const int len = Length();
    pos = pos < 0 ? 0 : (pos > len ? len : pos);
    MarkChanged();
    if (pos == 0 || len == 0) return pos;
    // With "abc" and position 2, the 'c' and its terminator move to position 1, giving "ac" and a
    // new caret of 1.
    std::memmove(text + pos - 1, text + pos, static_cast<size_t>(len - pos) + 1);
    return pos - 1;
}

void String::TrimEOL() {
    int len = Length();
    while (len > 0 && (text[len - 1] == '\r' || text[len - 1] == '\n')) --len;
    if (text != nullptr) text[len] = '\0';
    MarkChanged();
}

bool String::TakeChanged() {
    const bool was = changed;
    changed = false;
    return was;
}

int String::Length() const { return TextLength(text); }

int String::ToInt() const {
    const long v = std::strtol(Text(), nullptr, 10);
    return v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : static_cast<int>(v));
}
// Goes through ToReal, so "1e3" gives 1000 where ToInt stops at 1, and "-2.9" is cut towards zero
// to -2.
int32_t String::ToIntReal() const { return TruncateReal<int32_t>(ToReal()); }
int64_t String::ToInt64Real() const { return TruncateReal<int64_t>(ToReal()); }
uint64_t String::ToUInt64Real() const { return TruncateReal<uint64_t>(ToReal()); }
// Only plain decimal syntax: strtod alone would also take hexadecimal floats, "inf" and "nan",
// which no settings value or field of ours means.
double String::ToReal() const {
    const char* p = Text();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const char* start = p;
    const auto digits = [&p] {
        const char* from = p;
        while (*p >= '0' && *p <= '9') ++p;
        return p != from;
    };
    if (*p == '+' || *p == '-') ++p;
    bool mantissa = digits();
    if (*p == '.') {
        ++p;
        // digits() must come first: with the operands swapped, "1.5" would skip the call, leave p
        // on the 5 and read as 1.
        mantissa = digits() || mantissa;
    }
    if (!mantissa) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* mark = p++;
        if (*p == '+' || *p == '-') ++p;
        // An exponent mark without digits is not part of the number: for "2e+" p returns to the
        // 'e' and the result is 2.
        if (!digits()) p = mark;
    }
    // strtod gets a copy of just the scanned part, so for "0x10" it sees "0" and not a hexadecimal
    // number.
    std::string number(start, p);
    return std::strtod(number.c_str(), nullptr);
}

// These compare by byte value, so order is case-sensitive and digits are not read as numbers: "10"
// sorts before "9". A String without a buffer equals an empty one.
bool String::operator==(const String& o) const { return std::strcmp(Text(), o.Text()) == 0; }
bool String::operator!=(const String& o) const { return std::strcmp(Text(), o.Text()) != 0; }
bool String::operator<(const String& o) const { return std::strcmp(Text(), o.Text()) < 0; }
bool String::operator>(const String& o) const { return std::strcmp(Text(), o.Text()) > 0; }
bool String::operator<=(const String& o) const { return std::strcmp(Text(), o.Text()) <= 0; }
bool String::operator>=(const String& o) const { return std::strcmp(Text(), o.Text()) >= 0; }
bool String::operator==(const char* s) const { return std::strcmp(Text(), s ? s : "") == 0; }
bool String::operator!=(const char* s) const { return std::strcmp(Text(), s ? s : "") != 0; }
bool String::operator<(const char* s) const { return std::strcmp(Text(), s ? s : "") < 0; }
bool String::operator>(const char* s) const { return std::strcmp(Text(), s ? s : "") > 0; }
bool String::operator<=(const char* s) const { return std::strcmp(Text(), s ? s : "") <= 0; }
bool String::operator>=(const char* s) const { return std::strcmp(Text(), s ? s : "") >= 0; }

int String::Find(char c, int from) const {
    const int len = Length();
    if (c == 0) return -1;
    for (int i = from < 0 ? 0 : from; i < len; ++i)
        if (text[i] == c) return i;
    return -1;
}

String String::Mid(int pos, int n) const {
    const int len = Length();
    if (pos < 0 || pos >= len || n <= 0) return String();
    // Comparing with len - pos avoids the overflow that pos + n could cause: Mid(2, INT_MAX) of
    // "abcde" is "cde".
    if (n > len - pos) n = len - pos;
    return String(text + pos, n, Piece{});
}

// Finds the first open mark at or after from and returns what lies between it and its match, marks
// excluded. "f(a(b)c)d" gives "a(b)c"; a missing mark on either side gives an empty String.
String String::Enclosed(int from, char open, char close) const {
    const int len = Length();
    int i = from < 0 ? 0 : from;
    while (i < len && text[i] != open) ++i;
    if (i >= len) return String();
    int depth = 1;
    for (int j = i + 1; j < len; ++j) {
        // The close test comes first so that a pair of equal marks (quotes) works too.
        if (text[j] == close) {
            if (--depth == 0) return String(text + i + 1, j - i - 1, Piece{});
        } else if (text[j] == open) {
            ++depth;
        }
    }
    return String();
}

// Keeps empty fields: "a,,b" gives three items, "a," gives two, and an empty text gives one empty
// item.
StrList String::Split(char sep) const {
    StrList list;
    const int len = Length();
    int start = 0;
    for (int i = 0; i <= len; ++i) {
        if (i == len || text[i] == sep) {
            list.Add(Text() + start, i - start);
            start = i + 1;
        }
    }
    return list;
}

// Unlike Split, this drops empty pieces. A positive lead first takes that many characters as one
// item, separators included: with lead 3 and a space, "a b cd  e" gives "a b", "cd" and "e". A
// lead beyond the end takes the whole text.
StrList String::Tokens(int lead, char sep) const {
    StrList list;
    const int len = Length();
    int start = 0;
    if (lead > 0) {
        start = lead < len ? lead : len;
        list.Add(Text(), start);
    }
    for (int i = start; i <= len; ++i) {
        if (i == len || text[i] == sep) {
            if (i > start) list.Add(text + start, i - start);
            start = i + 1;
        }
    }
    return list;
}

namespace {

String Joined(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The result of a two-operand concatenation; a fresh String, so it reports a change.
String Joined(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    String out(n >= 0 && n < INT_MAX - 1 ? MaxInt(String::kMinimumSize, n + 1) : String::kMinimumSize);
    // A result that cannot be measured or held comes back as an empty String.
    if (out.text && n >= 0 && n < out.size) {
        va_start(args, format);
        std::vsnprintf(out.text, static_cast<size_t>(out.size), format, args);
        va_end(args);
    }
    // The direct write goes around MarkChanged, so the flag is set by hand. linkedFlag stays null:
    // the result has no tie to the operands' owners.
    out.changed = true;
    return out;
}

}  // namespace

String operator+(const String& a, const String& b) { return Joined("%s%s", a.Text(), b.Text()); }
String operator+(const String& a, const char* b) { return Joined("%s%s", a.Text(), b ? b : ""); }
String operator+(const char* a, const String& b) { return Joined("%s%s", a ? a : "", b.Text()); }
String operator+(const String& a, double b) { return Joined("%s%f", a.Text(), b); }
String operator+(double a, const String& b) { return Joined("%f%s", a, b.Text()); }
String operator+(const String& a, int b) { return Joined("%s%i", a.Text(), b); }
String operator+(int a, const String& b) { return Joined("%i%s", a, b.Text()); }
String operator+(const String& a, unsigned b) { return Joined("%s%u", a.Text(), b); }
String operator+(unsigned a, const String& b) { return Joined("%u%s", a, b.Text()); }
String operator+(const String& a, int64_t b) { return Joined("%s%" PRId64, a.Text(), b); }
String operator+(int64_t a, const String& b) { return Joined("%" PRId64 "%s", a, b.Text()); }
String operator+(const String& a, uint64_t b) { return Joined("%s%" PRIu64, a.Text(), b); }
String operator+(uint64_t a, const String& b) { return Joined("%" PRIu64 "%s", a, b.Text()); }
String operator+(const String& a, char b) { return Joined("%s%c", a.Text(), b); }
String operator+(char a, const String& b) { return Joined("%c%s", a, b.Text()); }
