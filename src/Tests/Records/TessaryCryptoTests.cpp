// "TessaryCrypto" called through the host's tables as a sibling plug-in would: digests, HMACs
// and RC4 against published vectors and openssl, key transport unwrapped by openssl, signatures
// made by openssl checked with each form of key, certificate facts against openssl x509, the
// DSA signature forms, the saved passwords with saving on and off, certificate objects, the
// reserved entries, and bad arguments that answer 0.
#include "ResTestSupport.h"
#include "TableExport.h"
#include "TessaryCrypto.h"

#include "CHxCab.h"
#include "CHxText.h"
#include "CSubPluginPrefs.h"

#include "TestFiles.h"

#include <TarvTessaryCrypto.h>

#include <HxUtil/Base.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace T = TarvTessaryCrypto;
using tarv::testing::ReadFile;
using tarv::testing::Shell;
using tarv::testing::WriteFile;

std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}
std::string Hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes)
        out += {d[c >> 4], d[c & 15]};
    return out;
}
const uint8_t* U(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}
uint32_t N(const std::string& s) {
    return static_cast<uint32_t>(s.size());
}

class Tessary : public restest::ResHost {
protected:
    void SetUp() override {
        ResHost::SetUp();
        ASSERT_TRUE(ExportTessaryCrypto());
        table = HostGetTable(HostAtom("TessaryCrypto"), 1);
        ASSERT_NE(table, nullptr);
        dir = std::filesystem::path(::testing::TempDir()).lexically_normal().string();
    }
    template <class P> P E(unsigned n) { return TarvEntry<P>(table, n); }
    // An output of an entry, taken over and freed.
    static std::string Take(uint8_t* bytes, uint32_t length) {
        std::string out(reinterpret_cast<const char*>(bytes), bytes ? length : 0);
        HxUtil::HostFree(bytes);
        return out;
    }
    std::string Run(const std::string& cmd) {
        auto r = Shell("cd '" + dir + "' && " + cmd);
        EXPECT_EQ(r.status, 0) << cmd << ": " << r.out;
        return r.out;
    }
    std::string File(const std::string& name) { return ReadFile(dir + "/" + name); }
    // A self-signed RSA certificate and its key: NAME.pem, NAME.der, NAME.key, NAME.p8.
    void MakeRSA(const std::string& name, int bits = 2048) {
        Run("openssl req -x509 -newkey rsa:" + std::to_string(bits) + " -nodes -keyout " + name +
            ".key -subj '/CN=" + name + " Tessary/O=Tests' -days 10 -out " + name +
            ".pem && openssl x509 -in " + name + ".pem -outform DER -out " + name +
            ".der && openssl pkcs8 -topk8 -nocrypt -in " + name + ".key -outform DER -out " +
            name + ".p8 && openssl pkey -in " + name + ".key -pubout -outform DER -out " + name +
            ".spki");
    }
    std::string Digest(const std::string& data, const char* name) {
        uint8_t* out = nullptr;
        uint32_t n = 0;
        if (!E<T::ComputeDigestProc>(T::kComputeDigest)(U(data), N(data), &out, &n, name))
            return "failed";
        return Hex(Take(out, n));
    }

    TarvHFT table = nullptr;
    std::string dir;
};

TEST_F(Tessary, DigestsAndHMACsAgainstOpensslAndThePublishedVectors) {
    WriteFile(dir + "/abc", "abc");
    for (const char* name : {"SHA1", "MD5", "SHA256", "SHA384", "SHA512"}) {
        SCOPED_TRACE(name);
        std::string lower(name);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(c));
        std::string out = Run("openssl dgst -" + lower + " -r abc");
        EXPECT_EQ(Digest("abc", name), out.substr(0, out.find(' ')));
    }
    // Where the back end offers them: RFC 1319, RFC 1320 and the RIPEMD-160 vector.
    const std::pair<const char*, const char*> vectors[] = {
        {"MD2", "da853b0d3f88d99b30283a69e6ded6bb"},
        {"MD4", "a448017aaf21d8525fc10ae87aa6729d"},
        {"RIPEMD160", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"}};
    for (auto [name, value] : vectors) {
        std::string got = Digest("abc", name);
        if (got != "failed") {
            EXPECT_EQ(got, value) << name;
        }
    }
    EXPECT_EQ(Digest("abc", "sha1"), "failed") << "names are case-sensitive";
    EXPECT_EQ(Digest("abc", "SHA3"), "failed");

    auto hmac = [&](const char* name, const std::string& key, const std::string& data) {
        uint8_t* out = nullptr;
        uint32_t n = 0;
        if (!E<T::ComputeHMACProc>(T::kComputeHMAC)(name, U(key), N(key), U(data), N(data), &out,
                                                    &n))
            return std::string("failed");
        return Hex(Take(out, n));
    };
    const std::string k20(20, '\x0b'), k16(16, '\x0b');
    // RFC 2202 test cases 1 and 2, RFC 4231 test case 1.
    EXPECT_EQ(hmac("SHA1", k20, "Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00");
    EXPECT_EQ(hmac("MD5", k16, "Hi There"), "9294727a3638bb1c13f48ef8158bfc9d");
    EXPECT_EQ(hmac("SHA1", "Jefe", "what do ya want for nothing?"),
              "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    EXPECT_EQ(hmac("SHA256", k20, "Hi There"),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    EXPECT_EQ(hmac("SHA384", k20, "Hi There"),
              "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f"
              "4af152e8b2fa9cb6");
    EXPECT_EQ(hmac("SHA512", k20, "Hi There"),
              "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702"
              "038b274eaea3f4e4be9d914eeb61f1702e696c203a126854");
    EXPECT_EQ(hmac("sha256", k20, "Hi There"), "failed");
    EXPECT_EQ(hmac("SHA1", "", "Hi There"), "failed");
}

TEST_F(Tessary, RC4KeysTheirLengthsAndTheRFC6229Vectors) {
    auto rc4 = [&](const std::string& key, const std::string& data) {
        uint8_t* out = reinterpret_cast<uint8_t*>(1);
        uint32_t n = 7;
        if (!E<T::DecryptRC4Proc>(T::kDecryptRC4)(U(data), N(data), U(key), N(key), &out, &n)) {
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(n, 0u);
            return std::string("failed");
        }
        return Hex(Take(out, n));
    };
    const std::string zeros(16, '\0');
    // RFC 6229: the key streams of the 40-bit and the 64-bit key at offset 0.
    EXPECT_EQ(rc4(Unhex("0102030405"), zeros), "b2396305f03dc027ccc3524a0a1118a8");
    EXPECT_EQ(rc4(Unhex("0102030405060708"), zeros), "97ab8a1bf0afb96132f2f67258da15a8");
    EXPECT_EQ(rc4("", zeros), "failed");
    EXPECT_EQ(rc4(Unhex("01"), ""), "failed");
    for (int32_t size : {1, 5, 16, 128, 256, 0, -1, 257}) {
        SCOPED_TRACE(size);
        uint8_t* key = reinterpret_cast<uint8_t*>(1);
        uint32_t n = 9;
        TarvBool32 ok = E<T::GenerateRC4KeyProc>(T::kGenerateRC4Key)(size, &key, &n);
        EXPECT_EQ(ok != 0, size >= 1 && size <= 256);
        EXPECT_EQ(n, ok ? static_cast<uint32_t>(size) : 0u);
        if (!ok) {
            EXPECT_EQ(key, nullptr);
        }
        Take(key, n);
    }
}

TEST_F(Tessary, KeysTravelToACertificateAndBackThroughOpenssl) {
    MakeRSA("alice");
    const std::string cert = File("alice.der");
    uint8_t *key = nullptr, *wrapped = nullptr;
    uint32_t keyLength = 0, wrappedLength = 0;
    ASSERT_TRUE(E<T::GenerateWrappedKeyProc>(T::kGenerateWrappedKey)(
        16, U(cert), N(cert), &key, &keyLength, &wrapped, &wrappedLength));
    const std::string raw = Take(key, keyLength);
    EXPECT_EQ(raw.size(), 16u);
    WriteFile(dir + "/wrapped", Take(wrapped, wrappedLength));
    Run("openssl pkeyutl -decrypt -inkey alice.key -in wrapped -out unwrapped");
    EXPECT_EQ(File("unwrapped"), raw);
    EXPECT_FALSE(E<T::GenerateWrappedKeyProc>(T::kGenerateWrappedKey)(
        300, U(cert), N(cert), &key, &keyLength, &wrapped, &wrappedLength));
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(wrapped, nullptr);

    // A key openssl wrapped, unwrapped with the PKCS#8 key: RC4 of the RFC 6229 key.
    WriteFile(dir + "/rc4key", Unhex("0102030405"));
    Run("openssl pkeyutl -encrypt -certin -inkey alice.pem -in rc4key -out sealed");
    const std::string sealed = File("sealed"), p8 = File("alice.p8"), zeros(16, '\0');
    uint8_t* out = nullptr;
    uint32_t n = 0;
    ASSERT_TRUE(E<T::UnwrapAndEncryptRC4Proc>(T::kUnwrapAndEncryptRC4)(
        U(zeros), N(zeros), U(sealed), N(sealed), U(p8), N(p8), &out, &n));
    EXPECT_EQ(Hex(Take(out, n)), "b2396305f03dc027ccc3524a0a1118a8");
    EXPECT_FALSE(E<T::UnwrapAndEncryptRC4Proc>(T::kUnwrapAndEncryptRC4)(
        U(zeros), N(zeros), U(sealed), N(sealed), U(cert), N(cert), &out, &n));

    // Short data for the certificate's key, opened by openssl.
    const std::string secret = "a short secret";
    ASSERT_TRUE(E<T::EncryptForCertificateProc>(T::kEncryptForCertificate)(
        U(secret), N(secret), U(cert), N(cert), &out, &n));
    WriteFile(dir + "/for-alice", Take(out, n));
    Run("openssl pkeyutl -decrypt -inkey alice.key -in for-alice -out opened");
    EXPECT_EQ(File("opened"), secret);
}

TEST_F(Tessary, SignaturesOfOpensslWithEveryFormOfKey) {
    MakeRSA("signer");
    MakeRSA("other");
    WriteFile(dir + "/data", "the signed data");
    Run("openssl dgst -sha256 -sign signer.key -out sig data");
    const std::string sig = File("sig"), data = "the signed data";
    std::string modulus = Run("openssl rsa -in signer.key -noout -modulus");
    modulus = Unhex(modulus.substr(modulus.find('=') + 1, modulus.find('\n') - modulus.find('=') - 1));
    const std::string exponent = Unhex("010001");
    auto verify = [&](const CHxCab& key, const char* digest = "SHA256",
                      const std::string& signature = "") {
        const std::string& s = signature.empty() ? sig : signature;
        return E<T::VerifySignatureProc>(T::kVerifySignature)(U(s), N(s), U(data), N(data),
                                                              digest, key.Cab()) != 0;
    };
    auto rsa = [&](CHxCab& key, const std::string& m) {
        CHxCab sub;
        sub.PutBinary("Modulus", HxUtil::CMemBlob(m.data(), N(m)));
        sub.PutBinary("Exponent", HxUtil::CMemBlob(exponent.data(), N(exponent)));
        key.PutCab("RSA_PubKey", sub.Handover());
    };
    const std::string spki = File("signer.spki"), otherSpki = File("other.spki");
    CHxCab ber;
    ber.PutBinary("BERPubKeyInfo", HxUtil::CMemBlob(spki.data(), N(spki)));
    EXPECT_TRUE(verify(ber));
    EXPECT_FALSE(verify(ber, "SHA1"));
    EXPECT_FALSE(verify(ber, "sha256"));
    CHxCab plain;
    rsa(plain, modulus);
    EXPECT_TRUE(verify(plain));
    CHxCab both; // BERPubKeyInfo wins over RSA_PubKey
    both.PutBinary("BERPubKeyInfo", HxUtil::CMemBlob(otherSpki.data(), N(otherSpki)));
    rsa(both, modulus);
    EXPECT_FALSE(verify(both));
    CHxCab wins;
    wins.PutBinary("BERPubKeyInfo", HxUtil::CMemBlob(spki.data(), N(spki)));
    std::string otherModulus = Run("openssl rsa -in other.key -noout -modulus");
    otherModulus = Unhex(otherModulus.substr(otherModulus.find('=') + 1,
                                             otherModulus.find('\n') - otherModulus.find('=') - 1));
    rsa(wins, otherModulus);
    EXPECT_TRUE(verify(wins));
    std::string changed = sig;
    changed[10] ^= 1;
    EXPECT_FALSE(verify(ber, "SHA256", changed));

    // A DSA key by its parameters, read from the key with asn1crypto.
    Run("openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 -out dsa.params"
        " 2>/dev/null && openssl genpkey -paramfile dsa.params -out dsa.key && openssl pkey -in "
        "dsa.key -pubout -outform DER -out dsa.spki && openssl dgst -sha1 -sign dsa.key -out "
        "dsa.sig data");
    const std::string parts = Run(
        "/usr/bin/python3 -c \"import sys; from asn1crypto import keys; "
        "k = keys.PublicKeyInfo.load(open('dsa.spki','rb').read()); "
        "p = k['algorithm']['parameters']; "
        "h = lambda n: '%x' % n; "
        "print(' '.join((lambda s: s if len(s) % 2 == 0 else '0' + s)(h(v)) for v in "
        "(p['p'].native, p['q'].native, p['g'].native, k['public_key'].native)))\"");
    std::vector<std::string> pqgy;
    for (size_t at = 0; at < parts.size();) {
        size_t end = parts.find_first_of(" \n", at);
        pqgy.push_back(Unhex(parts.substr(at, end - at)));
        at = end + 1;
    }
    ASSERT_EQ(pqgy.size(), 4u) << parts;
    CHxCab dsa;
    CHxCab sub;
    const char* names[] = {"P", "Q", "G", "Y"};
    for (int i = 0; i < 4; ++i)
        sub.PutBinary(names[i], HxUtil::CMemBlob(pqgy[i].data(), N(pqgy[i])));
    dsa.PutCab("DSA_PubKey", sub.Handover());
    EXPECT_TRUE(verify(dsa, "SHA1", File("dsa.sig")));
    EXPECT_FALSE(verify(dsa, "SHA1", sig));
}

TEST_F(Tessary, CertificateFactsAndItsSignatureAgainstOpensslX509) {
    MakeRSA("facts");
    MakeRSA("other");
    const std::string cert = File("facts.der"), spki = File("facts.spki"),
                      otherSpki = File("other.spki");
    auto check = E<T::VerifyCertificateSignatureProc>(T::kVerifyCertificateSignature);
    EXPECT_TRUE(check(U(cert), N(cert), U(spki), N(spki)));
    EXPECT_FALSE(check(U(cert), N(cert), U(otherSpki), N(otherSpki)));
    EXPECT_FALSE(check(U(cert), 0, U(spki), N(spki)));

    CHxCab info;
    info.EnsureCab();
    ASSERT_TRUE(E<T::GetCertificateInfoProc>(T::kGetCertificateInfo)(U(cert), N(cert), info.Cab()));
    EXPECT_EQ(info.GetInt("pubKeySizeInBits", 0), 2048);
    std::string x509 = Run("openssl x509 -in facts.pem -noout -serial -dates");
    std::string serial = x509.substr(x509.find("serial=") + 7, x509.find('\n') - 7);
    HxUtil::CMemBlob got = info.GetBinary("serial");
    std::string hex = Hex(std::string(reinterpret_cast<const char*>(got.Data()), got.Size()));
    for (char& c : serial)
        c = static_cast<char>(std::tolower(c));
    // openssl prints the number; the cabinet holds its DER content, where a 00 leads a number
    // whose top bit is set (a random serial now and then).
    if (serial.size() % 2) serial = "0" + serial;
    if (!serial.empty() && serial[0] >= '8') serial = "00" + serial;
    EXPECT_EQ(hex, serial);
    auto text = [&](const char* key) { return Utf8(info.GetTextRef(key)); };
    EXPECT_EQ(text("signatureOID"), "1.2.840.113549.1.1.11");
    EXPECT_NE(text("subject").find("facts Tessary"), std::string::npos) << text("subject");
    EXPECT_EQ(text("issuer"), "facts Tessary");
    EXPECT_EQ(text("pubKeyAlgorithm"), "RSA");
    // notBefore=Mon DD HH:MM:SS YYYY GMT against the generalized time.
    std::string dates = Run("date -u -d \"$(openssl x509 -in facts.pem -noout -startdate | cut "
                            "-d= -f2)\" +%Y%m%d%H%M%SZ && date -u -d \"$(openssl x509 -in "
                            "facts.pem -noout -enddate | cut -d= -f2)\" +%Y%m%d%H%M%SZ");
    EXPECT_EQ(text("validFrom") + "\n" + text("validTo") + "\n", dates);
    auto asn1 = Run("openssl asn1parse -in facts.pem | grep -c sha256WithRSAEncryption");
    EXPECT_EQ(asn1, "2\n");
    EXPECT_FALSE(E<T::GetCertificateInfoProc>(T::kGetCertificateInfo)(U(cert), N(cert), nullptr));
    EXPECT_FALSE(E<T::GetCertificateInfoProc>(T::kGetCertificateInfo)(U(spki), N(spki), info.Cab()));
}

TEST_F(Tessary, DSASignatureFormsAsATable) {
    auto from = [&](const std::string& der) {
        uint8_t* out = nullptr;
        uint32_t n = 0;
        if (!E<T::DSASignatureProc>(T::kDSASignatureFromDER)(U(der), N(der), &out, &n))
            return std::string("failed");
        return Hex(Take(out, n));
    };
    auto to = [&](const std::string& value) {
        uint8_t* out = nullptr;
        uint32_t n = 0;
        if (!E<T::DSASignatureProc>(T::kDSASignatureToDER)(U(value), N(value), &out, &n))
            return std::string("failed");
        return Hex(Take(out, n));
    };
    const std::string r20(20, '\x81'), s20(20, '\x22');
    const std::string der = to(r20 + s20);
    // r has its top bit set: a zero byte in front, 21 content bytes.
    EXPECT_EQ(der, "302d0215" "00" + Hex(r20) + "0214" + Hex(s20));
    EXPECT_EQ(from(Unhex(der)), Hex(r20 + s20));
    EXPECT_EQ(to(std::string(39, '\x01')), "failed");
    EXPECT_EQ(to(std::string(41, '\x01')), "failed");
    // A 19-byte r comes out with a zero byte first.
    const std::string r19(19, '\x11');
    EXPECT_EQ(from(Unhex("302a0213" + Hex(r19) + "0213" + Hex(r19))),
              "00" + Hex(r19) + "00" + Hex(r19));
    // A 21-byte value is too long.
    EXPECT_EQ(from(Unhex("302c0215" + Hex(std::string(21, '\x11')) + "0213" + Hex(r19))),
              "failed");
    EXPECT_EQ(from(Unhex("3006020101020101ff")), "failed");
    EXPECT_EQ(from(""), "failed");
    // What openssl makes of the DER form.
    WriteFile(dir + "/sig.der", Unhex(der));
    EXPECT_NE(Run("openssl asn1parse -inform DER -in sig.der").find("INTEGER"), std::string::npos);
}

TEST_F(Tessary, SavedPasswordsWhileSavingIsAllowedAndNotAfterwards) {
    EXPECT_TRUE(E<T::CanSavePasswordsProc>(T::kCanSavePasswords)());
    CHxText user("ann", TextEncoding::PDFText), password("s3cret pass", TextEncoding::PDFText);
    char* id = nullptr;
    ASSERT_TRUE(E<T::SavePasswordProc>(T::kSavePassword)(user.Text(), password.Text(), &id));
    ASSERT_NE(id, nullptr);
    const std::string saved = id;
    HxUtil::HostFree(id);
    CHxText gotUser("", TextEncoding::PDFText), gotPassword("", TextEncoding::PDFText);
    ASSERT_TRUE(E<T::GetSavedPasswordProc>(T::kGetSavedPassword)(saved.c_str(), gotUser.Text(),
                                                                 gotPassword.Text()));
    EXPECT_EQ(Utf8(gotUser.Text()), "ann");
    EXPECT_EQ(Utf8(gotPassword.Text()), "s3cret pass");
    CHxText empty("", TextEncoding::PDFText);
    EXPECT_FALSE(E<T::SavePasswordProc>(T::kSavePassword)(user.Text(), empty.Text(), &id));
    EXPECT_FALSE(E<T::GetSavedPasswordProc>(T::kGetSavedPassword)("no-such-id", gotUser.Text(),
                                                                  gotPassword.Text()));
    EXPECT_FALSE(E<T::GetSavedPasswordProc>(T::kGetSavedPassword)(nullptr, gotUser.Text(),
                                                                  gotPassword.Text()));

    CPrefsCab("Security").PutInt("Qvkline:AllowPasswordSaving", 0);
    EXPECT_FALSE(E<T::CanSavePasswordsProc>(T::kCanSavePasswords)());
    EXPECT_FALSE(E<T::GetSavedPasswordProc>(T::kGetSavedPassword)(saved.c_str(), gotUser.Text(),
                                                                  gotPassword.Text()));
    EXPECT_FALSE(E<T::SavePasswordProc>(T::kSavePassword)(user.Text(), password.Text(), &id));
    EXPECT_EQ(id, nullptr);
    EXPECT_FALSE(E<T::RemoveSavedPasswordProc>(T::kRemoveSavedPassword)(saved.c_str()));

    CPrefsCab("Security").PutInt("Qvkline:AllowPasswordSaving", 1);
    EXPECT_TRUE(E<T::RemoveSavedPasswordProc>(T::kRemoveSavedPassword)(saved.c_str()));
    EXPECT_FALSE(E<T::GetSavedPasswordProc>(T::kGetSavedPassword)(saved.c_str(), gotUser.Text(),
                                                                  gotPassword.Text()));
    EXPECT_FALSE(E<T::RemoveSavedPasswordProc>(T::kRemoveSavedPassword)(nullptr));
}

std::vector<std::string> gShown;
bool Viewer(void*, const HxUtil::IConstMem& der, const TessaryViewerOptions& o) {
    gShown.push_back(std::to_string(der.Size()) + " tab " + std::to_string(o.initialTab) +
                     " trust " + std::to_string(o.editableTrustFlags) +
                     (o.editTrust ? " edit" : "") + (o.allowExport ? " export" : ""));
    return true;
}

TEST_F(Tessary, CertificateObjectsOnlyAsEntry17MadeThem) {
    MakeRSA("object", 1024);
    const std::string cert = File("object.der");
    void* object = E<T::NewCertificateProc>(T::kNewCertificate)(U(cert), N(cert));
    ASSERT_NE(object, nullptr);
    uint8_t* der = nullptr;
    uint32_t n = E<T::GetCertificateDERProc>(T::kGetCertificateDER)(object, &der);
    EXPECT_EQ(Take(der, n), cert);
    EXPECT_FALSE(E<T::ShowCertificateProc>(T::kShowCertificate)(nullptr, object)) << "no viewer";
    SetCertificateViewer(&Viewer);
    EXPECT_TRUE(E<T::ShowCertificateProc>(T::kShowCertificate)(nullptr, object));
    EXPECT_EQ(gShown, std::vector<std::string>{std::to_string(cert.size()) +
                                               " tab 1 trust 96 export"});
    // A foreign pointer and a released object answer 0 and are not touched.
    std::string foreign(64, '\x5a');
    void* stranger = foreign.data();
    EXPECT_EQ(E<T::GetCertificateDERProc>(T::kGetCertificateDER)(stranger, &der), 0u);
    EXPECT_FALSE(E<T::ShowCertificateProc>(T::kShowCertificate)(nullptr, stranger));
    E<T::ReleaseObjectProc>(T::kReleaseObject)(stranger);
    EXPECT_EQ(foreign, std::string(64, '\x5a'));
    E<T::ReleaseObjectProc>(T::kReleaseObject)(object);
    EXPECT_EQ(E<T::GetCertificateDERProc>(T::kGetCertificateDER)(object, &der), 0u);
    EXPECT_FALSE(E<T::ShowCertificateProc>(T::kShowCertificate)(nullptr, object));
    E<T::ReleaseObjectProc>(T::kReleaseObject)(object); // twice: nothing
    E<T::ReleaseObjectProc>(T::kReleaseObject)(nullptr);
    EXPECT_EQ(E<T::NewCertificateProc>(T::kNewCertificate)(U(foreign), N(foreign)), nullptr);
    EXPECT_EQ(E<T::NewCertificateProc>(T::kNewCertificate)(nullptr, 5), nullptr);
    SetCertificateViewer(nullptr);
    EXPECT_EQ(gShown.size(), 1u);
}

TEST_F(Tessary, ReservedEntriesAndBadArgumentsAnswerZero) {
    EXPECT_EQ(E<T::ReservedProc>(T::kReserved21)(), 0u);
    EXPECT_EQ(E<T::ReservedProc>(T::kReserved22)(), 0u);
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    uint32_t n = 5;
    const std::string data = "abc";
    EXPECT_FALSE(E<T::ComputeDigestProc>(T::kComputeDigest)(nullptr, 3, &out, &n, "SHA1"));
    EXPECT_FALSE(E<T::ComputeDigestProc>(T::kComputeDigest)(U(data), 0, &out, &n, "SHA1"));
    EXPECT_FALSE(E<T::ComputeDigestProc>(T::kComputeDigest)(U(data), 3, &out, &n, nullptr));
    EXPECT_FALSE(E<T::ComputeDigestProc>(T::kComputeDigest)(U(data), 3, nullptr, &n, "SHA1"));
    EXPECT_FALSE(E<T::DecryptRC4Proc>(T::kDecryptRC4)(nullptr, 3, U(data), 3, &out, &n));
    EXPECT_FALSE(E<T::EncryptForCertificateProc>(T::kEncryptForCertificate)(U(data), 3, U(data), 3,
                                                                            &out, &n));
    EXPECT_EQ(out, nullptr) << "entry 16 empties its output first";
    EXPECT_FALSE(E<T::GenerateWrappedKeyProc>(T::kGenerateWrappedKey)(5, nullptr, 0, &out, &n,
                                                                      &out, &n));
    EXPECT_FALSE(E<T::VerifySignatureProc>(T::kVerifySignature)(U(data), 3, U(data), 3, "SHA1",
                                                                nullptr));
    EXPECT_FALSE(E<T::VerifyCertificateSignatureProc>(T::kVerifyCertificateSignature)(
        nullptr, 0, nullptr, 0));
    EXPECT_FALSE(E<T::DSASignatureProc>(T::kDSASignatureToDER)(nullptr, 40, &out, &n));
    EXPECT_FALSE(E<T::ComputeHMACProc>(T::kComputeHMAC)("SHA1", U(data), 3, nullptr, 3, &out, &n));
}

} // namespace
