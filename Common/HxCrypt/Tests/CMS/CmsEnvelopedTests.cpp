// CMS EnvelopedData and EncryptedData: envelopes made here opened by openssl cms and the
// reverse, byte-exact re-encoding, recipients added and removed, key-transport checks, and the
// refusals of values that are not plain, not valid or of another version.
#include "CryptoTestSupport.h"

#include <HxCrypt/CMS/CMSEncryptedData.h>
#include <HxCrypt/CMS/CMSEnvelopedData.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Keys/PrivateKey.h>

#include <algorithm>
#include <string>

using namespace cryptotest;
using HxCrypt::CAlgorithmID;
using HxCrypt::CCert;
using HxCrypt::CMSContentInfo;
using HxCrypt::CMSData;
using HxCrypt::CMSEncryptedData;
using HxCrypt::CMSEnvelopedData;
using HxCrypt::COID;
using HxCrypt::CSymmetricKey;
using HxUtil::CMemBlob;
namespace Row = HxCrypt::OIDRow;

namespace {

// The code of an operation the user cancelled. The tests expect it to reach the caller as it is,
// not wrapped in another failure.
constexpr uint32_t kCancel = 0x10000014u;

std::filesystem::path Enveloped(const std::string& name) {
    return Fixture("../cmsenveloped/" + name);
}

CMemBlob Load(const std::string& name) {
    return Blob(ReadFile(Enveloped(name)));
}

// openssl with the providers that still offer DES and RC2.
std::string Openssl(const std::string& arguments) {
    return "openssl cms -provider legacy -provider default " + arguments;
}

// What a test needs to use one cipher: the name for the trace, the row of its OID, and the key and
// IV sizes in octets.
struct Cipher {
    const char* name;
    uint32_t row;
    uint32_t keyBytes;
    uint32_t ivBytes;
    uint32_t rc2Bits; // 0 for the ciphers whose parameters are an IV alone
};

// Tests pick entries by position: 0 is the default of MakeEnvelope, 2 must have a 32-octet key,
// and 0 and 3 are paired with openssl options. New ciphers belong at the end. The three RC2
// entries share one OID and differ in key length alone.
const Cipher kCiphers[] = {
    {"aes-128-cbc", Row::kAes128CBC, 16, 16, 0}, {"aes-192-cbc", Row::kAes192CBC, 24, 16, 0},
    {"aes-256-cbc", Row::kAes256CBC, 32, 16, 0}, {"des-ede3-cbc", Row::kDesEde3Cbc, 24, 8, 0},
    {"rc2-40", Row::kRc2CBC, 5, 8, 40},          {"rc2-64", Row::kRc2CBC, 8, 8, 64},
    {"rc2-128", Row::kRc2CBC, 16, 8, 128},       {"des-cbc", Row::kDesCBC, 8, 8, 0},
};

// The IV is a fixed pattern, so two calls for the same cipher give equal identifiers; the tests
// rely on this when they compare the algorithm read back with a new one.
CAlgorithmID AlgorithmFor(const Cipher& c) {
    const Bytes iv = Pattern(c.ivBytes, 7);
    // RC2 parameters carry the effective key bits beside the IV, since the OID does not tell 40
    // from 128 bits. The other ciphers take the IV as a bare OCTET STRING.
    if (c.rc2Bits) return CAlgorithmID(HxCrypt::RC2Params(Blob(iv), c.rc2Bits));
    return CAlgorithmID(BER::encodeToBlob(BER::newFlatSequence(
        {BER::newOIDEncoder(COID(c.row)), BER::newOctetStringEncoder(Blob(iv))})));
}

CSymmetricKey KeyFor(const Cipher& c) {
    // The length has to be passed because the RC2 row stands for keys of 5, 8 and 16 octets.
    return HxCrypt::makeSymmetricKey(COID(c.row), c.keyBytes);
}

CMSContentInfo DataContent(const CMemBlob& bytes) {
    return CMSContentInfo(CMSData(bytes, false));
}

// The plain content octets of an opened or decrypted value.
Bytes PlainOctets(const CMSEncryptedData& encrypted) {
    // Throws kNotDecrypted when the value has not been opened, so a caller need not check that
    // first.
    CMSContentInfo content = encrypted.getContent();
    return ToBytes(content.getData()->getData());
}

Bytes Wrap(uint32_t row, const HxCrypt::ICodec& value) {
    // The outer ContentInfo names the type of the value. openssl expects it around the envelope,
    // while EncodeToBlob on the value alone leaves it out.
    return ToBytes(HxCrypt::EncodeToBlob(CMSContentInfo(row, value)));
}

// What `openssl cms -decrypt` makes of the envelope for recipient n (1 or 2); empty when it
// fails.
Bytes OpensslOpens(const TempDir& dir, const CMSEnvelopedData& envelope, int n) {
    WriteFile(dir.File("env.der"), Wrap(Row::kEnvelopedData, envelope));
    // The directory is shared by several calls, so the output of an earlier one is removed before
    // it could be taken for the result of this one.
    std::filesystem::remove(dir.File("out"));
    const std::string recipient = "recip" + std::to_string(n);
    const int status = ShellStatus(
        Openssl("-decrypt -binary -inform DER -in " + Quote(dir.File("env.der").string()) +
                " -recip " + Quote(Enveloped(recipient + ".pem").string()) + " -inkey " +
                Quote(Enveloped(recipient + ".key.pem").string()) + " -out " +
                Quote(dir.File("out").string())) +
        " 2>/dev/null");
    // The test content is not empty, so the empty result of a failed run cannot compare equal to
    // it.
    return status == 0 ? ReadFile(dir.File("out")) : Bytes();
}

// A private key seen under another algorithm identifier, or failing with a code.
class RelabelledKey : public HxCrypt::IPrivateKey {
public:
    // The inner key is held by reference and must outlive this object. With fail at 0 the calls
    // pass through, and only the algorithm seen from outside differs.
    RelabelledKey(HxCrypt::IPrivateKey& inner, const CAlgorithmID& algorithm, uint32_t fail = 0)
        : inner_(inner), algorithm_(algorithm), fail_(fail) {}
    CMemBlob decrypt(const HxUtil::IConstMem& bytes) override {
        // Thrown before the inner key is used, as a key would do whose owner refuses the
        // operation.
        if (fail_) throw HxUtil::SimpleException(fail_, "RelabelledKey", 1);
        return inner_.decrypt(bytes);
    }
    CMemBlob sign(HxUtil::IDataSource& data, const CAlgorithmID& digest) const override {
        return inner_.sign(data, digest);
    }
    CAlgorithmID getAlgorithmID() const override { return algorithm_; }

private:
    HxCrypt::IPrivateKey& inner_;
    CAlgorithmID algorithm_;
    uint32_t fail_;
};

// A data content that counts its encodings.
struct CountedContent : HxCrypt::ICodec {
    // Static, so that encodings are counted together whichever copy of the content does them. A
    // test has to reset it before it counts.
    static inline int encodings = 0;
    BER::CEncoderRef encode() const override {
        ++encodings;
        return BER::newOctetStringEncoder(Blob(std::string("counted")));
    }
    void decode(const HxUtil::IConstMem&) override {}
    CountedContent* clone() const override { return new CountedContent(*this); }
};

// A content whose encoding is cancelled by the user.
struct CancelledContent : HxCrypt::ICodec {
    BER::CEncoderRef encode() const override {
        // The exception starts deep inside the encoding of an envelope, so it has to pass through
        // each layer above on its way to the caller.
        throw HxUtil::SimpleException(kCancel, "CancelledContent", 1);
    }
    void decode(const HxUtil::IConstMem&) override {}
    CancelledContent* clone() const override { return new CancelledContent(*this); }
};

// Two recipients with their keys, and a content; made once the host is up.
struct Material {
    CCert cert1{Load("recip1.pem")};
    CCert cert2{Load("recip2.pem")};
    HxCrypt::CPrivateKey key1{Load("recip1.p8.der")};
    HxCrypt::CPrivateKey key2{Load("recip2.p8.der")};
    // 32 + 300 + 6 = 338 octets, not a multiple of 8 or 16, so the last block is padded for each
    // cipher. The last piece starts with a zero octet and needs its explicit length, or the string
    // would end before it.
    CMemBlob data = Blob(std::string("Sealed for the recipients only.\n") +
                         std::string(300, '\x01') + std::string("\x00\xff end", 6));
};

class CmsEnvelopedTest : public CryptoTest {
protected:
    void SetUp() override {
        CryptoTest::SetUp();
        // The base class goes first: the certificates and keys are loaded by the member
        // initialisers of Material, which need the host.
        m = std::make_unique<Material>();
    }
    void TearDown() override { m.reset(); }

    // The envelope has cert1 as its one recipient, so a test can add cert2 or use it as a
    // stranger.
    CMSEnvelopedData MakeEnvelope(const Cipher& c = kCiphers[0]) {
        return CMSEnvelopedData(DataContent(m->data), m->cert1, AlgorithmFor(c), KeyFor(c));
    }

    std::unique_ptr<Material> m;
};

TEST_F(CmsEnvelopedTest, EnvelopesMadeHereOpenWithOpenssl) {
    TempDir dir;
    for (const Cipher& c : kCiphers) {
        SCOPED_TRACE(c.name);
        CMSEnvelopedData envelope = MakeEnvelope(c);
        // The envelope is encoded here for the first time; the encoding below must describe the
        // same content key.
        EXPECT_EQ(OpensslOpens(dir, envelope, 1), ToBytes(m->data));

        // Read back here: the algorithm is kept and the content opens with the same key.
        CMSEnvelopedData back(HxCrypt::EncodeToBlob(envelope));
        // Decoding does not decrypt: the content stays closed until open has recovered the content
        // key with a private key.
        EXPECT_FALSE(back.getEncryptedContent().isDecrypted());
        EXPECT_TRUE(back.getEncryptedContent().getContentEncryptionAlgorithm() == AlgorithmFor(c));
        ASSERT_TRUE(back.open(m->cert1, m->key1));
        EXPECT_EQ(PlainOctets(back.getEncryptedContent()), ToBytes(m->data));
        // The content key travels encrypted for the recipient, so equal keys show that the key
        // transport worked both ways.
        EXPECT_TRUE(EqualMem(back.getEncryptedContent().getKey().getData(),
                             envelope.getEncryptedContent().getKey().getData()));
    }
}

TEST_F(CmsEnvelopedTest, OpensslEnvelopesOpenHereAndEncodeBackExactly) {
    TempDir dir;
    WriteFile(dir.File("data"), ToBytes(m->data));
    for (const char* cipher : {"-aes256", "-des3", "-rc2-40-cbc", "-rc2-cbc"}) {
        SCOPED_TRACE(cipher);
        ASSERT_EQ(ShellStatus(Openssl(std::string("-encrypt -binary -outform DER ") + cipher +
                                      " -in " + Quote(dir.File("data").string()) + " -out " +
                                      Quote(dir.File("env.der").string()) + " " +
                                      Quote(Enveloped("recip1.pem").string()) + " " +
                                      Quote(Enveloped("recip2.pem").string())) +
                              " 2>/dev/null"),
                  0);
        const Bytes received = ReadFile(dir.File("env.der"));
        CMSEnvelopedData envelope = CMSEnvelopedData::fromContentInfo(Blob(received));
        // Both certificates on the command line became recipients, which the next steps need.
        ASSERT_EQ(HxUtil::Distance(envelope.getRecipientIDsBegin(), envelope.getRecipientIDsEnd()),
                  2u);
        ASSERT_FALSE(envelope.findRecipient(m->cert2) == envelope.getRecipientIDsEnd());
        // Opening with the second certificate shows that the matching recipient is looked up, not
        // simply the first one taken.
        ASSERT_TRUE(envelope.open(m->cert2, m->key2));
        EXPECT_EQ(PlainOctets(envelope.getEncryptedContent()), ToBytes(m->data));
        // Opening must not disturb the received encoding, which is written back octet for octet,
        // including whatever openssl chose in it.
        EXPECT_EQ(Wrap(Row::kEnvelopedData, envelope), received);
        // The other recipient's key gives the same content key.
        CMSEnvelopedData other = CMSEnvelopedData::fromContentInfo(Blob(received));
        ASSERT_TRUE(other.open(m->cert1, m->key1));
        EXPECT_TRUE(EqualMem(other.getEncryptedContent().getKey().getData(),
                             envelope.getEncryptedContent().getKey().getData()));
    }
}

TEST_F(CmsEnvelopedTest, EncodingIsKeptUntilRecipientsChange) {
    const Cipher& aes = kCiphers[0];
    CMSEnvelopedData envelope(CMSContentInfo(Row::kData, CountedContent()), m->cert1,
                              AlgorithmFor(aes), KeyFor(aes));
    // Reset after the envelope is made, so that the count covers the encoding calls below and
    // nothing from the construction.
    CountedContent::encodings = 0;
    const Bytes first = ToBytes(HxCrypt::EncodeToBlob(envelope));
    // One encoding of the envelope may encode its content more than once. The checks therefore use
    // multiples of this number instead of assuming 1.
    const int once = CountedContent::encodings;
    EXPECT_GT(once, 0);
    // Encoded again, copied and encoded: the kept bytes, the content is not encrypted again.
    EXPECT_EQ(ToBytes(HxCrypt::EncodeToBlob(envelope)), first);
    // The copy takes the kept bytes along, so encoding it does not touch the content either.
    EXPECT_EQ(ToBytes(HxCrypt::EncodeToBlob(CMSEnvelopedData(envelope))), first);
    EXPECT_EQ(CountedContent::encodings, once);

    // A new recipient drops the kept bytes; so does its removal.
    envelope.addRecipient(m->cert2);
    const Bytes two = ToBytes(HxCrypt::EncodeToBlob(envelope));
    EXPECT_NE(two, first);
    EXPECT_EQ(CountedContent::encodings, 2 * once);
    envelope.removeRecipient(m->cert2);
    // The result equals the first encoding, so the key, the IV and the entry of cert1 all survived
    // the change. The count shows that it was nevertheless computed anew.
    EXPECT_EQ(ToBytes(HxCrypt::EncodeToBlob(envelope)), first);
    EXPECT_EQ(CountedContent::encodings, 3 * once);

    // Removal by position: the end and a foreign position change nothing.
    CMSEnvelopedData read(Blob(two));
    CMSEnvelopedData foreign = MakeEnvelope();
    read.removeRecipient(read.getRecipientIDsEnd());
    // A position in another envelope must not remove anything here, although both envelopes have
    // cert1 as their first recipient.
    read.removeRecipient(foreign.getRecipientIDsBegin());
    EXPECT_EQ(ToBytes(HxCrypt::EncodeToBlob(read)), two);
    read.removeRecipient(read.findRecipient(m->cert1));
    ASSERT_EQ(HxUtil::Distance(read.getRecipientIDsBegin(), read.getRecipientIDsEnd()), 1u);
    EXPECT_TRUE(HxCrypt::sameCertID(*read.getRecipientIDsBegin(), m->cert2));
    // Removing a certificate that is not a recipient is no error, so a caller need not look it up
    // first.
    read.removeRecipient(m->cert1); // no longer there
    EXPECT_TRUE(read.findRecipient(m->cert1) == read.getRecipientIDsEnd());
}

TEST_F(CmsEnvelopedTest, RecipientsJoinADecodedEnvelopeOnlyAfterOpen) {
    const CMemBlob der = HxCrypt::EncodeToBlob(MakeEnvelope());
    CMSEnvelopedData envelope(der);
    // A new recipient needs the content key encrypted for it, and a decoded envelope does not have
    // that key before open. The refused call leaves the encoding as it was.
    EXPECT_EQ(Catch([&] { envelope.addRecipient(m->cert2); }).code, HxCrypt::kEnvelopeNotOpen);
    EXPECT_EQ(ToBytes(HxCrypt::EncodeToBlob(envelope)), ToBytes(der));

    // An identifier that is not a recipient: false, and the content stays encrypted.
    EXPECT_FALSE(envelope.open(m->cert2, m->key2));
    EXPECT_FALSE(envelope.getEncryptedContent().isDecrypted());
    EXPECT_EQ(Catch([&] { envelope.getEncryptedContent().getContent(); }).code,
              HxCrypt::kNotDecrypted);

    ASSERT_TRUE(envelope.open(m->cert1, m->key1));
    // The position returned is that of cert1, the first recipient, and not that of the one just
    // added.
    const auto first = envelope.addRecipient(m->cert2);
    EXPECT_TRUE(HxCrypt::sameCertID(*first, m->cert1));
    const CMemBlob withTwo = HxCrypt::EncodeToBlob(envelope);

    CMSEnvelopedData reread(withTwo);
    // Opened by the added recipient after a round trip, so its entry really carries the content
    // key.
    ASSERT_TRUE(reread.open(m->cert2, m->key2));
    EXPECT_TRUE(EqualMem(reread.getEncryptedContent().getKey().getData(),
                         envelope.getEncryptedContent().getKey().getData()));
    EXPECT_EQ(PlainOctets(reread.getEncryptedContent()), ToBytes(m->data));

    TempDir dir;
    // The envelope written here was decoded and then opened, so openssl gets the encoding with
    // both recipients and opens it as the second.
    EXPECT_EQ(OpensslOpens(dir, reread, 2), ToBytes(m->data));
}

TEST_F(CmsEnvelopedTest, KeyTransportFollowsTheKeyAlgorithmAndPassesCancel) {
    const CMemBlob der = HxCrypt::EncodeToBlob(MakeEnvelope());
    const CAlgorithmID sha1WithRSA{COID(Row::kSha1WithRSAEncryption)};
    const CAlgorithmID dsa{COID(Row::kIdDsa)};
    {
        CMSEnvelopedData envelope(der);
        // The key calls itself a signature algorithm based on RSA. That is enough for key
        // transport, so the label need not be plain RSA encryption.
        RelabelledKey signingLabel(m->key1, sha1WithRSA);
        EXPECT_TRUE(envelope.open(m->cert1, signingLabel));
        EXPECT_EQ(PlainOctets(envelope.getEncryptedContent()), ToBytes(m->data));
    }
    // code 0: any failure.
    struct Case {
        const char* what;
        HxCrypt::IPrivateKey& inner;
        CAlgorithmID algorithm;
        uint32_t fail;
        uint32_t code;
    };
    // A DSA label is refused as a mismatch although the key behind it is RSA. The cancel code
    // comes out unchanged. With the key of another recipient the place of the failure is left
    // open, so any code but 0 will do.
    const Case cases[] = {{"DSA key", m->key1, dsa, 0, HxCrypt::kRecipientKeyMismatch},
                          {"cancelled decryption", m->key1, sha1WithRSA, kCancel, kCancel},
                          {"another recipient's key", m->key2, sha1WithRSA, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Decoded anew for each case, so that no case sees the state another one left behind.
        CMSEnvelopedData envelope(der);
        RelabelledKey key(c.inner, c.algorithm, c.fail);
        const Failure f = Catch([&] { envelope.open(m->cert1, key); });
        if (c.code) {
            EXPECT_EQ(f.code, c.code) << std::hex << f.code;
        } else {
            EXPECT_NE(f.code, 0u);
        }
        // A failed open must leave the content closed, whatever the reason.
        EXPECT_FALSE(envelope.getEncryptedContent().isDecrypted());
    }

    // A cancel while the content is encoded comes out unwrapped.
    const Cipher& aes = kCiphers[0];
    const CMSContentInfo cancelled(Row::kData, CancelledContent());
    // Making the envelope does not encode the content, or the exception would escape here, outside
    // Catch.
    CMSEnvelopedData envelope(cancelled, m->cert1, AlgorithmFor(aes), KeyFor(aes));
    EXPECT_EQ(Catch([&] { HxCrypt::EncodeToBlob(envelope); }).code, kCancel);
    // With the ContentInfo around it there is one more layer that must not wrap the cancel.
    EXPECT_EQ(Catch([&] { Wrap(Row::kEnvelopedData, envelope); }).code, kCancel);
    CMSEncryptedData encrypted(cancelled, AlgorithmFor(aes), KeyFor(aes));
    EXPECT_EQ(Catch([&] { HxCrypt::EncodeToBlob(encrypted); }).code, kCancel);
}

// Replaces the INTEGER 0 of the n-th version (counted from 0) by 2.
Bytes WithVersion2(Bytes der, int n) {
    // The octets of INTEGER 0. They are searched as plain bytes, which works because the versions
    // stand near the front, ahead of the encrypted data.
    const Bytes zero = {0x02, 0x01, 0x00};
    auto at = der.begin();
    for (int i = 0; i <= n; ++i) {
        // Later rounds start three octets on, past the previous match, or the same INTEGER would
        // be found again. For n = 1 in an envelope this leads from the version of EnvelopedData to
        // that of its first RecipientInfo.
        at = std::search(i ? at + 3 : at, der.end(), zero.begin(), zero.end());
        if (at == der.end()) return der;
    }
    // One octet replaces another, so the lengths of the enclosing elements stay right and the
    // version is the sole difference.
    at[2] = 2;
    return der;
}

TEST_F(CmsEnvelopedTest, RefusedValues) {
    const Cipher& aes = kCiphers[0];
    const Bytes envelope = ToBytes(HxCrypt::EncodeToBlob(MakeEnvelope()));
    const Bytes encrypted = ToBytes(HxCrypt::EncodeToBlob(
        CMSEncryptedData(DataContent(m->data), AlgorithmFor(aes), KeyFor(aes))));
    const Bytes dataInfo = ToBytes(HxCrypt::EncodeToBlob(DataContent(m->data)));
    // The calls are stored and run later, inside Catch; they refer to the encodings above, which
    // outlive the table.
    struct Case {
        const char* what;
        std::function<void()> run;
        uint32_t code;
    };
    const Case cases[] = {
        {"EnvelopedData version 2",
         [&] { (void)CMSEnvelopedData(Blob(WithVersion2(envelope, 0))); }, ASN1::kVersionError},
        {"RecipientInfo version 2",
         [&] { (void)CMSEnvelopedData(Blob(WithVersion2(envelope, 1))); }, ASN1::kVersionError},
        {"EncryptedData version 2",
         [&] { (void)CMSEncryptedData(Blob(WithVersion2(encrypted, 0))); }, ASN1::kVersionError},
        {"envelope of a data content info",
         [&] { CMSEnvelopedData::fromContentInfo(Blob(dataInfo)); }, HxCrypt::kTypeMismatch},
        {"content before decryption",
         [&] {
             // The const object selects the const getContent. The case with the non-const value
             // below covers the writable one, and both must refuse.
             const CMSEncryptedData value(Blob(encrypted));
             value.getContent();
         },
         HxCrypt::kNotDecrypted},
        {"key before decryption", [&] { CMSEncryptedData(Blob(encrypted)).getKey(); },
         HxCrypt::kNotDecrypted},
        {"writable content before decryption",
         [&] {
             CMSEncryptedData value(Blob(encrypted));
             value.getContent();
         },
         HxCrypt::kNotDecrypted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Failure f = Catch(c.run);
        // The error may reach the caller as it is or as the innermost cause of another one, so
        // either place counts.
        EXPECT_TRUE(f.code == c.code || f.innermost == c.code)
            << std::hex << f.code << " " << f.innermost;
    }

    // A value whose decoding failed is not valid any more.
    CMSEnvelopedData spoilt(Blob(envelope));
    // The object was valid before this call. A failed decode does not bring the old value back, so
    // encoding and opening are refused afterwards.
    EXPECT_NE(Catch([&] { spoilt.decode(Blob(WithVersion2(envelope, 0))); }).code, 0u);
    EXPECT_EQ(Catch([&] { HxCrypt::EncodeToBlob(spoilt); }).code, HxCrypt::kCMSInvalidValue);
    EXPECT_EQ(Catch([&] { spoilt.open(m->cert1, m->key1); }).code, HxCrypt::kCMSInvalidValue);
    CMSEncryptedData spoiltData(Blob(encrypted));
    EXPECT_NE(Catch([&] { spoiltData.decode(Blob(WithVersion2(encrypted, 0))); }).code, 0u);
    // Even this simple question throws on an invalid value, since false would suggest one that
    // could still be decrypted.
    EXPECT_EQ(Catch([&] { spoiltData.isDecrypted(); }).code, HxCrypt::kCMSInvalidValue);
}

// --- EncryptedData ---

class CmsEncryptedTest : public CmsEnvelopedTest {};

TEST_F(CmsEncryptedTest, WorksBothWaysWithOpensslSecretKeys) {
    TempDir dir;
    WriteFile(dir.File("data"), ToBytes(m->data));
    // The order must match that of the openssl options below: AES-128 first, then triple DES.
    const Cipher ciphers[] = {kCiphers[0], kCiphers[3]};
    const char* names[] = {"-aes128", "-des3"};
    for (size_t i = 0; i < 2; ++i) {
        const Cipher& c = ciphers[i];
        SCOPED_TRACE(c.name);
        // One key serves both directions. There are no recipients in EncryptedData, so openssl
        // gets it as hex on the command line.
        const CSymmetricKey key = KeyFor(c);
        const std::string hex = Hex(key.getData());

        // Made here, opened by openssl.
        const CMSEncryptedData made(DataContent(m->data), AlgorithmFor(c), key);
        const Bytes der = ToBytes(HxCrypt::EncodeToBlob(made));
        // The second encoding equals the first even on a const object.
        EXPECT_EQ(ToBytes(HxCrypt::EncodeToBlob(made)), der);
        WriteFile(dir.File("mine.der"), Wrap(Row::kEncryptedData, made));
        const std::string opened =
            Shell(Openssl("-EncryptedData_decrypt -binary -inform DER -in " +
                          Quote(dir.File("mine.der").string()) + " -secretkey " + hex));
        EXPECT_TRUE(EqualMem(Blob(opened), m->data));

        // Made by openssl, opened here and written back as received.
        Shell(Openssl(std::string("-EncryptedData_encrypt -binary -outform DER ") + names[i] +
                      " -secretkey " + hex + " -in " + Quote(dir.File("data").string()) + " -out " +
                      Quote(dir.File("theirs.der").string())));
        CMSContentInfo info(Blob(ReadFile(dir.File("theirs.der"))));
        CMSEncryptedData* theirs = info.getContentAs<CMSEncryptedData>(Row::kEncryptedData);
        ASSERT_NE(theirs, nullptr);
        EXPECT_FALSE(theirs->isDecrypted());
        // Taken before decrypt, so the last check of the loop compares the encoding after
        // decryption with the one that was received.
        const Bytes received = ToBytes(info.getContent());
        theirs->decrypt(key);
        EXPECT_EQ(PlainOctets(*theirs), ToBytes(m->data));
        EXPECT_EQ(ToBytes(HxCrypt::EncodeToBlob(*theirs)), received);
    }
}

TEST_F(CmsEncryptedTest, DecryptionRebuildsTheContentOrFailsWithoutChange) {
    // The AES-256 entry, to go with the 32-octet keys below.
    const Cipher& aes = kCiphers[2];
    const CAlgorithmID algorithm = AlgorithmFor(aes);
    // Fixed keys, so that the wrong one certainly fails the padding check.
    const CSymmetricKey key(Blob(Pattern(32, 5)));
    const CSymmetricKey wrong(Blob(Pattern(32, 6)));

    // A content of another type travels as the inner encoding of its SEQUENCE.
    const Bytes sequence = FromHex("3008 020105 0403616263");
    const CMSContentInfo signedType(Row::kSignedData, HxCrypt::CDumbCodec(Blob(sequence)));
    CMSEncryptedData read(HxCrypt::EncodeToBlob(CMSEncryptedData(signedType, algorithm, key)));
    const Failure f = Catch([&] { read.decrypt(wrong); });
    EXPECT_EQ(f.code, 0x21000014u) << std::hex << f.code;
    // The failed attempt leaves the value closed but usable: the same object is decrypted with the
    // right key next.
    EXPECT_FALSE(read.isDecrypted());
    read.decrypt(key);
    ASSERT_TRUE(read.isDecrypted());
    read.decrypt(wrong); // already plain: nothing happens
    EXPECT_TRUE(read.getContent().getContentType().is(Row::kSignedData));
    // The header 30 08 was not part of the encrypted octets, so decryption has to put it back to
    // give the full SEQUENCE again.
    EXPECT_EQ(ToBytes(read.getContent().getContent()), sequence);
    // The key is still the right one, so the ignored call with the wrong key did not replace it.
    EXPECT_TRUE(EqualMem(read.getKey().getData(), key.getData()));

    // Empty encrypted bytes: no [0] is written.
    const Bytes empty = ToBytes(BER::encodeToBlob(BER::newFlatSequence(
        {BER::newIntegerEncoder(0),
         BER::newFlatSequence({BER::newOIDEncoder(COID(Row::kData)), algorithm.encode()})})));
    const CMSEncryptedData nothing(Blob(empty));
    // The absent field must stay absent: writing an empty [0] instead would change the octets that
    // were received.
    EXPECT_EQ(ToBytes(HxCrypt::EncodeToBlob(nothing)), empty);
    EXPECT_TRUE(nothing.getContentEncryptionAlgorithm() == algorithm);
}

} // namespace
