// Data-file lookup: current directory, then the data directory found from /proc/self/exe.
#include "player/datafile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

bool IsFile(const std::string& path) {
    struct stat st;
    // Anything that exists and is not a directory passes, a FIFO included; a failed stat counts as
    // absent.
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string OwnExecutable() {
    char buf[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    return std::string(buf, static_cast<size_t>(n));
}

// A name that stays inside whatever directory it is joined to.
bool IsContainedName(const char* name) {
    if (name[0] == '\0' || name[0] == '/') return false;
    const char* p = name;
    while (*p) {
        const char* end = std::strchr(p, '/');
        const size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        // Only a whole component equal to ".." is refused: "gfx/../a.bmp" fails, "a..b" passes.
        if (len == 2 && p[0] == '.' && p[1] == '.') return false;
        if (!end) break;
        p = end + 1;
    }
    return true;
}

}  // namespace

std::string DataDirectory(const std::string& exePath) {
    const std::string exe = exePath.empty() ? OwnExecutable() : exePath;
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return std::string();
    // The slash stays on: "/opt/bin/vornplay" gives "/opt/bin/", so "/opt/bin/data" is tried
    // first, then "/opt/bin/../share/vornplay".
    const std::string dir = exe.substr(0, slash + 1);
    if (IsDirectory(dir + "data")) return dir + "data/";
    if (IsDirectory(dir + "../share/vornplay")) return dir + "../share/vornplay/";
    return std::string();
}

std::string FindDataFileFrom(const char* name, const std::string& exePath) {
    if (!name) return std::string();
    // IsFile comes first, so a copy in the current directory wins and even a name with ".." is
    // found there; IsContainedName only guards the join below.
    if (IsFile(name) || !IsContainedName(name)) return name;
    const std::string dir = DataDirectory(exePath);
    if (!dir.empty() && IsFile(dir + name)) return dir + name;
    return name;
}

// The empty path makes DataDirectory ask OwnExecutable.
std::string FindDataFile(const char* name) { return FindDataFileFrom(name, std::string()); }
