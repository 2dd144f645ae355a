// The file services of the file dialog over POSIX: the drive table with its remembered
// directories, getcwd/chdir, one-pass directory listings, masks and the name conversions.
#include "gui/filesys.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// ReadDrives consumes these sources and replaces gDrives as a whole. Drive numbers are positions
// in that vector, so a number is good only until the next ReadDrives or SetDriveSources. Nothing
// here is locked, so callers must not overlap.
DriveSources gSources;
std::vector<Drive> gDrives;

// Mount tables escape blanks, tabs, newlines and backslashes as three octal digits.
std::string UnescapeMountField(std::string_view field) {
    // A backslash without three valid digits after it is copied unchanged. The first digit stops
    // at 3 so the value fits one byte: \040 gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                // Skips the three digits; the loop's own increment then passes the backslash.
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// Compares whole path components: "/mnt" holds "/mnt" and "/mnt/usb" but not "/mntx", because the
// byte after the root must be a slash. "/" needs its own case since it already ends in that slash.
bool AtOrBelow(std::string_view path, std::string_view root) {
    if (root == "/") return !path.empty() && path[0] == '/';
    if (path.size() < root.size() || path.compare(0, root.size(), root) != 0) return false;
    return path.size() == root.size() || path[root.size()] == '/';
}

// Resolves links and dots so that one directory reached by two names gives one drive root. Empty
// means the path could not be resolved. realpath allocates the result, hence the free deleter.
std::string Canonical(const std::string& path) {
    std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// The configured directory wins, then HOME when it is absolute, then the password entry. An empty
// result makes ReadDrives leave the home drive out.
std::string HomeDirectory() {
    if (!gSources.home.empty()) return gSources.home;
    if (const char* home = getenv("HOME"); home && home[0] == '/') return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return std::string();
}

// Returns the second field of each table line, unescaped and in table order. A table that cannot
// be opened gives no points, so the drive list still gets its other entries.
std::vector<std::string> MountPoints(const std::string& table) {
    std::vector<std::string> points;
    FILE* f = std::fopen(table.c_str(), "r");
    if (!f) return points;
    std::string line;
    char block[512];
    bool eof = false;
    while (!eof) {
        line.clear();
        // Lines of any length: read in blocks until the newline.
        for (;;) {
            if (!std::fgets(block, sizeof block, f)) {
                // A last line without a newline is still in `line` at this point; it is parsed
                // below before the outer loop ends.
                eof = true;
                break;
            }
            line += block;
            if (!line.empty() && line.back() == '\n') break;
        }
        if (line.empty()) continue;
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        const size_t deviceEnd = line.find_first_of(" \t", start);
        if (deviceEnd == std::string::npos) continue;
        const size_t pointStart = line.find_first_not_of(" \t", deviceEnd);
        if (pointStart == std::string::npos) continue;
        size_t pointEnd = line.find_first_of(" \t\n", pointStart);
        // The point may be the last field, ended by the newline or by the end of the file.
        if (pointEnd == std::string::npos) pointEnd = line.size();
        points.push_back(UnescapeMountField(std::string_view(line).substr(pointStart, pointEnd - pointStart)));
    }
    std::fclose(f);
    return points;
}

// Keeps roots absolute and unique. The first entry wins, so a home directory of "/" adds nothing,
// and neither does a point mounted twice. A new drive starts in its root.
void AddDrive(std::vector<Drive>* drives, const std::string& root) {
    if (root.empty() || root[0] != '/') return;
    for (const Drive& d : *drives)
        if (d.root == root) return;
    drives->push_back(Drive{root, root});
}

// Leaves bytes above 0x7F alone and ignores the locale, so accented letters match only in the same
// case.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Iterative matching that backtracks only to the latest star. With "*ab" on "aab", the star first
// takes nothing, 'b' fails on the second 'a', the star takes one byte, and "ab" then matches the
// rest.
bool Glob(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // Let the last star take one more byte and try again from there.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // With the name used up, leftover stars match the empty run; anything else left in the pattern
    // is a mismatch.
    return p == pattern.size();
}

// The type from readdir saves a stat for most entries. Only links and entries whose file system
// reports no type are looked up, relative to dirFd, so the process's current directory plays no
// part.
bool IsDirectoryEntry(int dirFd, const dirent* entry) {
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
    // Links are followed; a broken link or a loop does not stat and counts as a file.
    struct stat st;
    if (fstatat(dirFd, entry->d_name, &st, 0) != 0) return false;
    return S_ISDIR(st.st_mode);
}

}  // namespace

// Dropping the drives also drops their remembered directories; the count stays 0 until ReadDrives
// runs.
void SetDriveSources(const DriveSources& sources) {
    gSources = sources;
    gDrives.clear();
}

void ResetDriveSources() { SetDriveSources(DriveSources{}); }

int ReadDrives() {
    // Built aside because the old list is still needed below for the remembered directories.
    std::vector<Drive> drives;
    AddDrive(&drives, "/");
    const std::string home = HomeDirectory();
    if (!home.empty()) {
        struct stat st;
        const std::string canonical = Canonical(home);
        // The home directory must exist now, unlike a mount point, which is listed even when it
        // does not resolve.
        if (!canonical.empty() && stat(canonical.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) AddDrive(&drives, canonical);
    }
    for (const std::string& point : MountPoints(gSources.mountTable)) {
        for (const std::string& media : gSources.mediaRoots) {
            if (!media.empty() && AtOrBelow(point, media)) {
                // A mount point that does not resolve stays as listed: selecting it then fails.
                const std::string canonical = Canonical(point);
                AddDrive(&drives, canonical.empty() ? point : canonical);
                break;
            }
        }
    }
    // Drives are matched by root, not by number, since a mount that comes or goes shifts the
    // positions.
    for (Drive& d : drives)
        for (const Drive& old : gDrives)
            if (old.root == d.root) d.current = old.current;
    gDrives = std::move(drives);
    return static_cast<int>(gDrives.size());
}

int DriveCount() { return static_cast<int>(gDrives.size()); }

// The pointer refers into gDrives and must not be kept across ReadDrives or SetDriveSources.
const Drive* GetDrive(int index) {
    return index >= 0 && index < DriveCount() ? &gDrives[static_cast<size_t>(index)] : nullptr;
}

bool DriveHolds(int index, std::string_view path) {
    return index >= 0 && index < DriveCount() && AtOrBelow(path, gDrives[static_cast<size_t>(index)].root);
}

// Roots nest, so the longest wins: "/media/usb/a" lies under both "/" (length 1) and "/media/usb"
// (length 10) and goes to the latter.
int DriveOfDirectory(std::string_view path) {
    int best = -1;
    size_t bestLength = 0;
    for (size_t i = 0; i < gDrives.size(); ++i) {
        const std::string& root = gDrives[i].root;
        if (AtOrBelow(path, root) && (best < 0 || root.size() > bestLength)) {
            best = static_cast<int>(i);
            bestLength = root.size();
        }
    }
    return best;
}

int SelectDrive(int index) {
    if (index < 0 || index >= DriveCount()) return 0;
    Drive& d = gDrives[static_cast<size_t>(index)];
    if (chdir(d.current.c_str()) == 0) return 1;
    if (chdir(d.root.c_str()) != 0) return 0;
    // Reached only after the root was entered; when both attempts fail, the remembered directory
    // is left as it was.
    d.current = d.root;
    return 1;
}

int ReadCurrentDir(std::string* path) {
    path->clear();
    std::vector<char> buffer(4096);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) break;
        // ERANGE means the buffer is too small, so it doubles from 4096 up to 1 MiB, the last size
        // tried. Any other error ends the attempt with `path` empty.
        if (errno != ERANGE || buffer.size() >= (1u << 20)) return 0;
        buffer.resize(buffer.size() * 2);
    }
    // A directory outside this process's root comes back as "(unreachable)...": not usable.
    if (buffer[0] != '/') return 0;
    path->assign(buffer.data());
    return 1;
}

int ChangeDir(const char* path, int drive) {
    if (!path || !path[0] || chdir(path) != 0) return 0;
    std::string now;
    // Asking the system for the new directory turns relative names, ".." and links into one
    // absolute path that can be compared with the roots. If it cannot be read, the change still
    // counts as done, but no drive records it.
    if (ReadCurrentDir(&now)) {
        // The default of -1 holds nothing, so the deepest drive is chosen. A given drive "/" keeps
        // "/media/usb" for itself even when that is also a drive.
        if (!DriveHolds(drive, now)) drive = DriveOfDirectory(now);
        if (drive >= 0) gDrives[static_cast<size_t>(drive)].current = now;
    }
    return 1;
}

int ReadDirectory(const char* directory, const char* masks, DirListing* listing) {
    listing->directories.clear();
    listing->files.clear();
    if (!directory) return 0;
    DIR* dir = opendir(directory);
    if (!dir) return 0;
    const int dirFd = dirfd(dir);
    std::vector<std::string> files;
    bool failed = false;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno, cleared beforehand,
        // tells them apart.
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry) {
            failed = errno != 0;
            break;
        }
        const char* name = entry->d_name;
        // Only "." is dropped; ".." stays so that the list offers a way up.
        if (name[0] == '.' && name[1] == 0) continue;
        const bool isDirectory = IsDirectoryEntry(dirFd, entry);
        if (!isDirectory && !masks) continue;
        if (isDirectory) listing->directories.push_back(ShownName{ShownFromReal(name), name});
        else files.emplace_back(name);
    }
    closedir(dir);
    // listing->files is filled only after this check, so clearing the directories is enough to
    // leave the listing empty.
    if (failed) {
        listing->directories.clear();
        return 0;
    }
    if (!masks) return 1;
    // Pattern by pattern, so the first pattern's files come first.
    const std::string_view all(masks);
    // Splits at the bars: "*.c|*.h" has one at 3, giving "*.c", and then the rest from 4. Empty
    // patterns match nothing, and a file that fits two patterns is listed once for each.
    size_t start = 0;
    for (;;) {
        const size_t bar = all.find('|', start);
        const std::string_view pattern = all.substr(start, bar == std::string_view::npos ? all.npos : bar - start);
        if (!pattern.empty())
            for (const std::string& f : files)
                if (MatchMask(pattern, f)) listing->files.push_back(ShownName{ShownFromReal(f), f});
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return 1;
}

void SortNames(std::vector<ShownName>* names, bool ascending) {
    auto before = [](const ShownName& a, const ShownName& b) {
        const int c = a.shown.compare(b.shown);
        return c != 0 ? c < 0 : a.real < b.real;
    };
    // Descending order swaps the arguments instead of negating the result: a negated test would be
    // true for equal names, which std::sort does not allow.
    if (ascending) std::sort(names->begin(), names->end(), before);
    else std::sort(names->begin(), names->end(), [&](const ShownName& a, const ShownName& b) { return before(b, a); });
}

bool MatchMask(std::string_view pattern, std::string_view name) {
    if (Glob(pattern, name)) return true;
    // "*.*" on "Makefile" fails as it stands; without its ".*" it is "*", which matches. A name
    // with a dot never gets this second try.
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
           name.find('.') == std::string_view::npos && Glob(pattern.substr(0, pattern.size() - 2), name);
}

std::string ShownFromReal(std::string_view real) {
    std::string out;
    out.reserve(real.size());
    size_t i = 0;
    while (i < real.size()) {
        const unsigned char b = static_cast<unsigned char>(real[i]);
        if (b < 0x80) {
            out += b < 0x20 || b == 0x7F ? '?' : static_cast<char>(b);
            ++i;
            continue;
        }
        // The length and the smallest value of each sequence, so overlong forms are refused.
        int length = 0;
        uint32_t code = 0, least = 0;
        // The lead byte fixes the length and gives the top bits. C0 and C1 could only start
        // overlong forms, and F5 upwards would pass 0x10FFFF, so they keep length 0 and are
        // refused.
        if (b >= 0xC2 && b <= 0xDF) length = 2, code = b & 0x1F, least = 0x80;
        else if (b >= 0xE0 && b <= 0xEF) length = 3, code = b & 0x0F, least = 0x800;
        else if (b >= 0xF0 && b <= 0xF4) length = 4, code = b & 0x07, least = 0x10000;
        bool valid = length > 0 && i + static_cast<size_t>(length) <= real.size();
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char c = static_cast<unsigned char>(real[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80) valid = false;
            else code = code << 6 | (c & 0x3F);
        }
        // Three-byte sequences can also spell the surrogates D800 to DFFF, which are not
        // characters.
        if (valid && (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
        if (!valid) {
            out += '?';
            // Moves on by one byte only, so a sequence cut off at the end gives one '?' for each
            // of its bytes.
            ++i;
            continue;
        }
        // Bytes C3 A9 give 3 << 6 | 0x29 = 0xE9, shown as that byte. Codes 0x80 to 0x9F are
        // control characters and become '?'.
        out += code >= 0xA0 && code <= 0xFF ? static_cast<char>(code) : '?';
        i += static_cast<size_t>(length);
    }
    return out;
}

// Reverses ShownFromReal for the characters it can show: 0xE9 becomes C3 A9. A '?' stays a '?', so
// a listed name should be opened through ShownName::real, not converted back.
std::string RealFromTyped(std::string_view typed) {
    std::string out;
    out.reserve(typed.size() * 2);
    for (const char ch : typed) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// An empty directory gives "/name", not a relative name.
std::string FullFileName(std::string_view directory, std::string_view name) {
    std::string out(directory);
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}
