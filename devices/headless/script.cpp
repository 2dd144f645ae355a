// Parser of the headless input script.
#include "devices/headless/script.h"

#include <charconv>
#include <type_traits>
#include <fstream>
#include <sstream>

namespace {

// Turns script text into a list of events, one per line that still has words once its '#' comment
// is cut. LoadHeadlessScript reads the file and hands its text to ParseHeadlessScript, which
// splits each line into words and takes the first as the tick. The second word then selects a
// drop, a mouse event or, by default, scan code bytes. The words are views into the caller's text,
// so that text must outlive them. The first bad line ends parsing with a message naming the file
// and line.
std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

// Succeeds only when the whole word is a number that fits T; "12x" and out-of-range values fail.
template <typename T>
bool ParseNumber(std::string_view word, T* out, int base = 10) {
    if (word.empty()) return false;
    const char* first = word.data();
    const char* last = word.data() + word.size();
    // from_chars takes no leading '+'; a sign only makes sense for the signed fields.
    if (*first == '+' && std::is_signed_v<T>) ++first;
    // from_chars does not accept the 0x prefix itself, so "0x1F" is parsed from "1F" and gives 31.
    // A bare "0x" is not stripped: it reads as 0, stops at the x and is refused.
    if (base == 16 && last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        first += 2;
    }
    auto [end, ec] = std::from_chars(first, last, *out, base);
    return ec == std::errc() && end == last;
}

// Button bits: decimal, or hex with 0x.
bool ParseButtons(std::string_view word, uint32_t* out) {
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        return ParseNumber(word, out, 16);
    }
    return ParseNumber(word, out, 10);
}

bool ParseScanByte(std::string_view word, uint8_t* out) {
    // Two hex digits reach at most FF, or 255, so the cast to a byte loses nothing.
    if (word.empty() || word.size() > 2) return false;
    unsigned value = 0;
    if (!ParseNumber(word, &value, 16)) return false;
    *out = static_cast<uint8_t>(value);
    return true;
}

}  // namespace

int ParseHeadlessScript(std::string_view text, const std::string& name,
                        std::vector<ScriptEvent>* events, std::string* error) {
    // Events are gathered here and moved out only at the end, so a failed parse leaves the
    // caller's list untouched.
    std::vector<ScriptEvent> parsed;
    int lineNumber = 0;
    size_t pos = 0;
    // The position may equal the size, which gives one last empty line after a final newline; it
    // is skipped like any blank line. Empty text therefore succeeds with no events.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Blank and comment lines count too, so the number in an error matches the line in the
        // file.
        ++lineNumber;
        const size_t hash = line.find('#');
        if (hash != std::string_view::npos) line = line.substr(0, hash);
        const std::vector<std::string_view> words = SplitWords(line);
        if (words.empty()) continue;

        auto fail = [&](const char* what) {
            if (error != nullptr) *error = name + ":" + std::to_string(lineNumber) + ": " + what;
            return 0;
        };
        ScriptEvent event;
        if (!ParseNumber(words[0], &event.tick)) return fail("expected a tick count");
        if (words.size() >= 2 && words[1] == "drop") {
            if (words.size() < 3) return fail("expected drop PATH");
            // The path is cut from the line rather than taken from the words, so its inner blanks
            // survive: "5 drop  a b.mpg " gives "a b.mpg". A '#' in a path still starts a comment.
            event.drop = true;
            // Everything after "drop" and its blank, trailing blanks removed.
            std::string_view rest = line.substr(static_cast<size_t>(words[1].data() + words[1].size() - line.data()));
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.remove_suffix(1);
            event.path = std::string(rest);
        } else if (words.size() >= 2 && words[1] == "mouse") {
            event.mouse = true;
            // The wheel is optional: "10 mouse 3 -2 0x1" has five words and leaves event.wheel as
            // constructed, and a sixth word must be a number.
            if (words.size() < 5 || words.size() > 6 || !ParseNumber(words[2], &event.dx) ||
                !ParseNumber(words[3], &event.dy) || !ParseButtons(words[4], &event.buttons) ||
                (words.size() == 6 && !ParseNumber(words[5], &event.wheel))) {
                return fail("expected mouse DX DY BUTTONS [WHEEL]");
            }
        } else {
            if (words.size() < 2) return fail("expected hex scan code bytes");
            // One event may carry several bytes, as in "0 1C 9C", and they are kept in the order
            // written.
            for (size_t i = 1; i < words.size(); ++i) {
                uint8_t byte = 0;
                if (!ParseScanByte(words[i], &byte)) return fail("expected hex scan code bytes");
                event.bytes.push_back(byte);
            }
        }
        parsed.push_back(std::move(event));
    }
    *events = std::move(parsed);
    return 1;
}

int LoadHeadlessScript(const std::string& path, std::vector<ScriptEvent>* events,
                       std::string* error) {
    // Binary mode hands over the bytes unchanged; the '\r' of a CRLF line end is later dropped as
    // a blank.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error != nullptr) *error = path + ": cannot open script";
        return 0;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        if (error != nullptr) *error = path + ": cannot read script";
        return 0;
    }
    return ParseHeadlessScript(text.str(), path, events, error);
}
