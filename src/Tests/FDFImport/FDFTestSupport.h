// Shared by the FDF reader's and the open state's tests: FDFs of raw objects (without a
// cross-reference table, which the object layer rebuilds), opened in a folder of the test's,
// and certificates made by openssl.
#pragma once
#include "CFDF.h"
#include "Errors.h"
#include "ResTestSupport.h"

#include "TestFiles.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fdftest {

// An FDF whose catalogue is object 1 and whose further objects are 2, 3, ...
inline std::string FDF(const std::string& catalogue, const std::vector<std::string>& more = {}) {
    std::string out = "%FDF-1.2\n1 0 obj\n" + catalogue + "\nendobj\n";
    for (size_t i = 0; i < more.size(); ++i)
        out += std::to_string(i + 2) + " 0 obj\n" + more[i] + "\nendobj\n";
    return out + "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

// The catalogue's FDF dictionary with a Qvk dictionary of the given entries (and catalogue
// keys beside "FDF").
inline std::string Qvk(const std::string& entries, const std::string& catalogue = "") {
    return FDF("<< /FDF << /Qvk << /Type /Qvk " + entries + " >> >> " + catalogue + " >>");
}

inline std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out = "<";
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

class FDFTest : public restest::ResHost {
protected:
    void SetUp() override {
        ResHost::SetUp();
        dir = std::filesystem::path(::testing::TempDir()).lexically_normal().string();
    }
    void TearDown() override {
        fdfs.clear();
        ResHost::TearDown();
    }
    std::string Write(const std::string& bytes) {
        const std::string path = dir + "/t" + std::to_string(count++) + ".fdf";
        tarv::testing::WriteFile(path, bytes);
        return path;
    }
    // The FDF of the bytes, open until the end of the test.
    CFDF& Open(const std::string& bytes) {
        fdfs.push_back(std::make_unique<CFDF>());
        fdfs.back()->OpenFDF(CHxPathName(Write(bytes).c_str(), false));
        return *fdfs.back();
    }
    // A self-signed certificate of an RSA key of bits, DER.
    std::string Cert(const std::string& cn, int bits) {
        const std::string base = dir + "/" + cn + std::to_string(bits);
        auto r = tarv::testing::Shell("openssl req -x509 -newkey rsa:" + std::to_string(bits) +
                                      " -nodes -keyout '" + base + ".key' -subj '/CN=" + cn +
                                      "' -days 30 -outform DER -out '" + base + ".der'");
        EXPECT_EQ(r.status, 0) << r.out;
        return tarv::testing::ReadFile(base + ".der");
    }
    // The message of what body threw; 0 when nothing.
    template <class Body> static uint32_t Failure(Body&& body) {
        try {
            body();
            return 0;
        } catch (const general_error& e) {
            return e.MessageId();
        }
    }

    std::string dir;
    int count = 0;
    std::vector<std::unique_ptr<CFDF>> fdfs;
};

} // namespace fdftest
