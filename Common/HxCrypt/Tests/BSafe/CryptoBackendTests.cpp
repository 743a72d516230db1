// The back-end binding: its exception, the status check, the wrapping of failures and the
// strict-algorithm switch.
#include "CryptoTestSupport.h"

#include "BSafe/KitAlgorithms.h"
#include "BSafe/LibContext.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Algorithms/CryptBackend.h>
#include <HxCrypt/Algorithms/SymmetricCipher.h>

#include <memory>

using namespace cryptotest;

namespace {

class Backend : public CryptoTest {};

// Accept ends in Visit for a BSafeException and in Unhandled for an exception this visitor has no
// Visit for, so the two fields tell which way a call went.
struct Seen : HxUtil::BaseVisitor, HxUtil::Visitor<const HxCrypt::BSafeException> {
    uint32_t status = 0;
    bool unhandled = false;
    void Visit(const HxCrypt::BSafeException& e) override { status = e.GetStatus(); }
    void Unhandled() override { unhandled = true; }
};

TEST_F(Backend, StatusCheckThrowsTheStatusAndPosition) {
    EXPECT_NO_THROW(HxCrypt::checkBSafeStatus(0, "here", 1));
    try {
        HxCrypt::checkBSafeStatus(0x21C, "here", 42);
        FAIL() << "no exception";
    } catch (const HxCrypt::BSafeException& e) {
        EXPECT_EQ(e.GetStatus(), 0x21Cu);
        EXPECT_STREQ(e.File(), "here");
        EXPECT_EQ(e.Line(), 42);
        // The clone belongs to the caller, hence the unique_ptr. Visiting it through the base
        // class yields the status only if the copy kept its real type.
        std::unique_ptr<HxUtil::ChainedException> copy(e.Clone());
        Seen seen;
        static_cast<const HxUtil::ChainedException&>(*copy).Accept(seen);
        EXPECT_EQ(seen.status, 0x21Cu);
        // Matches is false here even for the exception's own clone, so equal status and position
        // do not make a match.
        EXPECT_FALSE(e.Matches(copy.get()));
        Seen other;
        // SimpleException is not a BSafeException, so this takes the Unhandled path.
        HxUtil::SimpleException(1, "x", 1).Accept(static_cast<HxUtil::BaseVisitor&>(other));
        EXPECT_TRUE(other.unhandled);
    }
}

TEST_F(Backend, OperationsChainTheBackEndFailure) {
    // A wrong key leaves bad padding: the back end's status under the decryption code.
    HxCrypt::CAlgorithmID aes(Blob(FromHex("301d 0609608648016503040102 0410") + Pattern(16)));
    // Both keys are fixed patterns rather than random ones, so that the wrong key spoils the
    // padding in the same way on each run.
    HxCrypt::CSymmetricKey key(Blob(Pattern(16, 1)));
    HxUtil::CMemBlob sealed =
        HxCrypt::runSymmetricCipher(HxCrypt::CipherDirection::Encrypt, aes, key, Blob(Pattern(20)));
    try {
        HxCrypt::runSymmetricCipher(HxCrypt::CipherDirection::Decrypt, aes,
                                    HxCrypt::CSymmetricKey(Blob(Pattern(16, 2))), sealed);
        FAIL() << "no exception";
    } catch (const HxUtil::SimpleException& e) {
        EXPECT_EQ(e.Code(), 0x21000014u);
        EXPECT_STREQ(e.File(), "BSafe_CryptImpl");
        // The assertion stops the test when there is no cause, so that a lost chain is reported
        // apart from a cause of the wrong type.
        ASSERT_NE(e.Cause(), nullptr);
        EXPECT_NE(dynamic_cast<const HxCrypt::BSafeException*>(e.Cause()), nullptr);
    }
}

TEST_F(Backend, StrictModeIsNeverOn) {
    // The setter gives back its argument for both values; the query is made after the call with
    // false.
    EXPECT_TRUE(HxCrypt::setStrictAlgorithmMode(true));
    EXPECT_FALSE(HxCrypt::setStrictAlgorithmMode(false));
    EXPECT_FALSE(HxCrypt::isStrictAlgorithmMode());
}

TEST_F(Backend, OwnContextCarriesTheLegacyProvider) {
    // In OpenSSL a null library context stands for the process-wide default one, so a non-null
    // pointer means a separate context.
    EXPECT_NE(HxCrypt::BSafe::LibContext(), nullptr);
    EXPECT_TRUE(HxCrypt::BSafe::LegacyProviderLoaded());
}

// The legacy provider joins the context when its first cipher is asked for, after the default
// provider's digests and ciphers were already fetched.
TEST_F(Backend, LegacyCiphersAreFetchedAfterTheDefaultOnes) {
    using namespace HxCrypt::BSafe;
    ASSERT_NE(FetchDigest(KitDigestType::SHA256), nullptr);
    ASSERT_NE(FetchCipher("AES-128-CBC"), nullptr);
    for (const char* name : {"RC4", "DES-CBC", "RC2-CBC"}) {
        EXPECT_TRUE(InLegacyProvider(name)) << name;
        EXPECT_NE(FetchCipher(name), nullptr) << name;
    }
    // Triple DES belongs to the default provider of OpenSSL 3, unlike the single DES in the loop
    // above.
    EXPECT_FALSE(InLegacyProvider("DES-EDE3-CBC"));
    EXPECT_TRUE(LegacyProviderLoaded());
}

} // namespace
