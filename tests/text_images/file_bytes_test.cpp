// Files the loaders must refuse before they cost anything: FIFOs and devices, files over the
// whole-file cap, and headers that claim images far larger than any the player shows.
#include "text_images/file_bytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "graphics/byte_reader.h"
#include "image_test_util.h"
#include "text_images/bmp.h"
#include "text_images/font.h"
#include "text_images/gif.h"
#include "text_images/pcx.h"

namespace {

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // An empty vector's data() may be null, which fwrite must not get.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

struct NamedLoader {
    const char* name;
    std::function<int(const char*)> load;
};

std::vector<NamedLoader> FileLoaders() {
    static std::array<uint8_t, 1024> palette{};
    return {
        {"ReadBmpFile16", [](const char* p) { Surface s; const int r = ReadBmpFile16(&s, p); FreeSurface(&s); return r; }},
        {"ReadBmpFile8", [](const char* p) { Surface s; const int r = ReadBmpFile8(&s, p, palette.data()); FreeSurface(&s); return r; }},
        {"ReadGifFile", [](const char* p) { Surface s; const int r = ReadGifFile(&s, p, palette.data()); FreeSurface(&s); return r; }},
        {"ReadPcxFile", [](const char* p) { Surface s; const int r = ReadPcxFile(&s, p, palette.data()); FreeSurface(&s); return r; }},
        {"ReadFontFile", [](const char* p) { Font f{}; const int r = ReadFontFile(&f, p); FreeFont(&f); return r; }},
    };
}

// A FIFO without a writer would block the open, and a device would stream forever: every loader
// refuses both at once, and a directory too.
TEST(FileBytes, LoadersRefuseWhatIsNotARegularFile) {
    const std::string fifo = TempPath("fifo");
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const char* path : {fifo.c_str(), "/dev/zero", "/dev/null", "/tmp"}) {
        for (const NamedLoader& l : FileLoaders()) EXPECT_EQ(l.load(path), 0) << l.name << " " << path;
        WholeFile bytes;
        EXPECT_FALSE(ReadWholeFile(path, &bytes)) << path;
        EXPECT_EQ(OpenRegularFile(path), nullptr) << path;
    }
    unlink(fifo.c_str());
}

TEST(FileBytes, WholeFileCap) {
    const std::string path = TempPath("capped");
    struct Case {
        size_t bytes;
        uint64_t cap;
        bool read;
    };
    for (const Case c : {Case{0, 0, true}, Case{100, 100, true}, Case{101, 100, false}, Case{70000, 65536, false},
                         Case{70000, 70000, true}}) {
        std::vector<uint8_t> data(c.bytes);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
        WriteBytes(path, data);
        WholeFile got;
        EXPECT_EQ(ReadWholeFile(path.c_str(), &got, c.cap), c.read) << c.bytes << " bytes, cap " << c.cap;
        if (c.read) {
            ASSERT_EQ(got.size(), c.bytes);
            EXPECT_TRUE(c.bytes == 0 || std::memcmp(got.data(), data.data(), c.bytes) == 0);
        } else {
            EXPECT_EQ(got.data(), nullptr);
        }
    }
    // A sparse file just over the default cap: refused without reading it.
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kWholeFileMaxBytes + 1)), 0);
    close(fd);
    for (const NamedLoader& l : FileLoaders()) EXPECT_EQ(l.load(path.c_str()), 0) << l.name;
    unlink(path.c_str());
}

// A 54-byte BMP header that claims its size; the rows it lacks would stay black.
std::vector<uint8_t> BmpHeader(int32_t width, int32_t height) {
    std::vector<uint8_t> b(54 + 3 * 4, 0);
    PutU16(&b[0], 19778);
    PutU32(&b[2], static_cast<uint32_t>(b.size()));
    PutU32(&b[10], 54);
    PutU32(&b[14], 40);
    PutU32(&b[18], static_cast<uint32_t>(width));
    PutU32(&b[22], static_cast<uint32_t>(height));
    PutU16(&b[26], 1);
    PutU16(&b[28], 24);
    return b;
}

// The smallest GIF that claims a size: screen descriptor, table, image descriptor, an End code.
std::vector<uint8_t> GifHeader(int width, int height) {
    std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0xF7, 0, 0};
    b.resize(13 + 768, 0);
    const uint8_t image[] = {0x2C, 0, 0, 0, 0, static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                             static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8), 0, 8, 2, 0x01, 0x01, 0, 0x3B};
    b.insert(b.end(), std::begin(image), std::end(image));
    return b;
}

// Both sides at most 16384 and at most 16M pixels: a 20000 x 26000 claim from 54 bytes would
// otherwise take a gigabyte, and four of them (the player's buttons) more than the machine has.
TEST(FileBytes, ClaimedImageSizesAreCapped) {
    struct Case {
        int width, height;
        bool loads;
    };
    const Case cases[] = {
        {20000, 26000, false}, {16385, 2, false}, {2, 16385, false}, {16384, 1024, true}, {16384, 1025, false},
        {4096, 4096, true},    {4097, 4096, false}, {32767, 32767, false},
    };
    std::array<uint8_t, 1024> palette{};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(ImageSizeAllowed(c.width, c.height), c.loads);
        const std::vector<uint8_t> bmp = BmpHeader(c.width, c.height);
        SurfaceOwner b;
        EXPECT_EQ(ReadBmpMemory16(&b.s, bmp.data(), static_cast<unsigned>(bmp.size())), c.loads ? 1 : 0) << "BMP";
        const std::vector<uint8_t> gif = GifHeader(c.width, c.height);
        SurfaceOwner g;
        EXPECT_EQ(ReadGifMemory(&g.s, gif.data(), palette.data(), static_cast<int>(gif.size())), c.loads ? 1 : 0)
            << "GIF";
        const std::string path = TempPath("claim.gif");
        WriteBytes(path, gif);
        SurfaceOwner f;
        EXPECT_EQ(ReadGifFile(&f.s, path.c_str(), palette.data()), c.loads ? 1 : 0) << "GIF file";
        unlink(path.c_str());
    }
}

}  // namespace
