// Preference contexts: the composition's lookup order and its dump, certificate preferences
// that start and end with the pushes of a chain, the validity model of certificates made by
// openssl, and the request preferences as a cabinet context and the host store read them.
#include "PkiTestSupport.h"

#include <HxPKI/PrefContext.h>

#include <HxCrypt/Certificates/Cert.h>

#include <algorithm>
#include <optional>

using namespace pkitest;
using HxPKI::CabPrefContext;
using HxPKI::CertStackPrefContext;
using HxPKI::CPrefContext;
using HxPKI::PrefContextComposition;
using HxUtil::CCab;

namespace {

class PrefTest : public PkiTest {};

CCab Sections(const char* section, const char* key, int32_t value) {
    CCab inner;
    inner.PutInt(key, value);
    CCab outer;
    outer.PutCab(section, inner);
    return outer;
}

TEST_F(PrefTest, CompositionDumpsByteForByte) {
    PrefContextComposition empty;
    EXPECT_EQ(empty.ToText(), "<CompositionList></CompositionList>");

    PrefContextComposition one;
    one.PushBack(CabPrefContext(Sections("S", "k", 1)));
    one.SetDefaults(new HxPKI::DefaultPrefContext());
    EXPECT_EQ(one.ToText(), "<CompositionList>\n"
                            "<Cab><Entry Key=\"S\">\n"
                            "  <Cab><Entry Key=\"k\" Number Val = 1</Entry>\n"
                            "  </Cab>\n"
                            "</Entry>\n"
                            "</Cab>\n"
                            "<DefaultPrefs>\n"
                            "<Cab></Cab>\n"
                            "</DefaultPrefs></CompositionList>");

    PrefContextComposition stacked;
    stacked.SetCertStack(new CertStackPrefContext());
    stacked.PushBack(CPrefContext());
    EXPECT_EQ(stacked.ToText(), "<CompositionList>\n<CertStack>\n<CertStackPrefList>\n"
                                "</CertStackPrefList></CertStack></CompositionList>")
        << "an empty wrapper dumps empty text";
}

// A context that answers one key and records the certificates pushed to it.
class Recording : public CabPrefContext {
public:
    Recording(const CCab& cab, std::vector<std::string>& log, std::string name)
        : CabPrefContext(cab), log_(&log), name_(std::move(name)) {}
    void ResetCertificates() override { log_->push_back(name_ + ":clear"); }
    void PushCertificate(const HxCrypt::IBaseCert&) override { log_->push_back(name_ + ":push"); }
    Recording* Clone() const override { return new Recording(*this); }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

class RecordingDefaults : public HxPKI::DefaultPrefContext {
public:
    explicit RecordingDefaults(std::vector<std::string>& log) : log_(&log) {}
    void PushCertificate(const HxCrypt::IBaseCert&) override { log_->push_back("defaults:push"); }
    void ResetCertificates() override { log_->push_back("defaults:clear"); }

private:
    std::vector<std::string>* log_;
};

TEST_F(PrefTest, CompositionLookupOrderAndCertificateForwarding) {
    Section("HxPKI").PutInt("OnlyHere", 5);
    Section("Orvane_TSPProvider").PutInt("ReqRevCheck", 9);
    std::vector<std::string> log;
    PrefContextComposition c;
    c.SetDefaults(new RecordingDefaults(log));
    c.SetCertStack(new CertStackPrefContext());
    HxPKI::AppendPrefContext(
        c, Recording(Sections("Orvane_TSPProvider", "ReqRevCheck", 1), log, "back"));
    HxPKI::AddCertPrefs(c,
                        Recording(Sections("Orvane_TSPProvider", "ReqRevCheck", 2), log, "front"));

    EXPECT_EQ(c.GetInt("Orvane_TSPProvider", "ReqRevCheck", 0), 2) << "the front one answers";
    EXPECT_EQ(c.GetInt("HxPKI", "OnlyHere", 0), 5) << "a key only the store holds";
    EXPECT_TRUE(c.HasPref("HxPKI", "OnlyHere"));
    EXPECT_FALSE(c.HasPref("HxPKI", "Nowhere"));
    EXPECT_EQ(c.GetInt("HxPKI", "Nowhere", 42), 42);
    EXPECT_EQ(c.GetText("HxPKI", "Nowhere"), "");
    EXPECT_EQ(c.GetCab("HxPKI", "Nowhere").NumKeys(), 0u);

    const HxCrypt::CCert cert(Load("plain.der"));
    c.PushCertificate(cert);
    c.ResetCertificates();
    EXPECT_EQ(log,
              (std::vector<std::string>{"front:push", "back:push", "front:clear", "back:clear"}))
        << "the default context is not told";

    // A copy holds copies: what is pushed to it is not seen by the first.
    std::unique_ptr<PrefContextComposition> copy(c.Clone());
    EXPECT_EQ(copy->GetInt("Orvane_TSPProvider", "ReqRevCheck", 0), 2);
    EXPECT_NE(copy->CertStack(), c.CertStack());
}

TEST_F(PrefTest, EmptyWrapperAnswersNothing) {
    const CPrefContext empty;
    EXPECT_FALSE(empty.HasPref("HxPKI", "Verify:ReqRevCheck"));
    EXPECT_TRUE(empty.GetBool("a", "b", true));
    EXPECT_FALSE(empty.GetBool("a", "b", false));
    EXPECT_EQ(empty.GetInt("a", "b", -3), -3);
    EXPECT_EQ(empty.GetText("a", "b"), "");
    EXPECT_EQ(empty.GetCab("a", "b").NumKeys(), 0u);
    EXPECT_EQ(empty.ToText(), "");
    CPrefContext copy(empty);
    copy = empty;
    EXPECT_TRUE(copy.IsEmpty());
}

TEST_F(PrefTest, CabinetContextReadsCompoundKeysAndToleratesOtherTypes) {
    CCab verify;
    verify.PutInt("ReqRevCheck", 1);
    verify.PutBool("Flag", true);
    verify.PutString("Name", "text");
    CCab section;
    section.PutCab("Verify", verify);
    section.PutInt("Plain", 4);
    CCab cab;
    cab.PutCab("HxPKI", section);
    const CabPrefContext c(cab);
    struct Case {
        const char* key;
        bool has;
        int32_t asInt;
        bool asBool;
        const char* asText;
    } const cases[] = {
        {"Verify:ReqRevCheck", true, 1, false, ""},
        {"Verify:Flag", true, -1, true, ""},
        {"Verify:Name", true, -1, false, "text"},
        {"Plain", true, 4, false, ""},
        {"Verify", true, -1, false, ""},
        {"Verify:Missing", false, -1, false, ""},
        {"Missing:ReqRevCheck", false, -1, false, ""},
        {"Plain:Deeper", false, -1, false, ""},
        {"ReqRevCheck", false, -1, false, ""},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(c.HasPref("HxPKI", k.key), k.has) << k.key;
        EXPECT_EQ(c.GetInt("HxPKI", k.key, -1), k.asInt) << k.key;
        EXPECT_EQ(c.GetBool("HxPKI", k.key, false), k.asBool) << k.key;
        EXPECT_EQ(c.GetText("HxPKI", k.key), k.asText) << k.key;
    }
    EXPECT_EQ(c.GetCab("HxPKI", "Verify").GetInt("ReqRevCheck"), 1);
    EXPECT_FALSE(c.HasPref("Other", "Plain"));
}

// --- validity model ---

TEST_F(PrefTest, ValidityModelOfOpensslCertificates) {
    const HxCrypt::CCert chain(Load("chainmodel.der")), shell(Load("shellmodel.der")),
        plain(Load("plain.der"));
    HxPKI::ValidityModelCertificatePrefContext vm;
    const char* S = "Orvane_Validation";
    const char* K = "ValidityModel";
    EXPECT_FALSE(vm.HasPref(S, K));
    vm.PushCertificate(plain);
    EXPECT_FALSE(vm.HasPref(S, K)) << "no extension, no claim";
    EXPECT_EQ(vm.GetInt(S, K, 7), 7);
    vm.PushCertificate(chain);
    EXPECT_TRUE(vm.HasPref(S, K));
    EXPECT_EQ(vm.GetInt(S, K, 7), 1);
    EXPECT_FALSE(vm.HasPref("Orvane_ChainBuilder", K)) << "only its own section";
    EXPECT_EQ(vm.GetInt("Orvane_ChainBuilder", K, 7), 7);
    vm.PushCertificate(plain);
    EXPECT_EQ(vm.GetInt(S, K, 7), 1) << "the last certificate that has one";
    vm.PushCertificate(shell);
    EXPECT_EQ(vm.GetInt(S, K, 7), 0) << "any other model";
    std::unique_ptr<HxPKI::IPrefContext> copy(vm.Clone());
    vm.ResetCertificates();
    EXPECT_FALSE(vm.HasPref(S, K));
    EXPECT_EQ(vm.GetInt(S, K, 7), 7);
    EXPECT_EQ(copy->GetInt(S, K, 7), 0);
    EXPECT_EQ(vm.ToText(), "no fcn available");
}

TEST_F(PrefTest, OperationContextTakesTheValidityModelAndOverrides) {
    std::unique_ptr<PrefContextComposition> prefs(HxPKI::PrefContext::Create());
    EXPECT_FALSE(prefs->HasPref("Orvane_Validation", "ValidityModel"));
    prefs->PushCertificate(HxCrypt::CCert(Load("chainmodel.der")));
    EXPECT_EQ(prefs->GetInt("Orvane_Validation", "ValidityModel", 5), 1);
    HxPKI::AddCertPrefs(*prefs, CabPrefContext(Sections("Orvane_Validation", "ValidityModel", 3)));
    EXPECT_EQ(prefs->GetInt("Orvane_Validation", "ValidityModel", 5), 3);
    prefs->ResetCertificates();
    EXPECT_EQ(prefs->GetInt("Orvane_Validation", "ValidityModel", 5), 3);
}

// --- certificate preferences ---

// The subject key identifier openssl wrote into the certificate, as upper-case hex.
std::string OpensslKeyIdentifier(const std::string& fixture) {
    const std::string out = Shell("openssl x509 -inform DER -noout -ext subjectKeyIdentifier -in " +
                                  Quote(Fixture(fixture).string()));
    std::string hex;
    for (char c : out.substr(out.find('\n') + 1))
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += static_cast<char>(std::toupper(c));
    return hex;
}

CCab Entry(int32_t value, std::optional<int32_t> start = std::nullopt,
           std::optional<int32_t> end = std::nullopt, bool reqRevCheck = true) {
    CCab e;
    e.PutInt("Value", value);
    if (start) e.PutInt("Start", *start);
    if (end) e.PutInt("End", *end);
    if (reqRevCheck) e.PutBool("ReqRevCheck", true);
    return e;
}

// "CustomCertPrefs" of section "HxPKI": certKey -> "HxPKI" -> "Verify" -> the entries.
void StoreCertPrefs(const std::string& certKey, std::initializer_list<CCab> entries) {
    CCab list;
    unsigned long i = 0;
    for (const CCab& e : entries)
        list.PutCab(HxUtil::CCabKey(i++), e);
    CCab keys;
    keys.PutCab("Verify", list);
    CCab sections;
    sections.PutCab("HxPKI", keys);
    CCab custom;
    custom.PutCab(certKey.c_str(), sections);
    PkiTest::Section("HxPKI").PutCab("CustomCertPrefs", custom);
}

class CertPrefTest : public PrefTest {
protected:
    const char* S = "HxPKI";
};

TEST_F(CertPrefTest, TheKeyIsTheKeyIdentifierOrAPolicy) {
    const HxCrypt::CCert signer(Load("signer.der")), policy(Load("policy.der"));
    const std::string ski = OpensslKeyIdentifier("signer.der");
    ASSERT_EQ(ski.size(), 40u);
    CCab prefs;
    prefs.PutInt(ski.c_str(), 1);
    prefs.PutInt("312E322E332E342E350000", 1);
    EXPECT_EQ(CertStackPrefContext::CertKey(signer, prefs), ski.c_str());
    EXPECT_EQ(CertStackPrefContext::CertKey(policy, prefs), "312E322E332E342E350000");
    EXPECT_EQ(CertStackPrefContext::CertKey(signer, CCab()), "");
    EXPECT_EQ(CertStackPrefContext::OIDKey(HxUtil::CText("1.2.3.4.5")), "312E322E332E342E350000");
}

TEST_F(CertPrefTest, EntriesStartAndEndWithThePushes) {
    const HxCrypt::CCert signer(Load("signer.der")), other(Load("chainmodel.der"));
    StoreCertPrefs(OpensslKeyIdentifier("signer.der"),
                   {Entry(10), Entry(11, 1), Entry(12, std::nullopt, 1),
                    Entry(13, std::nullopt, std::nullopt, false)});
    CertStackPrefContext stack;
    EXPECT_FALSE(stack.HasPref(S, "Verify:ReqRevCheck"));
    stack.PushCertificate(signer);
    // The highest number comes first: 13 (no "ReqRevCheck"), 12 (ends after one more push),
    // 11 (visible from the next push on), 10.
    EXPECT_EQ(stack.GetInt(S, "Verify:ReqRevCheck", -1), 12);
    EXPECT_EQ(stack.GetInt(S, "Verify", -1), 13) << "without a rest any entry matches";
    EXPECT_FALSE(stack.HasPref(S, "Verify:Other"));
    EXPECT_FALSE(stack.HasPref("Orvane_TSPProvider", "Verify:ReqRevCheck"));
    stack.ToText();
    stack.ToText(); // a dump does not age the entries
    stack.PushCertificate(other);
    EXPECT_EQ(stack.GetInt(S, "Verify:ReqRevCheck", -1), 12) << "End 1 is still in force at age 1";
    stack.PushCertificate(other);
    EXPECT_EQ(stack.GetInt(S, "Verify:ReqRevCheck", -1), 11) << "12 is gone, 11 has started";
    stack.PushCertificate(signer);
    EXPECT_EQ(stack.GetInt(S, "Verify:ReqRevCheck", -1), 12) << "newer entries shadow older ones";
    EXPECT_TRUE(stack.GetBool(S, "Verify:ReqRevCheck", true)) << "Value is an integer";
    EXPECT_FALSE(stack.GetBool(S, "Verify:ReqRevCheck", false));

    CertStackPrefContext copy(stack);
    copy.ResetCertificates();
    EXPECT_FALSE(copy.HasPref(S, "Verify:ReqRevCheck"));
    EXPECT_TRUE(stack.HasPref(S, "Verify:ReqRevCheck"));
}

TEST_F(CertPrefTest, WrapperCopiesAreIndependent) {
    StoreCertPrefs(OpensslKeyIdentifier("signer.der"), {Entry(10)});
    CPrefContext first{CertStackPrefContext()};
    CPrefContext second(first);
    second.PushCertificate(HxCrypt::CCert(Load("signer.der")));
    EXPECT_TRUE(second.HasPref(S, "Verify:ReqRevCheck"));
    EXPECT_FALSE(first.HasPref(S, "Verify:ReqRevCheck"));
    first = second;
    EXPECT_EQ(first.GetInt(S, "Verify:ReqRevCheck", -1), 10);
    const std::string dump = second.ToText().c_str();
    EXPECT_EQ(dump.rfind("<CertStackPrefList>\n<Cab>", 0), 0u) << dump;
    EXPECT_NE(dump.find("Number Val = 10"), std::string::npos) << dump;
}

// --- request preferences ---

TEST_F(PrefTest, RequestPreferenceDefaults) {
    const HxPKI::DefaultPrefContext store;
    const CabPrefContext nothing{CCab()};
    for (const HxPKI::IPrefContext* prefs :
         std::initializer_list<const HxPKI::IPrefContext*>{&store, &nothing}) {
        EXPECT_EQ(HxPKI::GetReqRevCheck(HxPKI::kSign, *prefs), 2);
        EXPECT_EQ(HxPKI::GetReqRevCheck(HxPKI::kVerify, *prefs), 2);
        EXPECT_EQ(HxPKI::GetReqRevCheck(HxPKI::kEncrypt, *prefs), 0);
        EXPECT_EQ(HxPKI::GetReqRevCheck(HxPKI::kDecrypt, *prefs), 0);
        EXPECT_FALSE(HxPKI::GetReqSigProp(HxPKI::kSign, *prefs));
        EXPECT_FALSE(HxPKI::GetReqSigProp(HxPKI::kVerify, *prefs));
        EXPECT_TRUE(HxPKI::GetRevCheckTrust(*prefs));
    }
}

TEST_F(PrefTest, RequestPreferenceLayoutReadsBack) {
    CCab cab;
    HxPKI::SetReqRevCheck(cab, HxPKI::kVerify, 0);
    EXPECT_EQ(cab.GetCab("HxPKI").GetCab("Verify").GetInt("ReqRevCheck"), 0);
    EXPECT_EQ(HxPKI::GetReqRevCheck(HxPKI::kVerify, CabPrefContext(cab)), 0);
    HxPKI::SetReqSigProp(cab, HxPKI::kVerify, true);
    HxPKI::SetReqRevCheck(cab, HxPKI::kSign, 1);
    HxPKI::SetReqSigProp(cab, HxPKI::kSign, true);
    HxPKI::SetReqRevCheck(cab, HxPKI::kVerify, 3); // replaces
    const CCab verify = cab.GetCab("HxPKI").GetCab("Verify");
    EXPECT_EQ(verify.NumKeys(), 2u) << "both flags in one operation cabinet";
    EXPECT_TRUE(verify.GetBool("ReqSigPropVerification"));
    EXPECT_TRUE(cab.GetCab("HxPKI").GetCab("Sign").GetBool("ReqSigPropRetrieval"));
    const CabPrefContext c(cab);
    EXPECT_EQ(HxPKI::GetReqRevCheck(HxPKI::kVerify, c), 3);
    EXPECT_EQ(HxPKI::GetReqRevCheck(HxPKI::kSign, c), 1);
    EXPECT_TRUE(HxPKI::GetReqSigProp(HxPKI::kVerify, c));
    EXPECT_TRUE(HxPKI::GetReqSigProp(HxPKI::kSign, c));
    EXPECT_EQ(HxPKI::GetReqRevCheck(HxPKI::kDecrypt, c), 0);

    // The same layout in the host's store, read through the portable getters.
    Section("HxPKI").PutCab("Verify", verify);
    EXPECT_EQ(HxPKI::GetReqRevCheck(HxPKI::kVerify, HxPKI::DefaultPrefContext()), 3);
    EXPECT_TRUE(Jq_PrefsHasKey("HxPKI", "Verify:ReqSigPropVerification"));
    EXPECT_FALSE(Jq_PrefsHasKey("HxPKI", "Verify:ReqSigPropVerification:Deeper"));
    EXPECT_FALSE(Jq_PrefsHasKey("HxPKI", "Sign:ReqRevCheck"));
}

TEST_F(PrefTest, RevCheckTrustReadsABooleanOrAnInteger) {
    struct Case {
        const char* name;
        std::function<void(CCab&)> put;
        bool expected;
    } const cases[] = {
        {"absent", [](CCab&) {}, true},
        {"boolean false", [](CCab& v) { v.PutBool("RevCheckTrust", false); }, false},
        {"boolean true", [](CCab& v) { v.PutBool("RevCheckTrust", true); }, true},
        {"integer 0", [](CCab& v) { v.PutInt("RevCheckTrust", 0); }, false},
        {"integer 5", [](CCab& v) { v.PutInt("RevCheckTrust", 5); }, true},
        {"a text", [](CCab& v) { v.PutString("RevCheckTrust", "0"); }, true},
    };
    for (const Case& c : cases) {
        CCab verify;
        c.put(verify);
        CCab section;
        section.PutCab("Verify", verify);
        CCab cab;
        cab.PutCab("HxPKI", section);
        EXPECT_EQ(HxPKI::GetRevCheckTrust(CabPrefContext(cab)), c.expected) << c.name;
        Section("HxPKI").PutCab("Verify", verify);
        EXPECT_EQ(HxPKI::GetRevCheckTrust(HxPKI::DefaultPrefContext()), c.expected) << c.name;
    }
}

TEST_F(PrefTest, TimeStampVerificationOverrides) {
    for (auto [stored, expected] :
         {std::pair{std::optional<int32_t>{}, 1}, std::pair{std::optional<int32_t>{3}, 3}}) {
        if (stored) Section("Orvane_TSPProvider").PutInt("ReqRevCheck", *stored);
        const CabPrefContext overrides(
            HxPKI::MakeTimeStampVerifyPrefs(HxPKI::DefaultPrefContext()));
        EXPECT_EQ(overrides.GetInt("HxPKI", "Verify:ReqRevCheck", -1), expected);
        EXPECT_TRUE(overrides.HasPref("HxPKI", "Verify:ReqSigPropVerification"));
        EXPECT_FALSE(overrides.GetBool("HxPKI", "Verify:ReqSigPropVerification", true));
    }
}

TEST_F(PrefTest, UniqueIdentifiers) {
    const std::string a = HxUtil::ToString(HxPKI::NewUniqueID()).c_str();
    const std::string b = HxUtil::ToString(HxPKI::NewUniqueID()).c_str();
    EXPECT_NE(a, b);
    for (const std::string& id : {a, b}) {
        EXPECT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
    }
}

// --- library ---

struct CountingTransport : HxPKI::ITransport {
    static HxPKI::ITransport* Make(const char*, const char*) { return new CountingTransport(); }
    ITransport* Clone() const override { return new CountingTransport(); }
    HxUtil::STLBasicString GetScheme() const override { return {}; }
    HxUtil::STLBasicString GetKind() const override { return {}; }
    void Send(HxPKI::Context&, const HxPKI::URL&, const HxUtil::IConstMem&, Output&,
              uint32_t) override {}
};

TEST_F(PrefTest, TransportTableLivesWithTheLibrary) {
    EXPECT_EQ(CodeOf([] { HxPKI::CreateTransport("http", "CRL"); }), HxPKI::kErrNoTransport);
    HxPKI::RegisterTransport("HTTP", "crl", &CountingTransport::Make);
    std::unique_ptr<HxPKI::ITransport> t(HxPKI::CreateTransport("Http", "CRL"));
    EXPECT_NE(dynamic_cast<CountingTransport*>(t.get()), nullptr);
    EXPECT_EQ(CodeOf([] { HxPKI::CreateTransport("http", "CERT"); }), HxPKI::kErrNoTransport);
    HxPKI::Terminate();
    EXPECT_FALSE(HxPKI::IsInitialized());
    EXPECT_EQ(CodeOf([] { HxPKI::CreateTransport("http", "CRL"); }), HxPKI::kErrNoTransport);
    HxPKI::Initialize();
    EXPECT_EQ(CodeOf([] { HxPKI::CreateTransport("http", "CRL"); }), HxPKI::kErrNoTransport)
        << "a new, empty table";
}

} // namespace
