// Reading a signature dictionary: the entries and their refusals, the /ByteRange checks, the
// /Contents read out of the file with its size and padding checks, and the certificates from
// /Cert or from the CMS value.
#include "EmptyCredProvider.h"
#include "SigTestSupport.h"

#include "RizOre/SigDict/SigErrors.h"

#include "HostTestCore.h"
#include "SigUtil.h"

#include <HxPKI/Credential.h>
#include <HxPKI/Providers/ChainBuilderProvider.h>
#include <HxPKI/SPI.h>

#include <HxCrypt/CMS/CMSSignedData.h>

#include <algorithm>
#include <stdexcept>

namespace {

using namespace sigtest;

class SigDictLoad : public SigTest {
protected:
    void SetUp() override {
        SigTest::SetUp();
        path = Copy("form.pdf", "doc.pdf");
        doc = Open(path);
        qel = CQelDoc(doc.GetQelDoc());
    }
    // A dictionary of the document with the entries given as (key, value maker).
    CSigDict& Dict(std::initializer_list<std::pair<const char*, CQelObj>> entries) {
        sd = std::make_unique<CSigDict>();
        sd->document = doc.Doc();
        sd->qelDoc = qel;
        sd->signedObject = 1;
        sd->sigDict = qel.NewDict(8, false);
        for (auto& [k, v] : entries)
            sd->sigDict.DictPut(QelAtom(k), v);
        return *sd;
    }
    CQelObj Name(const char* n) { return qel.NewName(QelAtom(n), false); }
    CQelObj Int(int32_t v) { return qel.NewInteger(v, false); }
    CQelObj Ints(const std::vector<int32_t>& values) {
        CQelObj a = qel.NewArray(4, false);
        int32_t i = 0;
        for (int32_t v : values)
            a.ArrayPut(i++, Int(v));
        return a;
    }
    std::string LoadError(CSigDict& d) {
        try {
            d.Load();
        } catch (const validation_error& e) {
            EXPECT_EQ(e.MessageId(), SigIds("IDS_ErrSigInvalidData"));
            EXPECT_EQ(e.Status(), 3);
            return e.SupportText();
        }
        return "";
    }

    std::string path;
    CPDDoc doc;
    CQelDoc qel;
    std::unique_ptr<CSigDict> sd;
};

TEST_F(SigDictLoad, EntriesOfTheWrongKindAreRefused) {
    CQelObj sub = Name("orvq.pkcs7.detached");
    EXPECT_EQ(LoadError(Dict({})), "SigDict /SubFilter value");
    EXPECT_EQ(LoadError(Dict({{"SubFilter", qel.NewString("x", false, false)}})),
              "SigDict /SubFilter value");
    EXPECT_EQ(LoadError(Dict({{"SubFilter", sub}, {"V", qel.NewFixed(65536, false)}})),
              "SigDict /V value");
    EXPECT_EQ(LoadError(Dict({{"SubFilter", sub}, {"R", qel.NewFixed(65536, false)}})),
              "SigDict /R value");
    CSigDict& d = Dict({{"SubFilter", sub}, {"V", Int(1)}, {"R", Int(65539)}});
    EXPECT_EQ(LoadError(d), "");
    EXPECT_EQ(d.version, 1);
    EXPECT_EQ(d.revision, 65539);
    EXPECT_EQ(d.subFilterKind, 2);
    CSigDict& plain = Dict({{"SubFilter", Name("orvq.other")}});
    EXPECT_EQ(LoadError(plain), "");
    EXPECT_EQ(plain.version, 0);
    EXPECT_EQ(plain.subFilterKind, 0);
    EXPECT_FALSE(plain.HasSubFilter());
}

// The dictionary walk every reader here goes through: an answer of false stops it, and a
// failure of the caller's step ends it and reaches the caller, with the host's callback gone.
TEST_F(SigDictLoad, TheDictionaryWalkStopsOnFalseAndPassesTheStepsFailureOn) {
    CQelObj d = qel.NewDict(4, false);
    for (const char* k : {"A", "B", "C", "D"})
        d.DictPut(QelAtom(k), Int(1));
    tarv::host::Host& h = tarv::host::Host::Get();
    const size_t callbacks = h.LiveCallbacks();
    int seen = 0;
    sig::EnumDict(d, [&](TarvAtom, const CQelObj&) { return ++seen < 2; });
    EXPECT_EQ(seen, 2);
    seen = 0;
    try {
        sig::EnumDict(d, [&](TarvAtom, const CQelObj&) -> bool {
            if (++seen == 3) throw std::runtime_error("step 3");
            return true;
        });
        ADD_FAILURE() << "the failure was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "step 3");
    }
    EXPECT_EQ(seen, 3) << "nothing after the failure";
    EXPECT_EQ(h.LiveCallbacks(), callbacks);
    EXPECT_EQ(h.FrameDepth(), 0u);
    seen = 0;
    sig::EnumDict(Int(5), [&](TarvAtom, const CQelObj&) { return ++seen > 0; });
    EXPECT_EQ(seen, 0); // not a dictionary
}

TEST_F(SigDictLoad, ByteRangesMustBeFourDirectIntegersAroundAnEvenGap) {
    CQelObj sub = Name("orvq.pkcs7.detached");
    CSigDict& ok = Dict({{"SubFilter", sub}, {"ByteRange", Ints({0, 100, 300, 50})}});
    EXPECT_EQ(LoadError(ok), "");
    EXPECT_EQ(ok.ranges[0].start, 0);
    EXPECT_EQ(ok.ranges[0].end, 100);
    EXPECT_EQ(ok.ranges[0].length, 100u);
    EXPECT_EQ(ok.ranges[1].start, 300);
    EXPECT_EQ(ok.ranges[1].end, 350);
    EXPECT_EQ(ok.ranges[1].length, 50u);
    const std::pair<const char*, std::vector<int32_t>> refused[] = {
        {"three", {0, 100, 300}},
        {"five", {0, 100, 300, 50, 0}},
        {"not from 0", {1, 100, 300, 50}},
        {"an odd gap", {0, 100, 301, 50}},
        {"no gap", {0, 100, 100, 50}},
        {"a negative length", {0, 100, 300, -50}},
        {"an empty range 0", {0, 0, 300, 50}},
        {"a gap over 64 MiB", {0, 100, 100 + (64 << 20) + 2, 50}},
        {"past 2^31", {0, 100, 300, 2147483647}},
    };
    for (auto& [name, values] : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LoadError(Dict({{"SubFilter", sub}, {"ByteRange", Ints(values)}})),
                  "SigDict /ByteRange value");
    }
    CQelObj real = Ints({0, 100, 300});
    real.ArrayPut(3, qel.NewFixed(50 << 16, false));
    EXPECT_EQ(LoadError(Dict({{"SubFilter", sub}, {"ByteRange", real}})),
              "SigDict /ByteRange value");
    CQelObj indirect = Ints({0, 100, 300});
    indirect.ArrayPut(3, qel.NewInteger(50, true));
    EXPECT_EQ(LoadError(Dict({{"SubFilter", sub}, {"ByteRange", indirect}})),
              "SigDict /ByteRange value");
    // Range 1 must lie inside the file.
    CSigDict& far = Dict({{"SubFilter", sub}, {"ByteRange", Ints({0, 100, 300, 1 << 20})}});
    far.Load();
    try {
        far.LoadContents();
        ADD_FAILURE() << "read";
    } catch (const validation_error& e) {
        EXPECT_STREQ(e.SupportText(), "SigDict /ByteRange value");
    }
}

TEST_F(SigDictLoad, PropertiesAreTheNamedKeysAndKeysHoldingProp) {
    std::string longKey = std::string(121, 'x') + "Prop_";
    CSigDict& d = Dict({{"SubFilter", Name("orvq.pkcs7.detached")},
                        {"Reason", qel.NewString("because", false, false)},
                        {"XProp_Level", Int(3)},
                        {"Prop_Flag", qel.NewBoolean(true, false)},
                        {"prop_lower", Int(1)},
                        {longKey.c_str(), Int(1)},
                        {(longKey + "y").c_str(), Int(2)},
                        {"Prop_Real", qel.NewFixed(65536, false)}});
    d.Load();
    EXPECT_EQ(Utf8(CHxText(d.properties.GetTextRef("Reason"))), "because");
    EXPECT_EQ(d.properties.GetInt("XProp_Level", 0), 3);
    EXPECT_TRUE(d.properties.GetBool("Prop_Flag", false));
    EXPECT_FALSE(d.properties.HasKey("prop_lower"));
    EXPECT_TRUE(d.properties.HasKey(longKey.c_str())); // 126 bytes
    EXPECT_FALSE(d.properties.HasKey((longKey + "y").c_str()));
    EXPECT_FALSE(d.properties.HasKey("Prop_Real"));
    EXPECT_EQ(d.properties.GetAtom("Filter", kTarvNullAtom), kTarvNullAtom);
    EXPECT_TRUE(IsSigDictPropertyKey("ContactInfo"));
    EXPECT_FALSE(IsSigDictPropertyKey("ByteRange"));
}

// The /Contents gap read out of a file with test bytes appended after its end.
TEST_F(SigDictLoad, TheGapMustHoldBracketsAroundHexDigits) {
    std::string base = ReadFile(path);
    std::string tail = "<0A1b> <> <0> < 0A> <0g> <00>";
    WriteFile(path, base + tail);
    CPDDoc again = Open(path);
    CSigDict d;
    d.document = again.Doc();
    uint32_t at = static_cast<uint32_t>(base.size());
    HxUtil::CMemBlob v = d.ReadContentsFromFile(at, 6);
    EXPECT_EQ(Hex(v.Data(), v.Size()), "0a1b");
    for (auto [offset, length] :
         {std::pair{7, 2}, std::pair{10, 3}, std::pair{14, 5}, std::pair{20, 4}}) {
        SCOPED_TRACE(offset);
        try {
            d.ReadContentsFromFile(at + offset, length + (length % 2));
            ADD_FAILURE() << "read";
        } catch (const validation_error& e) {
            EXPECT_STREQ(e.SupportText(), "SigDict /Contents illegal data");
        }
    }
    // A read past the end of the file is short: illegal data too.
    try {
        d.ReadContentsFromFile(at + 25, 8);
        ADD_FAILURE() << "read";
    } catch (const validation_error& e) {
        EXPECT_STREQ(e.SupportText(), "SigDict /Contents illegal data");
    }
    // An odd length fails before the file is read.
    try {
        d.ReadContentsFromFile(at, 5);
        ADD_FAILURE() << "read";
    } catch (const general_error& e) {
        EXPECT_EQ(e.MessageId(), SigIds("IDS_ErrSigParsing"));
        EXPECT_EQ(ErrorText(e), "The signature could not be read.: SigDict /Contents size limit");
    }
}

// An OCTET STRING of size bytes in all (256 to 65,539), standing for a value's element.
std::string OctetString(size_t size) {
    std::string v = "\x04\x82";
    size_t content = size - 4;
    v.push_back(static_cast<char>(content >> 8));
    v.push_back(static_cast<char>(content & 0xFF));
    return v + std::string(content, '\x11');
}

// The size check passes (error null) or refuses with the structural error and its text.
void ExpectSizeCheck(CSigDict& d, const char* error) {
    try {
        d.CheckContentsSize();
        EXPECT_EQ(error, nullptr);
    } catch (const validation_error& e) {
        ASSERT_NE(error, nullptr) << e.SupportText();
        EXPECT_STREQ(e.SupportText(), error);
        EXPECT_EQ(e.MessageId(), SigIds("IDS_ErrSigInvalidData"));
        EXPECT_EQ(e.Status(), 3);
    }
}

TEST_F(SigDictLoad, ValueSizesFollowTheFormat) {
    auto Value = [](size_t element, size_t padding, char pad) {
        std::string v = OctetString(element) + std::string(padding, pad);
        return HxUtil::CMemBlob(v.data(), static_cast<uint32_t>(v.size()));
    };
    struct Case {
        int32_t object, kind;
        size_t padding;
        char pad;
        const char* error;
    };
    const Case cases[] = {
        {1, 2, 3096, '\0', nullptr},
        {1, 2, 3096, '\x01', "SigDict /Contents padding"},
        {1, 3, 0, '\0', nullptr},
        {1, 1, 3096, '\0', nullptr}, // padding of a PKCS#1 value as every value is padded
        {1, 1, 10, '\x05', "SigDict /Contents size"},
        {2, 2, 1, '\0', "SigDict /Contents size"},
        {3, 2, 0, '\0', nullptr},
        {0, 2, 5, '\x05', nullptr}, // not checked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.object) + "/" + std::to_string(c.kind));
        CSigDict d;
        d.signedObject = c.object;
        d.subFilterKind = c.kind;
        d.value = Value(1000, c.padding, c.pad);
        ExpectSizeCheck(d, c.error);
    }
}

// The /Contents gap as the file holds it: a 1,000-byte element at the start of a value of
// 4,096 bytes (a gap of 8,194 bytes), with one byte changed after the element or none, read
// out of the file and checked for the format; an odd gap, and an element that fills its gap.
TEST_F(SigDictLoad, ContentsGapsAreReadAndCheckedForTheirFormat) {
    struct Case {
        const char* name;
        int32_t kind;
        size_t element, value; // bytes
        long changed;          // the position given a non-zero byte, -1 for none
        const char* error;
    };
    const Case cases[] = {
        {"CMS, zero padding", 2, 1000, 4096, -1, nullptr},
        {"CMS, the first byte after the element", 2, 1000, 4096, 1000, "SigDict /Contents padding"},
        {"CMS, a byte in the middle of the padding", 2, 1000, 4096, 2500,
         "SigDict /Contents padding"},
        {"CMS, the last byte", 2, 1000, 4096, 4095, "SigDict /Contents padding"},
        {"CMS over SHA-1, the last byte", 3, 1000, 4096, 4095, "SigDict /Contents padding"},
        {"CMS filling the gap", 2, 4096, 4096, -1, nullptr},
        // Signing pads a PKCS#1 value with zero bytes like any other; anything else after it
        // is a value of the wrong size.
        {"PKCS#1, zero padding", 1, 1000, 4096, -1, nullptr},
        {"PKCS#1, a byte after the element", 1, 1000, 4096, 3000, "SigDict /Contents size"},
        {"PKCS#1 filling the gap", 1, 4096, 4096, -1, nullptr},
    };
    std::string base = ReadFile(path);
    std::string tail;
    std::vector<uint32_t> at;
    for (const Case& c : cases) {
        std::string value = OctetString(c.element) + std::string(c.value - c.element, '\0');
        if (c.changed >= 0) value[static_cast<size_t>(c.changed)] = '\x01';
        at.push_back(static_cast<uint32_t>(base.size() + tail.size()));
        tail += "<" + Hex(value) + ">\n";
    }
    WriteFile(path, base + tail);
    CPDDoc again = Open(path);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        CSigDict d;
        d.document = again.Doc();
        d.signedObject = 1;
        d.subFilterKind = c.kind;
        const uint32_t gap = static_cast<uint32_t>(2 * c.value + 2);
        d.value = d.ReadContentsFromFile(at[i], gap);
        ASSERT_EQ(d.value.Size(), c.value);
        ExpectSizeCheck(d, c.error);
    }
    // A gap one byte longer is odd: refused before the file is read.
    CSigDict d;
    d.document = again.Doc();
    try {
        d.ReadContentsFromFile(at[0], 8195);
        ADD_FAILURE() << "read";
    } catch (const general_error& e) {
        EXPECT_EQ(e.MessageId(), SigIds("IDS_ErrSigParsing"));
        EXPECT_NE(ErrorText(e).find("SigDict /Contents size limit"), std::string::npos);
    }
}

TEST_F(SigDictLoad, CertificatesComeFromCertOrFromTheCmsValue) {
    std::string der = handler->signerDer;
    CQelObj one = qel.NewString(der.data(), static_cast<int32_t>(der.size()), false, false);
    CSigDict& single = Dict({{"SubFilter", Name("orvq.x509.rsa_sha1")}, {"Cert", one}});
    single.Load();
    single.LoadCertificates();
    EXPECT_TRUE(single.certificates.HasKey("0"));
    EXPECT_FALSE(single.certificates.HasKey("1"));
    EXPECT_NE(Utf8(single.signerDN).find("cn=Alice Signer"), std::string::npos)
        << Utf8(single.signerDN);
    CQelObj mixed = qel.NewArray(2, false);
    mixed.ArrayPut(0, one);
    mixed.ArrayPut(1, Int(5));
    CSigDict& bad = Dict({{"SubFilter", Name("orvq.x509.rsa_sha1")}, {"Cert", mixed}});
    bad.Load();
    try {
        bad.LoadCertificates();
        ADD_FAILURE() << "loaded";
    } catch (const validation_error& e) {
        EXPECT_STREQ(e.SupportText(), "SigDict /Cert entry not a string");
    }
    // An array of strings gives "0", "1", ... in array order, over what the cabinet held.
    CQelObj pair = qel.NewArray(2, false);
    pair.ArrayPut(0, one);
    pair.ArrayPut(1, qel.NewString("second", 6, false, false));
    CSigDict& listed = Dict({{"SubFilter", Name("orvq.x509.rsa_sha1")}, {"Cert", pair}});
    listed.Load();
    listed.certificates.PutInt("7", 1);
    listed.LoadCertificates();
    EXPECT_EQ(listed.certificates.NumKeys(), 2);
    HxUtil::CMemBlob first = listed.certificates.GetBinary(0), second = listed.certificates.GetBinary(1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.Data()), first.Size()), der);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.Data()), second.Size()), "second");
    EXPECT_NE(Utf8(listed.signerDN).find("cn=Alice Signer"), std::string::npos);
    // A CMS value with its signer's certificate gives the chain; one whose certificate set
    // lacks it gives nothing and leaves signerDN.
    for (bool certs : {true, false}) {
        SCOPED_TRACE(certs ? "with certificates" : "without certificates");
        WriteFile(Path("data.bin"), "signed data");
        RunResult made = Shell("cd " + Quote(DataDir().string()) +
                               " && openssl cms -sign -binary -in " + Quote(Path("data.bin")) +
                               " -signer signer.pem -inkey signer.key.pem -outform DER" +
                               (certs ? "" : " -nocerts") + " -out " + Quote(Path("value.der")));
        ASSERT_EQ(made.status, 0) << made.out;
        std::string value = ReadFile(Path("value.der")) + std::string(64, '\0');
        CSigDict& cms = Dict({{"SubFilter", Name("orvq.pkcs7.detached")}});
        cms.Load();
        cms.value = HxUtil::CMemBlob(value.data(), static_cast<uint32_t>(value.size()));
        cms.signerDN = CHxText("unchanged", TextEncoding::Viewer8Bit);
        cms.LoadCertificates();
        EXPECT_EQ(cms.certificates.HasKey("0"), certs);
        EXPECT_FALSE(cms.certificates.HasKey("1")); // the root is not in the set
        if (certs)
            EXPECT_EQ(
                Hex(cms.certificates.GetBinary("0").Data(), cms.certificates.GetBinary("0").Size()),
                Hex(handler->signerDer));
        else
            EXPECT_EQ(Utf8(cms.signerDN), "unchanged");
    }
}

// Roots R and B; X certifies R's name and key under B, so the signer's issuer I reaches a root
// as I-R or as I-X-B.  The chain comes from the chain builder over the value's certificates:
// the shorter way, although X stands before R in the set (the roots name their own key, so
// X and R first differ in their serial numbers).
const char* const kCrossPKI = R"SH(
set -e
printf 'basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\nsubjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid:always\n' > ca.ext
printf 'basicConstraints=CA:FALSE\nsubjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n' > ee.ext
for k in r b i s; do openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out $k.key 2>/dev/null; done
openssl req -new -key r.key -subj "/CN=Root R" -out r.csr
openssl x509 -req -in r.csr -signkey r.key -extfile ca.ext -set_serial 2 -days 365 -out r.pem 2>/dev/null
openssl req -new -key b.key -subj "/CN=Root B" -out b.csr
openssl x509 -req -in b.csr -signkey b.key -extfile ca.ext -set_serial 3 -days 365 -out b.pem 2>/dev/null
openssl x509 -req -in r.csr -CA b.pem -CAkey b.key -extfile ca.ext -set_serial 1 -days 365 -out x.pem 2>/dev/null
openssl req -new -key i.key -subj "/CN=Issuer I" -out i.csr
openssl x509 -req -in i.csr -CA r.pem -CAkey r.key -extfile ca.ext -set_serial 4 -days 365 -out i.pem 2>/dev/null
openssl req -new -key s.key -subj "/CN=Signer S" -out s.csr
openssl x509 -req -in s.csr -CA i.pem -CAkey i.key -extfile ee.ext -set_serial 5 -days 365 -out s.pem 2>/dev/null
for c in r b x i s; do openssl x509 -in $c.pem -outform DER -out $c.der; done
cat x.pem b.pem i.pem r.pem > extra.pem
printf 'signed data' > data.bin
openssl cms -sign -binary -in data.bin -signer s.pem -inkey s.key -certfile extra.pem -outform DER -out value.der
)SH";

// A credential provider that counts the sessions opened on it and holds no credential.
class CountingCredProvider : public tarv::testing::EmptyCredProvider {
public:
    CountingCredProvider() : EmptyCredProvider("Test_CountingCredProvider") {}
    void OpenSession(HxUtil::MultiSession&) override { ++opened; }
    int opened = 0;
};

TEST_F(SigDictLoad, TheCmsChainIsTheChainBuildersShortestWay) {
    RunResult made = Shell("cd " + Quote(Path("")) + " && " + kCrossPKI);
    ASSERT_EQ(made.status, 0) << made.out;
    auto der = [&](const char* name) { return ReadFile(Path(std::string(name) + ".der")); };
    std::string value = ReadFile(Path("value.der"));
    // X stands before R in the set: a walk by issuer name would go I-X-B.
    HxCrypt::CMSSignedData signedData = HxCrypt::CMSSignedData::fromContentInfo(
        HxUtil::CMemBlob(value.data(), static_cast<uint32_t>(value.size())));
    std::vector<std::string> set;
    for (auto it = signedData.getCertificatesBegin(); !(it == signedData.getCertificatesEnd());
         ++it)
        set.push_back(std::string(reinterpret_cast<const char*>(it->Data()), it->Size()));
    auto at = [&](const std::string& c) { return std::find(set.begin(), set.end(), c); };
    ASSERT_EQ(set.size(), 5u);
    ASSERT_LT(at(der("x")), at(der("r")));

    std::unique_ptr<HxPKI::SPI> builder = HxPKI::NewChainBuilder(nullptr);
    builder->Register();
    CountingCredProvider credentials;
    credentials.Register();
    struct Unregister {
        ~Unregister() { HxPKI::SPIRegistry::Destroy(); }
    } unregister;
    value += std::string(64, '\0');
    CSigDict& cms = Dict({{"SubFilter", Name("orvq.pkcs7.detached")}});
    cms.Load();
    cms.value = HxUtil::CMemBlob(value.data(), static_cast<uint32_t>(value.size()));
    cms.LoadCertificates();
    std::vector<std::string> chain;
    for (int32_t i = 0; cms.certificates.HasKey(i); ++i) {
        HxUtil::CMemBlob c = cms.certificates.GetBinary(std::to_string(i).c_str());
        chain.push_back(std::string(reinterpret_cast<const char*>(c.Data()), c.Size()));
    }
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0], der("s"));
    EXPECT_EQ(chain[1], der("i"));
    EXPECT_EQ(chain[2], der("r"));
    EXPECT_NE(Utf8(cms.signerDN).find("Signer S"), std::string::npos) << Utf8(cms.signerDN);
    // Loading a signature's certificates opens no digital-ID store.
    EXPECT_EQ(credentials.opened, 0);
}

} // namespace
