// Helpers of the ASN.1 tests: hex in and out, expected failures, a fresh host per test.
#pragma once
#include <HxCrypt/BER/Decoder.h>
#include <HxUtil/Exception.h>
#include <HxUtil/MemBlob.h>

#include <gtest/gtest.h>

#include <TestHost.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace asn1test {

// "30 03 02 01 05" (spaces optional) to bytes.
inline HxUtil::CMemBlob Bytes(const std::string& hex) {
    HxUtil::CMemBlob out;
    int hi = -1;
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
        const int v =
            std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
        if (hi < 0) {
            hi = v;
        } else {
            out.Append(static_cast<uint8_t>(hi * 16 + v));
            hi = -1;
        }
    }
    return out;
}

// Upper-case hex with a space between bytes.
inline std::string Hex(const HxUtil::IConstMem& bytes) {
    std::string out;
    char buf[4];
    for (uint32_t i = 0; i < bytes.Size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes.Data()[i]);
        out += buf;
    }
    return out;
}

// The failure a call raises: its code, file and line (code 0 when nothing was raised).
struct Failure {
    uint32_t code = 0;
    std::string file;
    int line = 0;
    uint32_t causeCode = 0; // code of the first cause, when it is a SimpleException
};

template <class F> Failure FailureOf(F&& f) {
    try {
        f();
    } catch (const HxUtil::SimpleException& e) {
        Failure r{e.Code(), e.File() ? e.File() : "", e.Line()};
        if (auto* c = dynamic_cast<const HxUtil::SimpleException*>(e.Cause()))
            r.causeCode = c->Code();
        return r;
    }
    return {};
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline HxUtil::CMemBlob FileBytes(const std::string& path) {
    const std::string s = ReadFile(path);
    return HxUtil::CMemBlob(s.data(), static_cast<uint32_t>(s.size()));
}

// The folder of the ASN.1 fixtures.
inline std::string TestData(const std::string& name) {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/testdata/asn1/" + name;
}

// The standard output of a command, as lines; a failing command fails the test.
inline std::vector<std::string> Run(const std::string& command) {
    std::vector<std::string> lines;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "popen: " << command;
        return lines;
    }
    std::string all;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        all.append(buf, n);
    // A tool or package the set-up installs that is missing fails the test.
    const int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    std::istringstream in(all);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The fixture certificates.
inline const char* const kCertificates[] = {
    "rsa_sha256.der", "rsa_sha1_multirdn.der", "rsa_sha512_utf8.der", "rsa_pss.der",
    "ec_p256.der",    "dsa_sha1.der",          "long_lived.der",
};

// The elements of a certificate the value tests look at, each as its complete DER.
struct CertParts {
    HxUtil::CMemBlob tbsAlgorithm, issuer, subject, keyAlgorithm, outerAlgorithm;
};

inline CertParts ReadCertParts(const HxUtil::CMemBlob& cert) {
    CertParts p;
    BER::CDecoder d(cert);
    d.beginConstructed(0, 16);
    d.beginConstructed(0, 16);
    if (d.currentRecord().tagClass == 0x80 && d.currentRecord().number == 0) d.readEncoded();
    d.readIntegerBytes();
    p.tbsAlgorithm = d.readEncoded();
    p.issuer = d.readEncoded();
    d.readEncoded(); // validity
    p.subject = d.readEncoded();
    d.beginConstructed(0, 16);
    p.keyAlgorithm = d.readEncoded();
    d.readBitString();
    d.endConstructed(0, 16);
    while (d.hasMore())
        d.readEncoded();
    d.endConstructed(0, 16);
    p.outerAlgorithm = d.readEncoded();
    return p;
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
};

} // namespace asn1test
