// Opening the file dialog on a directory of 100,000 files: the listing alone (read, filter,
// sort) and the whole opening (listing, lists filled, first Scan and Render of the desktop),
// each beside GNU ls reading and sorting the same directory in the same run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/peer.h"
#include "gui/desktop.h"
#include "gui/filedialog.h"
#include "gui/filesys.h"
#include "tests/gui/harness.h"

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

    // The dialog as the player opens it, on the harness's headless 640 x 480 desktop. Each run
    // is timed from the call to the end of the first composed frame, then closed with Esc.
    double dialog[2] = {0, 0};  // types "*.mpg|*.mpeg" (a third listed) and "*.*" (all)
    {
        guitest::GuiHarness h;
        if (!h.ok) {
            std::printf("no desktop: %s\n", h.error.c_str());
            return 1;
        }
        const char* nameTexts[] = {"MPEG files(*.mpg;*.mpeg)", "All files(*.*)"};
        const char* maskTexts[] = {"*.mpg|*.mpeg", "*.*"};
        StrList names(nameTexts, 2), masks(maskTexts, 2);
        if (chdir(dir.Path().c_str()) != 0) return 1;
        for (int type = 0; type < 2; ++type) {
            for (int run = 0; run < kRuns; ++run) {
                const auto start = vorn_bench::Clock::now();
                FileDialog(h.desktop, "Open", nullptr, [](String*, int) {}, nullptr, nullptr, &names, &masks, type,
                           true, true);
                h.Frame();
                const double took = vorn_bench::Seconds(start, vorn_bench::Clock::now());
                if (run == 0 || took < dialog[type]) dialog[type] = took;
                h.TypeKey(0x01);
                h.Frame(2);
            }
        }
        if (chdir("/") != 0) return 1;
    }

    std::printf("%d files, best of %d runs\n", kFiles, kRuns);
    std::printf("  listing (read, filter *.mpg|*.mpeg, sort): %8.1f ms\n", listing * 1e3);
    std::printf("  dialog opened, first frame, *.mpg|*.mpeg:  %8.1f ms\n", dialog[0] * 1e3);
    std::printf("  dialog opened, first frame, *.* (all):     %8.1f ms\n", dialog[1] * 1e3);
    std::printf("  peer: LC_ALL=C ls -a (read, sort, write):  %8.1f ms\n", peer * 1e3);
    if (listing > 0) std::printf("  ratio ls / listing: %.2f\n", peer / listing);
    if (dialog[1] > 0) std::printf("  ratio ls / dialog with every file listed: %.2f\n", peer / dialog[1]);
    return listing > 0 && dialog[0] > 0 && dialog[1] > 0 ? 0 : 1;
}
