// CMS signature values: kinds 2 and 3 made here and judged by `openssl cms -verify` and
// python3-asn1crypto, values of `openssl cms -sign` and `openssl ts` read and checked here,
// the creator's states, the SHA-1 fallback for key stores, and the room the creator reserves.
#include "SigTestSupport.h"

#include <HxPKI/CMSSig.h>

#include <HxCrypt/CMS/CMSAttributes.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <HxUtil/DataSource.h>

#include <algorithm>
#include <set>

using namespace pkitest;
using namespace sigtest;
using HxPKI::ISigCreator;
using HxPKI::ISigParser;
using HxPKI::SigFactory;

namespace {

constexpr const char* kText = "The signed bytes of a document, one byte range after the other.\n";
constexpr const char* kPrivateType = "1.3.6.1.4.1.99999.1";

using CreatorPtr = std::unique_ptr<ISigCreator>;
using ParserPtr = std::unique_ptr<ISigParser>;

CreatorPtr Make(int32_t kind, const std::string& who, const HxCrypt::CAlgorithmID& digest) {
    return CreatorPtr(SigFactory::Create(kind, Cert(who), NewKey(who), digest));
}

// Whether the parser of kind finds the value valid over data with the certificate's key.
int32_t Check(int32_t kind, const HxUtil::CMemBlob& value, const HxUtil::CMemBlob& data,
              const HxCrypt::CCert& signer) {
    HxUtil::CDataSource source(data);
    ParserPtr parser(SigFactory::CreateParser(kind, value, source));
    HxCrypt::CPublicKey key = signer.getPublicKey();
    return parser->Verify(key);
}

std::string PemKey(const TempDir& dir, const std::string& name) {
    const std::string path = dir.File(name + ".key.pem").string();
    Shell("openssl pkey -inform DER -in " + Quote(SigFile(name + ".p8.der").string()) + " -out " +
          Quote(path));
    return path;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

bool Lists(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

std::vector<std::string> Types(ISigParser::AttrIterator it, const ISigParser::AttrIterator& end) {
    std::vector<std::string> out;
    for (; !(it == end); ++it)
        out.push_back(it->getType().toDotted());
    return out;
}

uint32_t Count(ISigParser::BlobIterator it, const ISigParser::BlobIterator& end) {
    uint32_t n = 0;
    for (; !(it == end); ++it)
        ++n;
    return n;
}

class CmsSigTest : public PkiTest {
protected:
    void SetUp() override {
        PkiTest::SetUp();
        RegisterSignatureFormats();
    }
};

TEST_F(CmsSigTest, KindsTwoAndThreeVerifyWithOpensslAndFailWhenADataByteChanges) {
    const HxUtil::CMemBlob data = Blob(kText);
    const std::vector<std::string> chain = {Sha1Hex(SigLoad("signer.der")),
                                            Sha1Hex(SigLoad("inter.der")),
                                            Sha1Hex(SigLoad("root.der"))};
    for (const int32_t kind : {HxPKI::kSigKindCMSDetached, HxPKI::kSigKindCMSDigest}) {
        for (const bool withAttribute : {false, true}) {
            for (const HxCrypt::CAlgorithmID& digest : {Sha256(), Sha1()}) {
                SCOPED_TRACE("kind " + std::to_string(kind) + (withAttribute ? " attr " : " ") +
                             digest.getType().toDotted());
                CreatorPtr creator = Make(kind, "signer", digest);
                for (const char* name : {"inter", "root", "inter", "signer"})
                    creator->AddCertificate(Cert(name));
                if (withAttribute)
                    creator->AddSignedAttribute(HxCrypt::COID::fromDotted(kPrivateType),
                                                TextValueSet("made by a property provider"));
                HxUtil::CDataSource source(data);
                creator->Sign(source);
                const HxUtil::CMemBlob value = creator->GetSignatureValue();

                TempDir dir;
                HxUtil::CMemBlob out;
                const HxUtil::CMemBlob changed = Changed(data, 7);
                if (kind == HxPKI::kSigKindCMSDetached) {
                    EXPECT_TRUE(OpensslVerifies(dir, value, &data, &out));
                    EXPECT_EQ(Str(out), kText);
                    EXPECT_FALSE(OpensslVerifies(dir, value, &changed));
                } else {
                    EXPECT_TRUE(OpensslVerifies(dir, value, nullptr, &out));
                    const std::string file = Put(dir, "data", data);
                    EXPECT_EQ(Hex(out),
                              Hex(Blob(Shell("openssl dgst -sha1 -binary " + Quote(file)))));
                }
                const CmsView view = Inspect(value);
                EXPECT_EQ(Sorted(view.certs), Sorted(chain)) << "each certificate once";
                EXPECT_EQ(view.digest, digest.getType().toDotted());
                EXPECT_EQ(view.hasSignedAttrs, withAttribute);
                if (withAttribute) {
                    EXPECT_EQ(
                        Sorted(view.signedAttrs),
                        Sorted({kPrivateType, "1.2.840.113549.1.9.3", "1.2.840.113549.1.9.4"}));
                }
                EXPECT_EQ(view.content == "-", kind == HxPKI::kSigKindCMSDetached);

                EXPECT_EQ(Check(kind, value, data, Cert("signer")), HxPKI::kStatusValid);
                EXPECT_EQ(Check(kind, value, changed, Cert("signer")), HxPKI::kStatusInvalid);
                EXPECT_EQ(Check(kind, value, data, Cert("rsa2048")), HxPKI::kStatusInvalid);
            }
        }
    }
}

TEST_F(CmsSigTest, CreatorStates) {
    const HxUtil::CMemBlob data = Blob(kText);
    CreatorPtr creator = Make(HxPKI::kSigKindCMSDetached, "signer", Sha256());
    creator->AddCertificate(Cert("inter"));
    EXPECT_EQ(CodeOf([&] { creator->GetSignatureValue(); }), HxPKI::kErrSigState);
    const HxCrypt::COID type = HxCrypt::COID::fromDotted(kPrivateType);
    HxUtil::CDataSource source(data);
    creator->Sign(source);
    EXPECT_TRUE(dynamic_cast<HxPKI::CMSSigCreator&>(*creator).HasSigner());
    EXPECT_EQ(CodeOf([&] { creator->AddSignedAttribute(type, TextValueSet("late")); }),
              HxPKI::kErrSigState);
    const Failure second = FailureOf([&] { creator->Sign(source); });
    EXPECT_EQ(second.code, HxPKI::kErrSignFailed);
    EXPECT_EQ(second.cause, HxPKI::kErrSigState);

    const HxUtil::CMemBlob first = creator->GetSignatureValue();
    EXPECT_EQ(Hex(creator->GetSignatureValue()), Hex(first)) << "nothing changed in between";
    EXPECT_FALSE(Inspect(first).hasSignedAttrs);

    // What is collected after signing reaches the next value; an unsigned attribute replaces
    // one of its type.
    creator->AddUnsignedAttribute(type, TextValueSet("first"));
    creator->AddUnsignedAttribute(type, TextValueSet("second"));
    creator->AddCertificate(Cert("root"));
    const HxUtil::CMemBlob later = creator->GetSignatureValue();
    const CmsView view = Inspect(later);
    EXPECT_EQ(view.unsignedAttrs, std::vector<std::string>{kPrivateType});
    EXPECT_TRUE(Lists(view.certs, Sha1Hex(SigLoad("root.der"))));
    EXPECT_TRUE(Lists(view.certs, Sha1Hex(SigLoad("signer.der"))));
    HxUtil::CDataSource again(data);
    HxUtil::CMemBlob laterValue = later;
    ParserPtr parser(SigFactory::CreateParser(HxPKI::kSigKindCMSDetached, laterValue, again));
    std::vector<std::string> unsignedValues;
    for (auto it = parser->GetUnsignedAttributes(); !(it == parser->GetUnsignedAttributesEnd());
         ++it)
        unsignedValues.push_back(Hex(HxCrypt::EncodeToBlob(*it->getValue())));
    EXPECT_EQ(unsignedValues, std::vector<std::string>{Hex(TextValueSet("second"))});
    TempDir dir;
    EXPECT_TRUE(OpensslVerifies(dir, later, &data)) << "unsigned attributes leave it valid";
}

TEST_F(CmsSigTest, KeyStoresThatRefuseTheDigestGetSha1OnceForDetachedValues) {
    const HxUtil::CMemBlob data = Blob(kText);
    const std::string sha1 = Sha1().getType().toDotted(), sha256 = Sha256().getType().toDotted();
    struct Case {
        int32_t kind;
        bool refuseAll;
        uint32_t code;
        bool sha1First;
        std::vector<std::string> asked;
        uint32_t failure, cause;
    };
    const Case cases[] = {
        {HxPKI::kSigKindCMSDetached, false, 0x30000180u, false, {sha256, sha1}, 0, 0},
        {HxPKI::kSigKindCMSDetached,
         true,
         0x30000180u,
         false,
         {sha256, sha1},
         0x30000400u,
         0x30000180u},
        {HxPKI::kSigKindCMSDetached, true, 0x30000180u, true, {sha1}, 0x30000400u, 0x30000180u},
        {HxPKI::kSigKindCMSDetached, true, 0x30000004u, false, {sha256}, 0x30000400u, 0x30000004u},
        {HxPKI::kSigKindCMSDigest, false, 0x30000180u, false, {sha256}, 0x30000400u, 0x30000180u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        auto* key = new PickyKey(NewKey("signer"), c.refuseAll, c.code);
        CreatorPtr creator(
            SigFactory::Create(c.kind, Cert("signer"), key, c.sha1First ? Sha1() : Sha256()));
        creator->AddCertificate(Cert("inter"));
        HxUtil::CDataSource source(data);
        const Failure failure = FailureOf([&] { creator->Sign(source); });
        EXPECT_EQ(failure.code, c.failure);
        EXPECT_EQ(failure.cause, c.cause);
        EXPECT_EQ(key->asked, c.asked);
        if (c.failure) continue;
        EXPECT_TRUE(creator->GetDigestAlgorithm().is(HxCrypt::OIDRow::kSha1));
        const HxUtil::CMemBlob value = creator->GetSignatureValue();
        EXPECT_EQ(Inspect(value).digest, sha1);
        TempDir dir;
        EXPECT_TRUE(OpensslVerifies(dir, value, &data));
    }
}

// The DER of the attribute value set { token }.
HxUtil::CMemBlob ValueSet(const HxUtil::CMemBlob& value) {
    return HxCrypt::EncodeToBlob(PKCS7AttrWrapper(value));
}

TEST_F(CmsSigTest, EveryValueFitsTheRoomReservedForIt) {
    const HxUtil::CMemBlob token = Load("token.der");
    const HxUtil::CMemBlob data = Blob(kText);
    for (const char* who :
         {"rsa1024", "rsa2047", "rsa2048", "rsa3072", "dsa160", "dsa224", "dsa256"}) {
        for (const int32_t kind : {HxPKI::kSigKindCMSDetached, HxPKI::kSigKindCMSDigest}) {
            for (const bool stamped : {false, true}) {
                SCOPED_TRACE(std::string(who) + " kind " + std::to_string(kind) +
                             (stamped ? " with a time stamp" : ""));
                SizedUnauthProp stamp("Test_TSP", "1.2.840.113549.1.9.16.2.14");
                stamp.enabled = stamped;
                stamp.size = token.Size() + 32; // the token in its attribute
                stamp.Register();
                HxPKI::Context context;
                HxPKI::CabPrefContext prefs{HxUtil::CCab()};
                const bool dsa = who[0] == 'd';
                CreatorPtr creator = Make(kind, who, dsa ? Sha1() : Sha256());
                auto authBegin = context.AuthPropProvidersBegin();
                auto authEnd = context.AuthPropProvidersEnd();
                auto unauthBegin = context.UnauthPropProvidersBegin();
                auto unauthEnd = context.UnauthPropProvidersEnd();
                const uint32_t room = creator->GetMaxSignatureSize(
                    context, prefs, nullptr, authBegin, authEnd, unauthBegin, unauthEnd);
                HxUtil::CDataSource source(data);
                creator->Sign(source);
                if (stamped) creator->AddUnsignedAttribute(stamp.GetAttrType(), ValueSet(token));
                const HxUtil::CMemBlob value = creator->GetSignatureValue();
                EXPECT_LE(value.Size(), room);
                EXPECT_EQ(Check(kind, value, data, Cert(who)), HxPKI::kStatusValid);
                HxPKI::Terminate(); // the provider goes before the registry would list it
                HxPKI::Initialize();
                RegisterSignatureFormats();
            }
        }
    }
}

// Issuer name and serial number sizes as python3-asn1crypto reads them.
uint32_t IssuerAndSerialSize(const std::string& who) {
    const std::string script =
        "import sys\nfrom asn1crypto import x509\n"
        "c = x509.Certificate.load(open(sys.argv[1], 'rb').read())['tbs_certificate']\n"
        "print(len(c['issuer'].dump()) + len(c['serial_number'].contents))\n";
    TempDir dir;
    return static_cast<uint32_t>(
        std::stoul(Shell(std::string(kPython) + " " + Quote(Put(dir, "s.py", Blob(script))) + " " +
                         Quote(SigFile(who + ".der").string()))));
}

TEST_F(CmsSigTest, TheEstimateAddsTheSignatureTheCollectionsAndEnabledProviders) {
    SizedUnauthProp stamp("Test_TSP", "1.2.840.113549.1.9.16.2.14");
    stamp.size = 4096;
    SizedAuthProp off("Test_Off", "1.2.3.4.1"), on("Test_On", "1.2.3.4.2");
    off.enabled = false;
    off.size = 999;
    on.size = 10;
    for (auto* p : std::initializer_list<HxPKI::IPropProvider*>{&stamp, &off, &on})
        p->Register();
    HxPKI::Context context;
    HxPKI::CabPrefContext prefs{HxUtil::CCab()};
    struct Case {
        const char* who;
        uint32_t signature; // the OCTET STRING of n bytes
    };
    // RSA: (bits + 7) / 8; DSA: bits * 3 / 8 + 48.
    for (const Case& c : {Case{"rsa2048", 4 + 256}, Case{"rsa2047", 4 + 256},
                          Case{"rsa1024", 3 + 128}, Case{"dsa160", 4 + 432}}) {
        SCOPED_TRACE(c.who);
        CreatorPtr creator = Make(HxPKI::kSigKindCMSDetached, c.who, Sha1());
        auto authBegin = context.AuthPropProvidersBegin(), authEnd = context.AuthPropProvidersEnd();
        auto unauthBegin = context.UnauthPropProvidersBegin();
        auto unauthEnd = context.UnauthPropProvidersEnd();
        EXPECT_EQ(creator->GetMaxSignatureSize(context, prefs, nullptr, authBegin, authEnd,
                                               unauthBegin, unauthEnd),
                  c.signature + 1024 + IssuerAndSerialSize(c.who) +
                      SigLoad(std::string(c.who) + ".der").Size() + 4096 + 10);
        EXPECT_TRUE(authBegin == authEnd) << "the walk advances the iterators handed in";
        EXPECT_TRUE(unauthBegin == unauthEnd);
    }
    EXPECT_EQ(off.enabledAsked, 4);

    CreatorPtr withChain = Make(HxPKI::kSigKindCMSDigest, "signer", Sha256());
    withChain->AddCertificate(Cert("inter"));
    withChain->AddCertificate(Cert("inter"));
    auto ab = context.AuthPropProvidersEnd(), ae = context.AuthPropProvidersEnd();
    auto ub = context.UnauthPropProvidersEnd(), ue = context.UnauthPropProvidersEnd();
    EXPECT_EQ(withChain->GetMaxSignatureSize(context, prefs, nullptr, ab, ae, ub, ue),
              260 + 1024 + IssuerAndSerialSize("signer") + SigLoad("signer.der").Size() +
                  SigLoad("inter.der").Size())
        << "each certificate counts once";

    CreatorPtr ec(
        SigFactory::Create(HxPKI::kSigKindCMSDetached, Cert("ec"), NewKey("rsa2048"), Sha256()));
    const Failure failure = FailureOf([&] {
        auto b = context.AuthPropProvidersEnd(), e = context.AuthPropProvidersEnd();
        auto ub2 = context.UnauthPropProvidersEnd(), ue2 = context.UnauthPropProvidersEnd();
        ec->GetMaxSignatureSize(context, prefs, nullptr, b, e, ub2, ue2);
    });
    EXPECT_EQ(failure.code, HxPKI::kErrSigSize);
    EXPECT_EQ(failure.cause, HxPKI::kErrKeyAlgorithm);

    stamp.cancelWhenAsked = true;
    auto b = context.AuthPropProvidersBegin(), e = context.AuthPropProvidersEnd();
    auto ub3 = context.UnauthPropProvidersBegin(), ue3 = context.UnauthPropProvidersEnd();
    EXPECT_EQ(withChain->GetMaxSignatureSize(context, prefs, nullptr, b, e, ub3, ue3), 0u)
        << "the user's cancel";
}

// --- values made by openssl ---

class OpensslCmsTest : public CmsSigTest {
protected:
    void SetUp() override {
        CmsSigTest::SetUp();
        dir = std::make_unique<TempDir>();
        data = std::make_unique<HxUtil::CMemBlob>(Blob(kText));
        dataFile = Put(*dir, "data.txt", *data);
    }
    void TearDown() override {
        data.reset();
        dir.reset();
        CmsSigTest::TearDown();
    }

    // `openssl cms -sign -binary` over file with the options; the DER value.
    HxUtil::CMemBlob Sign(const std::string& options, const std::string& file = "") {
        Shell("openssl cms -sign -binary -outform DER -in " +
              Quote(file.empty() ? dataFile : file) + " -signer " + Quote(PemFile(*dir, "signer")) +
              " -inkey " + Quote(PemKey(*dir, "signer")) + " " + options + " -out " +
              Quote(dir->File("openssl.der").string()));
        return Get(*dir, "openssl.der");
    }

    std::unique_ptr<TempDir> dir;
    std::unique_ptr<HxUtil::CMemBlob> data;
    std::string dataFile;
};

TEST_F(OpensslCmsTest, DetachedValuesOfOpensslVerify) {
    const std::string certfile = "-certfile " + Quote(PemFile(*dir, "inter"));
    struct Case {
        std::string options;
        bool attributes;
        uint32_t certs;
    };
    for (const Case& c :
         {Case{"-md sha256 " + certfile, true, 2}, Case{"-md sha256 -noattr " + certfile, false, 2},
          Case{"-md sha1", true, 1}}) {
        SCOPED_TRACE(c.options);
        HxUtil::CMemBlob value = Sign(c.options);
        HxUtil::CDataSource source(*data);
        ParserPtr parser(SigFactory::CreateParser(HxPKI::kSigKindCMSDetached, value, source));
        EXPECT_EQ(Hex(parser->GetSignerCertificate()), Hex(SigLoad("signer.der")));
        EXPECT_EQ(Hex(parser->GetSignerID().getSerialNumber()), "5161");
        EXPECT_EQ(Count(parser->GetCertificates(), parser->GetCertificatesEnd()), c.certs);
        EXPECT_EQ(Count(parser->GetCRLs(), parser->GetCRLsEnd()), 0u);
        HxCrypt::CPublicKey key = Cert("signer").getPublicKey();
        const bool sha1 = c.options.find("sha1") != std::string::npos;
        EXPECT_TRUE(parser->GetDigestAlgorithm(key).is(sha1 ? HxCrypt::OIDRow::kSha1
                                                            : HxCrypt::OIDRow::kSha256));
        EXPECT_EQ(parser->Verify(key), HxPKI::kStatusValid);
        EXPECT_EQ(parser->Verify(key), HxPKI::kStatusValid) << "the data is read from its start";
        const std::vector<std::string> types =
            Types(parser->GetSignedAttributes(), parser->GetSignedAttributesEnd());
        EXPECT_FALSE(Lists(types, "1.2.840.113549.1.9.3"));
        EXPECT_FALSE(Lists(types, "1.2.840.113549.1.9.4"));
        EXPECT_EQ(Lists(types, "1.2.840.113549.1.9.5"), c.attributes) << "signingTime";
        EXPECT_EQ(types.empty(), !c.attributes);
        EXPECT_EQ(Check(HxPKI::kSigKindCMSDetached, value, Changed(*data, 0), Cert("signer")),
                  HxPKI::kStatusInvalid);
        EXPECT_EQ(Check(HxPKI::kSigKindCMSDetached, value, *data, Cert("rsa2048")),
                  HxPKI::kStatusInvalid);
    }
}

TEST_F(OpensslCmsTest, TheFirstOfTwoSignersCounts) {
    HxUtil::CMemBlob value = Sign("-md sha256 -signer " + Quote(PemFile(*dir, "rsa2048")) +
                                  " -inkey " + Quote(PemKey(*dir, "rsa2048")));
    const CmsView view = Inspect(value);
    ASSERT_EQ(view.signers, 2);
    // Which one DER puts first decides.
    const std::string first = view.firstSerial == std::to_string(0x5161) ? "signer" : "rsa2048";
    const std::string second = first == "signer" ? "rsa2048" : "signer";
    HxUtil::CDataSource source(*data);
    ParserPtr parser(SigFactory::CreateParser(HxPKI::kSigKindCMSDetached, value, source));
    EXPECT_EQ(Hex(parser->GetSignerCertificate()), Hex(SigLoad(first + ".der")));
    EXPECT_EQ(Hex(parser->GetSignerID().getSerialNumber()), Hex(Cert(first).getSerialNumber()));
    EXPECT_EQ(Check(HxPKI::kSigKindCMSDetached, value, *data, Cert(first)), HxPKI::kStatusValid);
    EXPECT_EQ(Check(HxPKI::kSigKindCMSDetached, value, *data, Cert(second)), HxPKI::kStatusInvalid);
}

TEST_F(OpensslCmsTest, SignerNamesAndCarriedCertificates) {
    // Without certificates the caller's one serves.
    HxUtil::CMemBlob bare = Sign("-nocerts");
    HxUtil::CDataSource source(*data);
    ParserPtr parser(SigFactory::CreateParser(HxPKI::kSigKindCMSDetached, bare, source));
    EXPECT_EQ(parser->GetSignerCertificate().Size(), 0u);
    EXPECT_EQ(Count(parser->GetCertificates(), parser->GetCertificatesEnd()), 0u);
    HxCrypt::CPublicKey key = Cert("signer").getPublicKey();
    EXPECT_EQ(parser->Verify(key), HxPKI::kStatusValid);

    // A signer named by its key identifier is refused.
    HxUtil::CMemBlob keyid = Sign("-keyid");
    const Failure failure = FailureOf(
        [&] { ParserPtr p(SigFactory::CreateParser(HxPKI::kSigKindCMSDetached, keyid, source)); });
    EXPECT_EQ(failure.code, HxPKI::kErrSigCheck);
}

TEST_F(OpensslCmsTest, EncapsulatedContentAndDigestValues) {
    // Kind 1 checks the content inside.
    HxUtil::CMemBlob attached = Sign("-nodetach");
    HxUtil::CMemBlob nothing;
    EXPECT_EQ(Check(HxPKI::kSigKindCMSContent, attached, nothing, Cert("signer")),
              HxPKI::kStatusValid);
    const std::string text(kText);
    const Bytes der(attached.Data(), attached.Data() + attached.Size());
    const auto at = std::search(der.begin(), der.end(), text.begin(), text.end());
    ASSERT_NE(at, der.end());
    HxUtil::CMemBlob tampered = Changed(attached, static_cast<uint32_t>(at - der.begin()) + 2);
    EXPECT_EQ(Check(HxPKI::kSigKindCMSContent, tampered, nothing, Cert("signer")),
              HxPKI::kStatusInvalid);

    // Kind 3: the content must be the SHA-1 digest of the data, whatever the signer's digest.
    for (const char* digest : {"sha1", "sha256"}) {
        SCOPED_TRACE(digest);
        Shell(std::string("openssl dgst -binary -") + digest + " -out " +
              Quote(dir->File("digest.bin").string()) + " " + Quote(dataFile));
        HxUtil::CMemBlob value = Sign("-nodetach -md sha256", dir->File("digest.bin").string());
        const bool sha1 = std::string(digest) == "sha1";
        EXPECT_EQ(Check(HxPKI::kSigKindCMSDigest, value, *data, Cert("signer")),
                  sha1 ? HxPKI::kStatusValid : HxPKI::kStatusInvalid);
        EXPECT_EQ(Check(HxPKI::kSigKindCMSContent, value, nothing, Cert("signer")),
                  HxPKI::kStatusValid)
            << "the signature itself holds";
        EXPECT_EQ(Check(HxPKI::kSigKindCMSDigest, value, Changed(*data, 3), Cert("signer")),
                  HxPKI::kStatusInvalid);
    }
}

TEST_F(OpensslCmsTest, TimeStampTokensVerifyAsKindOne) {
    HxUtil::CMemBlob token = Load("token.der");
    HxUtil::CMemBlob nothing;
    HxUtil::CDataSource source(nothing);
    ParserPtr parser(SigFactory::CreateParser(HxPKI::kSigKindCMSContent, token, source));
    EXPECT_EQ(dynamic_cast<HxPKI::CMSSigParser&>(*parser).Kind(), HxPKI::kSigKindCMSContent);
    const HxUtil::CMemBlob tsa = parser->GetSignerCertificate();
    ASSERT_NE(tsa.Size(), 0u);
    HxCrypt::CPublicKey key = HxCrypt::CCert(tsa).getPublicKey();
    EXPECT_EQ(parser->Verify(key), HxPKI::kStatusValid);
    const std::vector<std::string> types =
        Types(parser->GetSignedAttributes(), parser->GetSignedAttributesEnd());
    EXPECT_FALSE(Lists(types, "1.2.840.113549.1.9.3"));
    EXPECT_FALSE(Lists(types, "1.2.840.113549.1.9.4"));
    EXPECT_TRUE(Lists(types, "1.2.840.113549.1.9.16.2.12") ||
                Lists(types, "1.2.840.113549.1.9.16.2.47"))
        << "the signing-certificate attribute is offered";
    HxCrypt::CPublicKey other = Cert("rsa1024").getPublicKey();
    EXPECT_EQ(parser->Verify(other), HxPKI::kStatusInvalid);
}

TEST_F(OpensslCmsTest, ValuesThatAreNotSignedDataFailConstruction) {
    Shell("openssl crl2pkcs7 -nocrl -certfile " + Quote(PemFile(*dir, "signer")) +
          " -outform DER -out " + Quote(dir->File("certs-only.der").string()));
    struct Case {
        HxUtil::CMemBlob value;
        uint32_t cause;
    };
    const Case cases[] = {{Get(*dir, "certs-only.der"), HxPKI::kErrNoSignature},
                          {Blob("not a signature value"), 0},
                          {SigLoad("signer.der"), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        HxUtil::CDataSource source(*data);
        HxUtil::CMemBlob value = c.value;
        const Failure failure = FailureOf([&] {
            ParserPtr p(SigFactory::CreateParser(HxPKI::kSigKindCMSDetached, value, source));
        });
        EXPECT_EQ(failure.code, HxPKI::kErrSigCheck);
        if (c.cause) {
            EXPECT_EQ(failure.cause, c.cause);
        }
    }
}

} // namespace
