// The toolkit's text buffer: a heap string with a change flag that widgets poll, an optional
// linked flag for its owner, formatted concatenation with numbers, and parsing and splitting.
#pragma once

#include <cstdint>

class StrList;

class String {
public:
    bool changed = false;         // set by every modification, cleared by TakeChanged
    bool* linkedFlag = nullptr;   // when set, every modification also sets *linkedFlag
    char* text = nullptr;         // NUL-terminated; null only when the first allocation failed
    int size = 0;                 // bytes in the buffer behind text

    static constexpr int kMinimumSize = 360;

    String();
    String(const char* s);  // NOLINT: texts convert to Strings wherever a String is asked for
    explicit String(int bufferSize);
    String(const char* s, int bufferSize);
    String(const String& o);
    ~String();

    String& operator=(const String& o);
    String& operator=(const char* s);
    String& operator=(double v);
    String& operator=(int v);
    String& operator=(unsigned v);
    String& operator=(int64_t v);
    String& operator=(uint64_t v);
    String& operator=(char c);

    String& operator+=(const String& o);
    String& operator+=(const char* s);
    String& operator+=(double v);
    String& operator+=(int v);
    String& operator+=(unsigned v);
    String& operator+=(int64_t v);
    String& operator+=(uint64_t v);
    String& operator+=(char c);

    // Editing at a caret; each returns the caret's new place.
    int InsertChar(int pos, char c, bool insert);
    int DeleteAt(int pos);
    int DeleteBefore(int pos);
    void TrimEOL();

    bool TakeChanged();
    int Length() const;
    const char* Text() const { return text ? text : ""; }

    int ToInt() const;
    int32_t ToIntReal() const;
    int64_t ToInt64Real() const;
    uint64_t ToUInt64Real() const;
    double ToReal() const;

    bool operator==(const String& o) const;
    bool operator!=(const String& o) const;
    bool operator<(const String& o) const;
    bool operator>(const String& o) const;
    bool operator<=(const String& o) const;
    bool operator>=(const String& o) const;
    bool operator==(const char* s) const;
    bool operator!=(const char* s) const;
    bool operator<(const char* s) const;
    bool operator>(const char* s) const;
    bool operator<=(const char* s) const;
    bool operator>=(const char* s) const;

    int Find(char c, int from = 0) const;
    String Mid(int pos, int n) const;
    String Enclosed(int from, char open, char close) const;
    StrList Split(char sep) const;
    StrList Tokens(int lead, char sep) const;

    // Formats into the text (replacing it, or after it when append is set). The size is measured
    // first, so nothing is cut or overrun; a failed allocation leaves the text as it was.
    bool Format(bool append, const char* format, ...) __attribute__((format(printf, 3, 4)));

private:
    struct Piece {};
    String(const char* s, int n, Piece);  // the n bytes at s, flags clear
    bool Reserve(int need);
    bool Replace(int at, const char* s, int n);
    void MarkChanged();
};

// Two-operand concatenation: a new String holding the joined text, with its change flag set.
String operator+(const String& a, const String& b);
String operator+(const String& a, const char* b);
String operator+(const char* a, const String& b);
String operator+(const String& a, double b);
String operator+(double a, const String& b);
String operator+(const String& a, int b);
String operator+(int a, const String& b);
String operator+(const String& a, unsigned b);
String operator+(unsigned a, const String& b);
String operator+(const String& a, int64_t b);
String operator+(int64_t a, const String& b);
String operator+(const String& a, uint64_t b);
String operator+(uint64_t a, const String& b);
String operator+(const String& a, char b);
String operator+(char a, const String& b);

// Split and Tokens hand back a StrList, so users of String get the list too.
#include "gui/strlist.h"
