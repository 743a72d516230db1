// The host's sibling signature handler through its record's callbacks over signed bytes in
// memory: the digital ID read while locked (the keychain fixtures), the signer waiting for a password
// log-in until its password callback is handed the right password under "password", a value
// that `openssl cms -verify` accepts over the signed bytes, and validation that tells a
// changed byte.
#include "CabTestHost.h"
#include "KeychainTestSupport.h"

#include "cab/Cabinets.h"
#include "sig/SiblingHandler.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvSigRecords.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

namespace cab = tarv::host::cab;
namespace text = tarv::host::text;
using tarv::host::sig::SiblingHandler;
using kctest::FixtureBytes;

class Sibling : public cabtest::CabHostTest {
protected:
    TarvSecurityHandlerRec& R() { return handler.Record(); }
    template <class P> P Proc(TarvCallback cb) { return TarvCallbackProc<P>(cb); }

    // A signing request's authentication: the certificate "0" it put in, and the login state.
    uint32_t Authenticate(std::string& certificate) {
        SigningRequest r{};
        r.size = sizeof r;
        cab::Cab* certs = cab::NewCab();
        r.certificates = cab::Handle(certs);
        EXPECT_EQ(Proc<TarvHandlerAuthenticateProc>(R().authenticateSigner)(R().engine, &r), 1);
        EXPECT_EQ(r.status, 1u);
        const cab::Entry* e = cab::Find(*certs, "0");
        certificate = e ? std::string(e->value.block, static_cast<size_t>(e->value.size)) : "";
        cab::DestroyCab(certs);
        return r.loginState;
    }
    // The password callback with {"password": password}, or with no cabinet.
    int32_t LogIn(const char* password, uint16_t flags = 0) {
        if (!password)
            return Proc<TarvHandlerLoginWithPasswordProc>(R().loginWithPassword)(
                R().engine, nullptr, nullptr, flags);
        cab::Cab* c = cab::NewCab();
        cab::Value v;
        v.type = kTarvCabText;
        v.text = text::NewText(text::FromUTF8(password));
        cab::Put(*c, "password", v);
        const int32_t answer = Proc<TarvHandlerLoginWithPasswordProc>(R().loginWithPassword)(
            R().engine, nullptr, cab::Handle(c), flags);
        cab::DestroyCab(c);
        return answer;
    }
    static ByteRangeRecord Bytes(std::string& data) {
        ByteRangeRecord r{};
        r.size = sizeof r;
        r.rangeCount = 1;
        r.buffer = reinterpret_cast<uint8_t*>(data.data());
        r.bufferSize = static_cast<int32_t>(data.size());
        r.ranges[0] = {0, r.bufferSize, static_cast<uint32_t>(data.size())};
        return r;
    }
    std::string Exception() {
        const char* t = Proc<TarvHandlerTextPropertyProc>(R().getTextProperty)(R().engine,
                                                                              "exception", 0);
        return t ? t : "";
    }
    // The signature's "digest" state after validating value over data.
    int32_t Validate(const std::string& value, std::string data) {
        ByteRangeRecord source = Bytes(data);
        cab::Cab* info = cab::NewCab();
        VerifyRequest r{};
        r.size = sizeof r;
        r.subFilterKind = kTarvSubFilterPkcs7Detached;
        r.value = reinterpret_cast<const uint8_t*>(value.data());
        r.valueLength = static_cast<uint32_t>(value.size());
        r.sigInfo = cab::Handle(info);
        r.source = &source;
        EXPECT_EQ(Proc<TarvHandlerValidateProc>(R().validateSignature)(R().engine, &r), 1);
        const cab::Entry* e = cab::Find(*info, "digest");
        const int32_t digest = e ? e->value.i : -1;
        cab::DestroyCab(info);
        return digest;
    }

    SiblingHandler handler;
};

TEST_F(Sibling, TakesAnIDWhoseCertificateIsReadableWhileLocked) {
    struct Case {
        const char* what;
        std::string bytes;
        bool taken;
        const char* why;
    } cases[] = {
        {"certificates not encrypted", FixtureBytes("open.keychain"), true, ""},
        {"certificates encrypted", FixtureBytes("extra.p12"), false, "certificate is encrypted"},
        {"no PKCS#12 file", "not a file of IDs", false, "not a PKCS#12 file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_EQ(handler.UseID(c.bytes, why), c.taken);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

TEST_F(Sibling, IsAnotherHandlerWithoutADialogOfItsOwn) {
    auto atom = Proc<TarvHandlerAtomPropertyProc>(R().getAtomProperty);
    for (const char* key : {"TelvorHandlerName", "RizOreHandlerName"})
        EXPECT_STREQ(host->AtomName(atom(R().engine, key)), SiblingHandler::kName) << key;
    EXPECT_STREQ(host->AtomName(atom(R().engine, "SubFilter")), "orvq.pkcs7.detached");
    EXPECT_EQ(R().showSignatureProperties, nullptr);
    EXPECT_NE(R().loginWithPassword, nullptr);
    auto flag = Proc<TarvHandlerBoolPropertyProc>(R().getBoolProperty);
    for (const char* yes : {"signVisible", "signInvisible", "signPKCS7", "hashSHA256"})
        EXPECT_EQ(flag(R().engine, yes, 0), 1) << yes;
    for (const char* no : {"signPKCS1", "docEncrypt", "importContact"})
        EXPECT_EQ(flag(R().engine, no, 1), 0) << no;
}

TEST_F(Sibling, WaitsForThePasswordUnderPassword) {
    std::string why, certificate;
    ASSERT_TRUE(handler.UseID(FixtureBytes("open.keychain"), why)) << why;
    // The first identity that may sign: the decrypter's certificate does not.
    EXPECT_EQ(Authenticate(certificate), 3u);
    EXPECT_EQ(certificate, FixtureBytes("dual.der"));
    EXPECT_EQ(LogIn(nullptr, 1), 0) << "no password came yet";
    EXPECT_EQ(LogIn("wrong"), 0);
    EXPECT_EQ(Exception(), "The password is not correct.");
    EXPECT_EQ(Authenticate(certificate), 3u);
    EXPECT_EQ(LogIn("kc-pass"), 1);
    EXPECT_EQ(LogIn(nullptr, 1), 1) << "the signature layer's log-in after the dialog";
    EXPECT_EQ(Authenticate(certificate), 1u);
    const auto& calls = handler.Logins();
    ASSERT_EQ(calls.size(), 4u);
    const bool accepted[] = {false, false, true, true}, cabinet[] = {false, true, true, false};
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].accepted, accepted[i]);
        EXPECT_EQ(calls[i].cabinet, cabinet[i]);
        EXPECT_EQ(calls[i].keys, cabinet[i] ? 1 : 0);
        EXPECT_EQ(calls[i].text != nullptr, cabinet[i]);
    }
}

TEST_F(Sibling, SignsWhatOpensslVerifiesAndValidatesIt) {
    std::string why;
    ASSERT_TRUE(handler.UseID(FixtureBytes("open.keychain"), why)) << why;
    std::string data = "%PDF-1.7 the signed bytes, all of them";
    ByteRangeRecord source = Bytes(data);
    SignatureSizeRequest r{};
    r.size = sizeof r;
    r.subFilterKind = kTarvSubFilterPkcs7Detached;
    r.source = &source;
    auto sign = Proc<TarvHandlerSignProc>(R().beginSignSession);
    EXPECT_EQ(sign(R().engine, &r), 1);
    EXPECT_GE(r.length, 8192u) << "the size answer";
    r.sign = 1;
    EXPECT_EQ(sign(R().engine, &r), -1) << "locked";
    EXPECT_EQ(Exception(), "The sibling signer is not logged in.");
    ASSERT_EQ(LogIn("kc-pass"), 1);
    ASSERT_EQ(sign(R().engine, &r), 1);
    ASSERT_NE(r.value, nullptr);
    const std::string value(reinterpret_cast<const char*>(r.value), r.length);
    host->Free(r.value);

    tarv::testing::TempDir dir;
    tarv::testing::WriteFile(dir / "value.der", value);
    tarv::testing::WriteFile(dir / "data", data);
    const auto checked = tarv::testing::Shell("openssl cms -verify -binary -noverify -inform DER -in " +
                                              (dir / "value.der") + " -content " + (dir / "data") +
                                              " -out /dev/null");
    EXPECT_EQ(checked.status, 0) << checked.out;

    EXPECT_EQ(Validate(value, data), 7);
    std::string changed = data;
    changed[3] = 'X';
    EXPECT_EQ(Validate(value, changed), 6);
    EXPECT_EQ(Validate("not a value", data), 6);
}

} // namespace
