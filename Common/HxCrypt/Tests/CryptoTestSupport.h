// Helpers of the crypto tests: a fresh host per test, hex, fixtures, temporary files and the
// independent tools (openssl, nettle-hash) the results are checked against.
#pragma once
#include <HxUtil/Exception.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Time.h>

#include <gtest/gtest.h>

#include <TestHost.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace cryptotest {

using Bytes = std::vector<uint8_t>;

class CryptoTest : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
};

// The GeneralizedTime digits of a time, without the Z; and those of an openssl time text such
// as "Dec 27 15:07:32 2026 GMT" ("?" when the text holds none).
std::string Digits(const HxUtil::CTime& t);
std::string OpensslTime(const std::string& text);

// Lower-case hex, no separators; and back (whitespace and ':' ignored).
std::string Hex(const uint8_t* data, size_t size);
inline std::string Hex(const HxUtil::IConstMem& m) {
    return Hex(m.Data(), m.Size());
}
inline std::string Hex(const Bytes& b) {
    return Hex(b.data(), b.size());
}
Bytes FromHex(const std::string& hex);

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline HxUtil::CMemBlob Blob(const Bytes& b) {
    return HxUtil::CMemBlob(b.data(), static_cast<uint32_t>(b.size()));
}
inline HxUtil::CMemBlob Blob(const std::string& s) {
    return HxUtil::CMemBlob(s.data(), static_cast<uint32_t>(s.size()));
}
inline Bytes ToBytes(const HxUtil::IConstMem& m) {
    return Bytes(m.Data(), m.Data() + m.Size());
}

// The testdata folder of these tests, and a file of its crypto folder.
std::filesystem::path TestDataDir();
std::filesystem::path Fixture(const std::string& name);
Bytes ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const Bytes& data);

// A fresh directory for one test, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path File(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Runs a shell command; its standard output.  Fails the test on a non-zero exit.
std::string Shell(const std::string& command);
// Runs a shell command; its exit status.
int ShellStatus(const std::string& command);
// Quotes for the shell.
std::string Quote(const std::string& s);
// Whether a program is on PATH.
bool HaveTool(const std::string& name);

// The hex digest at the end of `openssl dgst` output.
std::string LastHexWord(const std::string& text);

// The failure code of a SimpleException thrown by f, and of its innermost cause (0 when none
// was thrown or it was not a SimpleException).
struct Failure {
    uint32_t code = 0;
    uint32_t innermost = 0;
};
Failure Catch(const std::function<void()>& f);

// Deterministic bytes for large inputs.
Bytes Pattern(size_t size, uint32_t seed = 1);

} // namespace cryptotest
