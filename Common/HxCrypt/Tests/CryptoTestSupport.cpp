/*
 * Turns times, hex text, files and tool output into plain strings and byte vectors that the crypto
 * tests can compare, and runs shell commands to obtain results from outside programs. A command is
 * handed to the shell as one string, so file names and arguments have to pass through Quote first,
 * as HaveTool does. ReadFile, TempDir and Shell report trouble as non-fatal test failures and
 * carry on, so the caller may then see an empty or partial result.
 */
#include "CryptoTestSupport.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace cryptotest {

std::string Digits(const HxUtil::CTime& t) {
    // The first 14 characters are YYYYMMDDHHMMSS, the same shape OpensslTime returns, so the two
    // can be compared directly.
    const HxUtil::CMemBlob g = t.ToBytes(24);
    return std::string(reinterpret_cast<const char*>(g.Data()), 14);
}

std::string OpensslTime(const std::string& text) {
    static const std::map<std::string, std::string> months = {
        {"Jan", "01"}, {"Feb", "02"}, {"Mar", "03"}, {"Apr", "04"}, {"May", "05"}, {"Jun", "06"},
        {"Jul", "07"}, {"Aug", "08"}, {"Sep", "09"}, {"Oct", "10"}, {"Nov", "11"}, {"Dec", "12"}};
    std::smatch m;
    // The " +" accepts the two spaces openssl puts before a one-digit day.
    if (!std::regex_search(text, m, std::regex(R"((\w{3}) +(\d+) (\d\d):(\d\d):(\d\d) (\d{4}))")))
        return "?";
    // "Jan  5 01:02:03 2026" becomes "20260105010203".
    const std::string day = m[2].str().size() == 1 ? "0" + m[2].str() : m[2].str();
    return m[6].str() + months.at(m[1].str()) + day + m[3].str() + m[4].str() + m[5].str();
}

std::string Hex(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

Bytes FromHex(const std::string& hex) {
    Bytes out;
    // Holds the high digit until its partner arrives, -1 meaning none is waiting; an odd last
    // digit is dropped.
    int hi = -1;
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
        int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(static_cast<uint8_t>(hi * 16 + v));
            hi = -1;
        }
    }
    return out;
}

std::filesystem::path TestDataDir() {
    // The folder is found beside this source file as the compiler saw its path, so the source tree
    // must be there at run time.
    return std::filesystem::path(__FILE__).parent_path() / "testdata";
}

std::filesystem::path Fixture(const std::string& name) {
    return TestDataDir() / "crypto" / name;
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hxcrypt-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so path_ is taken from the string afterwards.
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp";
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(path_, ec);
}

std::string Shell(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "popen: " << command;
        return out;
    }
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        out.append(buf.data(), n);
    int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    return out;
}

int ShellStatus(const std::string& command) {
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    // -1 lies outside the 0 to 255 exit range and marks a command that did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool HaveTool(const std::string& name) {
    return ShellStatus("command -v " + Quote(name)) == 0;
}

std::string LastHexWord(const std::string& text) {
    size_t end = text.find_last_not_of(" \r\n");
    if (end == std::string::npos) return "";
    size_t start = text.find_last_of(" =", end);
    // With no separator, start is npos and end - start wraps to end + 1, the right length.
    return text.substr(start == std::string::npos ? 0 : start + 1, end - start);
}

Failure Catch(const std::function<void()>& f) {
    try {
        f();
    } catch (const HxUtil::SimpleException& e) {
        Failure r{e.Code(), 0};
        if (auto* inner = dynamic_cast<const HxUtil::SimpleException*>(&e.Innermost()))
            r.innermost = inner->Code();
        return r;
    } catch (...) {
        // Keeps a foreign exception distinct from no exception, which gives code 0.
        return Failure{0xFFFFFFFF, 0};
    }
    return Failure{};
}

Bytes Pattern(size_t size, uint32_t seed) {
    Bytes out(size);
    // Xorshift cannot leave state 0; the + 1 makes seed 0 start at 1.
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    return out;
}

} // namespace cryptotest
