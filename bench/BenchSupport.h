// What the benchmarks share: each one's own scratch folder (with its own profile), timing and
// medians, the comparison with a reference against a goal, shell commands, and files of random
// bytes, whole files read and mapped.
#pragma once
#if __has_include(<HxUtil/MemBlob.h>)
#include <HxUtil/ConstMem.h>
#include <HxUtil/MemBlob.h>
#endif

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
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

inline double Seconds(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Keeps the compiler from dropping the computation of value.
template <class T> inline void Keep(const T& value) {
    asm volatile("" : : "r"(&value) : "memory");
}

// The text as one shell word.
inline std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// A benchmark's own folder, made fresh under the folder named by its first argument (default:
// the system's temporary folder) and removed with everything in it at the end.  The profile
// (TARVIX_HOME) is a folder inside it, so nothing is written to the user's profile and a
// second run starts as clean as the first.
class Scratch {
public:
    Scratch(const std::string& name, int argc, char** argv) {
        const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
        std::string pattern = (base / (name + ".XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
        dir_ = pattern;
        fs::create_directory(dir_ / "profile");
        ::setenv("TARVIX_HOME", (dir_ / "profile").c_str(), 1);
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const fs::path& Path() const { return dir_; }
    fs::path operator/(const std::string& name) const { return dir_ / name; }

private:
    fs::path dir_;
};

// The line that closes a comparison: the ratio (ours / the reference's) and the goal.
inline void PrintVerdict(const std::string& what, double ratio, double goal) {
    std::printf("%s: ratio %.3f, goal <= %.2f: %s\n", what.c_str(), ratio, goal,
                ratio <= goal ? "met" : "MISSED");
}

// Runs ours and the reference in turn, runs times, printing each run, both medians (with the
// rate over bytes when bytes is not 0), the ratio of the medians and the goal it is held to.
// Answers the ratio.
inline double Compare(const std::string& what, const std::string& reference, double goal, int runs,
                      size_t bytes, const std::function<void()>& ours,
                      const std::function<void()>& theirs) {
    std::vector<double> here, there;
    for (int i = 0; i < runs; ++i) {
        here.push_back(Seconds(ours));
        there.push_back(Seconds(theirs));
        std::printf("%s: run %d: ours %.4f s, %s %.4f s\n", what.c_str(), i + 1, here.back(),
                    reference.c_str(), there.back());
    }
    const double a = Median(here), b = Median(there);
    std::printf("%s: median of %d runs: ours %.4f s, %s %.4f s", what.c_str(), runs, a,
                reference.c_str(), b);
    if (bytes)
        std::printf(" (%.0f and %.0f MiB/s)", double(bytes >> 20) / a, double(bytes >> 20) / b);
    std::printf("\n");
    PrintVerdict(what, a / b, goal);
    return a / b;
}

inline std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// size bytes of a fixed pseudo-random sequence, in whole MiB.
inline void WriteRandom(const fs::path& path, size_t size) {
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 random(20261227);
    std::vector<uint64_t> block(1 << 17); // 1 MiB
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
    size_t prev = std::stoul(base.substr(base.rfind("startxref") + 10));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << base;
    size_t at = base.size();
    uint64_t length = static_cast<uint64_t>(mib) << 20;
    std::string head = "10 0 obj\n<< /Length " + std::to_string(length) + " >>\nstream\n";
    out << head;
    std::string chunk(1 << 20, '\0');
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
    size_t xref = at + head.size() + length + tail.size();
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at);
    out << "xref\n10 1\n"
        << entry << "trailer\n<< /Size 11 /Root 1 0 R /Prev " << prev << " >>\nstartxref\n"
        << xref << "\n%%EOF\n";
}

// Objects 1, 2, ... after the header line as a file with a classic cross-reference table;
// trailer holds the trailer's entries after /Size and /Root 1 0 R.
inline std::string RawFile(const std::string& header, const std::vector<std::string>& objects,
                           const std::string& trailer = "") {
    std::string out = header + "\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" + trailer +
           " >>\n";
    return out + "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

// The signer's digital ID for a run, made by openssl in folder: key.pem and the self-signed
// cert.pem of "Bench Signer", id.p12 (legacy PKCS#12) and its password in the file password.
inline void MakeSignerID(const fs::path& folder) {
    Run("cd " + Quote(folder.string()) +
        " && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem"
        " -days 30 -subj '/CN=Bench Signer' -addext keyUsage=critical,digitalSignature,"
        "nonRepudiation,keyCertSign >/dev/null 2>&1"
        " && openssl pkcs12 -export -legacy -in cert.pem -inkey key.pem -name Bench"
        " -passout pass:bench-pass -out id.p12 && printf bench-pass >password"
        " && chmod 600 password key.pem id.p12");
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
        if (data_ == MAP_FAILED) throw std::runtime_error("cannot map " + path.string());
        ::madvise(data_, size_, MADV_SEQUENTIAL);
    }
    ~Mapping() { ::munmap(data_, size_); }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    const uint8_t* Data() const { return static_cast<const uint8_t*>(data_); }
    size_t Size() const { return size_; }

private:
    void* data_ = nullptr;
    size_t size_ = 0;
};

#if __has_include(<HxUtil/MemBlob.h>)
// For the benchmarks that link the utility library.
inline HxUtil::CMemBlob Blob(const std::vector<uint8_t>& bytes) {
    return HxUtil::CMemBlob(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

inline HxUtil::CConstMem Memory(const Mapping& map) {
    return HxUtil::CConstMem(map.Data(), static_cast<uint32_t>(map.Size()));
}
#endif

// One program run to its end, its output (standard output and error) in a file.
struct Finished {
    int status = -1;
    double seconds = 0;
    long peakKiB = 0; // its maximum resident set
    std::string out;
};

inline Finished RunProgram(const std::vector<std::string>& argv, const fs::path& log) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    Finished f;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(127);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return f;
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    f.peakKiB = usage.ru_maxrss;
    const std::vector<uint8_t> out = ReadAll(log);
    f.out.assign(out.begin(), out.end());
    return f;
}

} // namespace bench
