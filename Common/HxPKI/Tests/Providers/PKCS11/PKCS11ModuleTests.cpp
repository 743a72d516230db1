// Cryptoki module access on SoftHSM2 and through the fault-injecting shim: a path loads once,
// libraries that cannot be modules and failing initialisations, missing entries, attributes a
// token does not give, the credentials of a session, and signing and decryption on the token
// checked by openssl, also with a library that ends the operation on its length query.
#include "PKCS11TestSupport.h"

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <HxUtil/DataSource.h>

using namespace p11test;
using pkitest::Quote;
using pkitest::Shell;

namespace {

// Each test starts with one initialised token that holds a single ID, so a credential search on it
// must give exactly one result.
class P11Module : public P11Test {
protected:
    void SetUp() override {
        P11Test::SetUp();
        InitToken("Test Token");
        id = MakeID("signer", "Token Signer");
        // With the last argument left out no public key object is written; the missing-entry test
        // relies on this when it expects publicKey to be 0.
        WriteID(id, "Token Signer", "01");
    }

    // The slot of the initialised token, and a logged-in session on it.
    CK_SESSION_HANDLE OpenLoggedIn(PKCS11::Module& module) {
        // SoftHSM2 also shows a slot with a spare, uninitialised token. It is skipped, because a
        // user login needs a token whose PIN has been set.
        for (CK_SLOT_ID slot : module.slots()) {
            CK_TOKEN_INFO info{};
            module.getTokenInfo(slot, info);
            if (!(info.flags & CKF_TOKEN_INITIALIZED)) continue;
            const CK_SESSION_HANDLE s =
                module.openSession(slot, CKF_SERIAL_SESSION | CKF_RW_SESSION);
            // The PIN length is given as 4 by hand, so a kPin of another length needs a change
            // here too.
            module.login(s, CKU_USER, reinterpret_cast<const uint8_t*>(kPin), 4);
            return s;
        }
        // ADD_FAILURE does not leave the test, so the caller goes on with 0, which Cryptoki
        // reserves as the invalid handle.
        ADD_FAILURE() << "no initialised token";
        return 0;
    }

    // The public key comes from the certificate file and not from the token, so a pass also shows
    // that the token signed with the key belonging to that certificate.
    bool OpensslVerifies(const HxUtil::IConstMem& signature, const std::string& data) {
        pkitest::WriteFile(dir.File("data"), pkitest::Blob(data));
        pkitest::WriteFile(dir.File("sig"), signature);
        Shell("openssl x509 -in " + Quote(id.certPem) + " -pubkey -noout > " +
              Quote(dir.File("pub.pem")));
        return std::system(("openssl dgst -sha256 -verify " + Quote(dir.File("pub.pem")) +
                            " -signature " + Quote(dir.File("sig")) + " " +
                            Quote(dir.File("data")) + " >/dev/null 2>&1")
                               .c_str()) == 0;
    }

    MadeID id;
};

// Gives 0 both when there is no cause and when the cause is of another type, since dynamic_cast of
// a null pointer is null.
uint32_t CauseCode(const HxUtil::SimpleException& e) {
    auto* cause = dynamic_cast<const HxUtil::SimpleException*>(e.Cause());
    return cause ? cause->Code() : 0;
}

TEST_F(P11Module, APathLoadsOnceAndAnswersTheSameModule) {
    const std::string path = ShimCopy("once");
    PKCS11::ModuleIterator a = PKCS11::openModule(HxUtil::CText(path.c_str()));
    PKCS11::ModuleIterator b = PKCS11::openModule(HxUtil::CText(path.c_str()));
    EXPECT_EQ(PKCS11::moduleAt(a), PKCS11::moduleAt(b));
    EXPECT_TRUE(a == b);
    // Counted over both opens: the second is answered from the list and neither loads nor
    // initialises the library again.
    EXPECT_EQ(ShimCalls("C_GetFunctionList"), 1u);
    EXPECT_EQ(ShimCalls("C_Initialize"), 1u);
    EXPECT_EQ(Text(a->path()), path);
    // Another path is another module, put first in the list.
    PKCS11::ModuleIterator c = PKCS11::openModule(HxUtil::CText(kSoftHsm));
    // The iterator a is used after c went in at the front, so one that a caller holds must stay
    // valid while the list grows.
    EXPECT_NE(PKCS11::moduleAt(c), PKCS11::moduleAt(a));
    EXPECT_EQ(PKCS11::moduleAt(PKCS11::modulesBegin()), PKCS11::moduleAt(c));
    CK_INFO info{};
    c->getInfo(info);
    EXPECT_EQ(info.cryptokiVersion.major, 2);
}

// Loading: what each library gives, as code and cause.
TEST_F(P11Module, LibrariesThatCannotBeModulesAndFailingInitialisations) {
    // code is the number in the thrown exception, cause the number in the exception beneath it. A
    // code of 0 means openModule returns normally, as for 0x191, CKR_CRYPTOKI_ALREADY_INITIALIZED,
    // which counts as success.
    struct Case {
        const char* what;
        std::string path;
        const char* config;
        uint32_t code, cause;
    } cases[] = {
        {"no such file", dir.File("missing.so"), "", PKCS11::kErrLoad, 0},
        {"no C_GetFunctionList", HXPKI_P11NOENTRY, "", PKCS11::kErrLoad, PKCS11::kErrNoEntryPoint},
        {"C_GetFunctionList fails", ShimCopy("nolist"), "rv C_GetFunctionList 0x6\n",
         PKCS11::kErrLoad, CKR_FUNCTION_FAILED},
        {"initialisation fails", ShimCopy("initfails"), "rv C_Initialize 0x5\n", PKCS11::kErrLoad,
         CKR_GENERAL_ERROR},
        {"already initialised by another user", ShimCopy("already"), "rv C_Initialize 0x191\n", 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShimConfig(c.config);
        uint32_t code = 0, cause = 0;
        try {
            PKCS11::openModule(HxUtil::CText(c.path.c_str()));
        } catch (const HxUtil::SimpleException& e) {
            code = e.Code();
            cause = CauseCode(e);
            if (c.cause == CKR_GENERAL_ERROR || c.cause == CKR_FUNCTION_FAILED) {
                EXPECT_NE(dynamic_cast<const PKCS11::Exception*>(e.Cause()), nullptr);
            }
        }
        // Compared outside the try, so a load that succeeds against expectation shows as 0 instead
        // of the error code.
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(cause, c.cause);
    }
    ShimConfig("");
    // The failures left nothing in the list; the one that loaded is there.
    size_t loaded = 0;
    // Counts the whole list, so the result holds only if no module is left over from an earlier
    // test.
    for (auto it = PKCS11::modulesBegin(); !(it == PKCS11::modulesEnd()); ++it)
        ++loaded;
    EXPECT_EQ(loaded, 1u);
}

TEST_F(P11Module, AMissingEntryAndAttributesTheTokenDoesNotGive) {
    // The setting covers only the load and is cleared before the signing below, which must still
    // fail: whether an entry exists is settled when the library is loaded.
    ShimConfig("hide C_Sign\n");
    PKCS11::Module& module = *PKCS11::openModule(HxUtil::CText(ShimCopy("hidden").c_str()));
    ShimConfig("");
    const CK_SESSION_HANDLE session = OpenLoggedIn(module);
    const std::vector<PKCS11::CredInfo> found = PKCS11::findCredentials(module, session);
    ASSERT_EQ(found.size(), 1u);
    const PKCS11::CredInfo& cred = found[0];
    const Bytes der = pkitest::ReadFile(id.certDer);
    EXPECT_EQ(pkitest::Str(cred.getCertificate().getEncoded()),
              std::string(der.begin(), der.end()));
    EXPECT_EQ(cred.publicKey, 0u) << "written without a public key";

    CK_MECHANISM mech{CKM_RSA_PKCS, nullptr, 0};
    uint32_t code = 0;
    try {
        module.sign(session, mech, cred.privateKey, pkitest::Blob("x"));
    } catch (const PKCS11::Exception& e) {
        code = e.Code();
    }
    EXPECT_EQ(code, CKR_FUNCTION_NOT_SUPPORTED);

    // Absent (a certificate has no modulus) and unavailable (a sensitive exponent): empty.
    EXPECT_EQ(module.getAttributeValue(session, cred.certificate, CKA_MODULUS).Size(), 0u);
    // Both cases give size 0, so a caller cannot tell an attribute the object lacks from one the
    // token withholds.
    EXPECT_EQ(module.getAttributeValue(session, cred.privateKey, CKA_PRIVATE_EXPONENT).Size(), 0u);
    EXPECT_EQ(pkitest::Str(module.getAttributeValue(session, cred.privateKey, CKA_ID)), "\x01");
}

// Signing and decrypting on the token, directly and with a library that ends the operation on
// the length query (initialised again once).
TEST_F(P11Module, SignsAndDecryptsOnTheTokenForOpenssl) {
    PKCS11::Module& module = *PKCS11::openModule(HxUtil::CText(ShimCopy("ops").c_str()));
    const CK_SESSION_HANDLE session = OpenLoggedIn(module);
    const std::vector<PKCS11::CredInfo> found = PKCS11::findCredentials(module, session);
    ASSERT_EQ(found.size(), 1u);
    PKCS11::PrivateKey key(&module, session, found[0].privateKey);
    EXPECT_TRUE(key.getAlgorithmID().is(HxCrypt::OIDRow::kRsaEncryption));
    const std::string data = "Signed on a SoftHSM2 token.\n";
    const HxCrypt::CAlgorithmID sha256{HxCrypt::SHA256Params()};
    for (const char* config : {"", "endop C_Sign\nendop C_Decrypt\n"}) {
        SCOPED_TRACE(config);
        ShimConfig(config);
        // Cleared in each round, so the counts below belong to that round alone. Signing and
        // decryption are counted under different names and need no second clearing.
        ClearShimLog();
        HxUtil::CDataSource source(pkitest::Blob(data));
        EXPECT_TRUE(OpensslVerifies(key.sign(source, sha256), data));
        // A library that ends the operation on the length query uses up the first C_SignInit, so a
        // second one must precede the real C_Sign. Exactly 2 also shows that the retry happens
        // once.
        EXPECT_EQ(ShimCalls("C_SignInit"), *config ? 2u : 1u);

        pkitest::WriteFile(dir.File("plain"), pkitest::Blob("a short secret"));
        Shell("openssl x509 -in " + Quote(id.certPem) + " -pubkey -noout > " +
              Quote(dir.File("pub.pem")));
        // The padding named here must be the one that decrypt removes on the token, or the
        // plaintext does not come back.
        Shell("openssl pkeyutl -encrypt -pubin -inkey " + Quote(dir.File("pub.pem")) +
              " -pkeyopt rsa_padding_mode:pkcs1 -in " + Quote(dir.File("plain")) + " -out " +
              Quote(dir.File("cipher")));
        const Bytes cipher = pkitest::ReadFile(dir.File("cipher"));
        // A length query may answer more than the plaintext needs, so comparing the whole text
        // also checks that the result is cut to its real 14 bytes.
        EXPECT_EQ(pkitest::Str(key.decrypt(
                      HxUtil::CMemBlob(cipher.data(), static_cast<uint32_t>(cipher.size())))),
                  "a short secret");
        EXPECT_EQ(ShimCalls("C_DecryptInit"), *config ? 2u : 1u);
    }
}

} // namespace
