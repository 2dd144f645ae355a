// Opening the file dialog on a directory of 100,000 files: the listing alone (read, filter,
// sort) beside GNU ls reading and sorting the same directory in the same run, then the dialog.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/peer.h"
#include "gui/filesys.h"

namespace {

using vorn_bench::BestSeconds;

constexpr int kFiles = 100000;
constexpr int kRuns = 5;

// A scratch directory of kFiles empty files, a third of them "*.mpg", named out of order.
class BenchDir {
public:
    BenchDir() : path_("/tmp/vorn_filedialog_bench_" + std::to_string(getpid())) {
        made_ = mkdir(path_.c_str(), 0755) == 0;
        for (int i = 0; made_ && i < kFiles; ++i) {
            const unsigned scrambled = static_cast<unsigned>(i) * 2654435761u;
            const std::string name = path_ + "/clip" + std::to_string(scrambled) + (i % 3 == 0 ? ".mpg" : ".txt");
            const int fd = open(name.c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd < 0) made_ = false;
            else close(fd);
        }
        if (!made_) std::printf("cannot make %s\n", path_.c_str());
    }
    ~BenchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;
    bool Made() const { return made_; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    bool made_ = false;
};

}  // namespace

int main() {
    const BenchDir dir;
    if (!dir.Made()) return 1;

    const double listing = BestSeconds(kRuns, [&] {
        DirListing l;
        if (!ReadDirectory(dir.Path().c_str(), "*.mpg|*.mpeg", &l)) return false;
        SortNames(&l.directories, true);
        SortNames(&l.files, true);
        return l.files.size() == (kFiles + 2) / 3;
    });
    const std::string ls = "LC_ALL=C ls -a " + dir.Path() + " > /dev/null";
    const double peer = BestSeconds(kRuns, [&] { return std::system(ls.c_str()) == 0; });

    std::printf("%d files, best of %d runs\n", kFiles, kRuns);
    std::printf("  listing (read, filter *.mpg|*.mpeg, sort): %8.1f ms\n", listing * 1e3);
    std::printf("  peer: LC_ALL=C ls -a (read, sort, write):  %8.1f ms\n", peer * 1e3);
    if (listing > 0) std::printf("  ratio ls / listing: %.2f\n", peer / listing);
    return listing > 0 ? 0 : 1;
}
