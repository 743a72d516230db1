// What the whole-program benchmarks share: timing and medians, shell commands, files of
// random bytes, whole files read and mapped.
#pragma once
#include <HxUtil/ConstMem.h>
#include <HxUtil/MemBlob.h>

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace benchfiles {

namespace fs = std::filesystem;

using bench::Median;
using bench::Quote;
using bench::Run;
using bench::Seconds;

// Unlike bench::ReadAll, this does not throw when the file cannot be opened: the result is then an
// empty vector, the same as for an empty file.
inline std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The length is passed as 32 bits, so bytes must hold less than 4 GiB.
inline HxUtil::CMemBlob Blob(const std::vector<uint8_t>& bytes) {
    return HxUtil::CMemBlob(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Runs ours and openssl's side repetitions times in turn, printing each run, the medians (and
// the rate over bytes) and their ratio, ours / openssl's.
inline void CompareWithOpenssl(int repetitions, size_t bytes, const std::function<void()>& ours,
                               const std::function<void()>& openssl) {
    // The two sides alternate so that a slow spell of the machine tends to touch both. At least
    // one repetition is needed, as Median indexes into the list; for an even count it takes the
    // upper of the two middle values.
    std::vector<double> here, theirs;
    for (int i = 0; i < repetitions; ++i) {
        here.push_back(Seconds(ours));
        theirs.push_back(Seconds(openssl));
        std::printf("run %d: ours %.3f s, openssl %.3f s\n", i + 1, here.back(), theirs.back());
    }
    const double a = Median(here), b = Median(theirs);
    // The shift drops any part of a MiB before the division: 64 MiB in 0.5 s prints as 128 MiB/s,
    // and less than 1 MiB prints as 0.
    std::printf("median over %d runs: ours %.3f s (%.0f MiB/s), openssl %.3f s (%.0f MiB/s)\n",
                repetitions, a, (bytes >> 20) / a, b, (bytes >> 20) / b);
    std::printf("ratio (ours / openssl): %.3f\n", a / b);
}

// size bytes of a fixed pseudo-random sequence, in whole MiB.
inline void WriteRandom(const fs::path& path, size_t size) {
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 random(20261227);
    std::vector<uint64_t> block(1 << 17); // 1 MiB
    // The size is rounded up to whole blocks: 1.5 MiB asked for writes 2 MiB, and 0 writes none.
    for (size_t done = 0; done < size; done += block.size() * 8) {
        for (auto& word : block)
            word = random();
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(block.size() * 8));
    }
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The PDF base with an update that adds one stream of mib MiB (pseudo-random bytes).
inline void WriteFormWithLargeStream(const std::string& path, const std::string& base, long mib) {
    // Skips the nine letters of the last startxref and one line-break character to read the offset
    // of base's newest cross-reference section, which becomes /Prev. The base must contain that
    // keyword.
    size_t prev = std::stoul(base.substr(base.rfind("startxref") + 10));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << base;
    size_t at = base.size();
    uint64_t length = static_cast<uint64_t>(mib) << 20;
    std::string head = "10 0 obj\n<< /Length " + std::to_string(length) + " >>\nstream\n";
    out << head;
    std::string chunk(1 << 20, '\0');
    // The generator's state must not be zero, since shifts and XORs would then yield only zeros.
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (long m = 0; m < mib; ++m) {
        for (size_t i = 0; i < chunk.size(); i += 8) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            std::memcpy(&chunk[i], &x, 8);
        }
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    std::string tail = "\nendstream\nendobj\n";
    out << tail;
    // With a base of 1000 bytes and mib 1, the head is 38 bytes and the tail 18, so the table
    // starts at 1000 + 38 + 1048576 + 18 = 1049632.
    size_t xref = at + head.size() + length + tail.size();
    char entry[32];
    // A classic cross-reference entry is exactly 20 bytes, hence the space before the line break.
    // It points at "10 0 obj", the first byte after base.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at);
    out << "xref\n10 1\n"
        << entry << "trailer\n<< /Size 11 /Root 1 0 R /Prev " << prev << " >>\nstartxref\n"
        << xref << "\n%%EOF\n";
}

// A read-only mapping of a whole file.
class Mapping {
public:
    explicit Mapping(const fs::path& path) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) throw std::runtime_error("cannot open " + path.string());
        struct stat st {};
        ::fstat(fd, &st);
        size_ = static_cast<size_t>(st.st_size);
        data_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        // The mapping outlives its descriptor, so that is closed before this check and does not
        // leak on the throw. An empty file ends here too, as mmap refuses a length of zero.
        if (data_ == MAP_FAILED) throw std::runtime_error("cannot map " + path.string());
        ::madvise(data_, size_, MADV_SEQUENTIAL);
    }
    ~Mapping() { ::munmap(data_, size_); }
    // A copy would unmap the same pages a second time.
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    // The pages go away with this object, so pointers into them must not be used after it. The
    // length is 32 bits here, so the file must be under 4 GiB.
    HxUtil::CConstMem Memory() const {
        return HxUtil::CConstMem(data_, static_cast<uint32_t>(size_));
    }

private:
    void* data_ = nullptr;
    size_t size_ = 0;
};

} // namespace benchfiles
