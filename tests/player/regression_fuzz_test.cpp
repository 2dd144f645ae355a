// Inputs the fuzzers found, replayed through the player's parsers: each must be handled without
// a fault and give the results that any other input of its kind gives.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/mpeg_dec.h"
#include "player/mpeg_demux.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fixtures of one fuzz target, by file name.
std::vector<fs::path> Findings(const char* target) {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(VORN_SOURCE_DIR) / "tests/fixtures/fuzz" / target;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> Demultiplex(const std::vector<uint8_t>& file, size_t block) {
    std::vector<uint8_t> out;
    const MpegDetection found = DetectMpegStream(file.data(), file.size());
    if (found.type == MpegStreamNone) return out;
    MpegDemux demux;
    demux.Reset(found.type);
    for (size_t at = found.start; at < file.size(); at += block) {
        demux.Feed(file.data() + at, std::min(block, file.size() - at), out);
    }
    demux.Finish(out);
    return out;
}

// The MPEG inputs start with the fuzzer's control byte (the skip pattern); the file follows.
std::vector<uint8_t> MpegFile(const fs::path& path) {
    std::vector<uint8_t> bytes = ReadBytes(path);
    if (!bytes.empty()) bytes.erase(bytes.begin());
    return bytes;
}

TEST(MpegFuzzRegression, DemultiplexedBytesDoNotDependOnTheBlockSize) {
    for (const fs::path& path : Findings("fuzz_mpeg")) {
        const std::vector<uint8_t> file = MpegFile(path);
        const std::vector<uint8_t> whole = Demultiplex(file, file.size() + 1);
        for (size_t block = 1; block <= 2 * MpegTsPacketSize + 1; ++block) {
            ASSERT_EQ(Demultiplex(file, block), whole) << path.filename() << " fed in blocks of " << block;
        }
    }
}

// The decoder writes past the frame stores when a field picture comes in a sequence whose frames
// are progressive (here an MPEG-1 sequence with a picture coding extension): such a picture
// cannot be shown, so the stream ends before it, and a file that starts with one does not open.
TEST(MpegFuzzRegression, AFieldPictureInAProgressiveSequenceIsNotDecoded) {
    const fs::path scratch = fs::temp_directory_path() / "vorn_mpeg_field_picture.mpg";
    const std::vector<uint8_t> file =
        MpegFile(fs::path(VORN_SOURCE_DIR) / "tests/fixtures/fuzz/fuzz_mpeg/field-picture-in-progressive-sequence");
    ASSERT_FALSE(file.empty());
    std::ofstream(scratch, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                   static_cast<std::streamsize>(file.size()));
    MpegInfo info;
    EXPECT_FALSE(MpegDecOpen(scratch.string().c_str(), &info));
    MpegDecClose();
    fs::remove(scratch);
}

TEST(MpegFuzzRegression, DecodingStepsToTheEndAndCloses) {
    const fs::path scratch = fs::temp_directory_path() / "vorn_mpeg_regression.mpg";
    for (const fs::path& path : Findings("fuzz_mpeg")) {
        const std::vector<uint8_t> file = MpegFile(path);
        std::ofstream(scratch, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                       static_cast<std::streamsize>(file.size()));
        MpegInfo info;
        if (MpegDecOpen(scratch.string().c_str(), &info)) {
            for (int step = 0; step < 1000 && MpegDecNext(step % 3 == 2 ? 1 : 0); ++step) {
            }
        }
        MpegDecClose();
        EXPECT_EQ(MpegDecPos(), 0u) << path.filename();
    }
    fs::remove(scratch);
}

// Hashes every picture of the file as the adapter hands them out, stepping with skip 0 and 1.
uint64_t DecodedPictures(const fs::path& file) {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    };
    MpegInfo info;
    if (MpegDecOpen(file.string().c_str(), &info)) {
        for (int step = 0; step < 1000 && MpegDecNext(step % 2); ++step) {
            const size_t luma = static_cast<size_t>(info.width) * info.height;
            const size_t chroma = static_cast<size_t>(MpegDecChromaStride()) *
                                  (info.chroma == 0 ? info.height / 2 : info.height);
            mix(MpegDecPlane(0), luma);
            mix(MpegDecPlane(1), chroma);
            mix(MpegDecPlane(2), chroma);
        }
    }
    MpegDecClose();
    return hash;
}

// A damaged sequence header let the decoder read parts of its own state that no header had set
// yet, so the pictures depended on what the heap held before. glibc's perturbation fills every
// new block with a chosen byte: the pictures must not change with it.
TEST(MpegFuzzRegression, PicturesDoNotDependOnWhatTheHeapHeld) {
    const fs::path scratch = fs::temp_directory_path() / "vorn_mpeg_heap_contents.mpg";
    for (const fs::path& path : Findings("fuzz_mpeg")) {
        const std::vector<uint8_t> file = MpegFile(path);
        std::ofstream(scratch, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                       static_cast<std::streamsize>(file.size()));
        mallopt(M_PERTURB, 0x00);
        const uint64_t plain = DecodedPictures(scratch);
        for (int fill : {0x55, 0xAA, 0x0F}) {
            mallopt(M_PERTURB, fill);
            EXPECT_EQ(DecodedPictures(scratch), plain) << path.filename() << " with the heap filled by " << fill;
        }
        mallopt(M_PERTURB, 0);
    }
    fs::remove(scratch);
}

}  // namespace
