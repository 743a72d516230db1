// The discovery run without user interface: what a path names, the bytes of hexadecimal
// digits, the choices the answers make (discovery kind, find location by kind, self-signed
// destination), the order in which appended steps run, steps of unknown kinds dropped, and the
// attributes step handed the whole answers cabinet.
#include "PkiTestSupport.h"

#include <HxPKI/Discovery.h>
#include <HxPKI/HeadlessWorkflow.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

using namespace pkitest;
using namespace HxPKI;

namespace {

std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// A step of a kind the headless sink does not know.
class Unknown : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    void Accept(HxUtil::BaseVisitor& v) override { HxUtil::AcceptAs<Unknown>(*this, v); }
    void Accept(HxUtil::BaseVisitor& v) const override { HxUtil::AcceptAs<const Unknown>(*this, v); }
    void complete(HxUtil::Workflow&) override { Log().push_back("unknown"); }
};

// An attributes step that logs its name and what its cabinet holds when it completes; "A"
// appends "C".
class Attributes : public CollectSelfSignedAttributesStep {
public:
    explicit Attributes(std::string name) : name_(std::move(name)) {}
    void complete(HxUtil::Workflow& w) override {
        Log().push_back(name_ + (GetCertSpec()->KnownKey("oRDN") ? " with oRDN" : ""));
        CollectSelfSignedAttributesStep::complete(w);
        if (name_ == "A") HxUtil::AppendStep(w, std::make_unique<Attributes>("C"));
    }

private:
    std::string name_;
};

// An offer that logs when it starts and appends A, an unknown step and B.
template <class Base> class Offer : public HxUtil::CBase, public Base {
public:
    Offer(std::string id, uint32_t kind) : id_(std::move(id)), kind_(kind) {}
    const char* GetID() const override { return id_.c_str(); }
    uint32_t Kind() const { return kind_; }
    void StartWorkflow(HxUtil::Workflow& w) override {
        Log().push_back("start " + id_);
        HxUtil::AppendStep(w, std::make_unique<Attributes>("A"));
        HxUtil::AppendStep(w, std::make_unique<Unknown>());
        HxUtil::AppendStep(w, std::make_unique<Attributes>("B"));
    }

private:
    std::string id_;
    uint32_t kind_;
};

class Location : public Offer<IFindLocation> {
public:
    using Offer::Offer;
    uint32_t GetKind() const override { return Kind(); }
};
using Destination = Offer<ISelfSignedDestination>;

// Find locations of the kinds 3, 1 and 0 in that order; the two self-signed destinations.
class Offerer : public FakeCredProvider {
public:
    Offerer() : FakeCredProvider("Orvane_Offerer") {}
    bool CanFindLocations(HxUtil::MultiSession&) override { return true; }
    void GetFindLocations(HxUtil::MultiSession&,
                          HxUtil::IOutputIterator<IFindLocation*>& sink) override {
        for (uint32_t kind : {3u, 1u, 0u})
            sink.Put(new Location("kind" + std::to_string(kind), kind));
    }
    bool CanCreateSelfSigned(HxUtil::MultiSession&) override { return true; }
    void GetSelfSignedDestinations(HxUtil::MultiSession&,
                                   HxUtil::IOutputIterator<ISelfSignedDestination*>& sink) override {
        for (const char* id : {"Orvane_MSCAPI_SSD", "Orvane_NewP12File"})
            sink.Put(new Destination(id, 0));
    }
};

class Headless : public PkiTest {
protected:
    void SetUp() override {
        PkiTest::SetUp();
        Log().clear();
        offerer = std::make_unique<Offerer>();
        offerer->Register();
    }
    // A discovery run over the answers: its status, and the log.
    int32_t Run(const HxUtil::CCab& answers) {
        Context context;
        HeadlessWorkflowDriver driver(&context, answers);
        StartDiscoveryWorkflow(driver, true);
        const int32_t status = driver.run();
        spec.reset();
        if (auto held = driver.take<CertSpecHolder>(kCertSpecKey))
            if (held->get()) spec = std::make_unique<HxUtil::CCab>(*held->get());
        return status;
    }
    std::unique_ptr<Offerer> offerer;
    std::unique_ptr<HxUtil::CCab> spec; // the certificate specification left in the store
};

TEST_F(Headless, WhatAPathNames) {
    struct Case {
        const char* path;
        HeadlessPathKind kind;
    } cases[] = {{"id.p12", HeadlessPathKind::kFile},
                 {"/home/u/ID.P12", HeadlessPathKind::kFile},
                 {"C:\\ids\\mine.Pfx", HeadlessPathKind::kFile},
                 {"old.dov", HeadlessPathKind::kFile},
                 {"/usr/lib/softhsm/libsofthsm2.so", HeadlessPathKind::kModule},
                 {"opensc-pkcs11.dll", HeadlessPathKind::kModule},
                 {"/home/u/noextension", HeadlessPathKind::kNothing},
                 {"/home/u.d/noextension", HeadlessPathKind::kNothing},
                 {".p12", HeadlessPathKind::kNothing},
                 {"name.", HeadlessPathKind::kNothing},
                 {"", HeadlessPathKind::kNothing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ClassifyHeadlessPath(c.path), c.kind);
    }
}

TEST_F(Headless, HexadecimalBytes) {
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {{"", {}},
                 {"0a0B", {0x0A, 0x0B}},
                 {"0a\r\n0b ff", {0x0A, 0x0B, 0xFF}},
                 {"abc", {0xAB, 0xC0}},
                 {"zz-9", {0x90}},
                 {"x", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const HxUtil::CMemBlob got = DecodeHeadlessHex(c.text);
        EXPECT_EQ(std::vector<uint8_t>(got.Data(), got.Data() + got.Size()), c.bytes);
    }
}

TEST_F(Headless, TheAnswersChooseAndAppendedStepsRunInOrder) {
    using Log_ = std::vector<std::string>;
    const Log_ ran = {"A", "C", "B"};
    auto with = [](Log_ head, const Log_& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    struct Case {
        const char* what;
        std::function<void(HxUtil::CCab&)> fill;
        int32_t status;
        Log_ log;
    } cases[] = {
        {"a file path: the file location",
         [](HxUtil::CCab& c) { c.PutString("cDIPath", "/ids/a.p12"); }, 0,
         with({"start kind0"}, ran)},
        {"a module path: the token location",
         [](HxUtil::CCab& c) { c.PutString("cDIPath", "/lib/p11.so"); }, 0,
         with({"start kind1"}, ran)},
        {"bytes in memory: the file location",
         [](HxUtil::CCab& c) { c.PutString("cPFX", "00"); }, 0, with({"start kind0"}, ran)},
        {"bytes and a token label: the token location",
         [](HxUtil::CCab& c) {
             c.PutString("cPFX", "00");
             c.PutString("cTokenLabel", "T");
         },
         0, with({"start kind1"}, ran)},
        {"a path naming nothing and a slot: the token location",
         [](HxUtil::CCab& c) {
             c.PutString("cDIPath", "/ids/noextension");
             c.PutInt("iSlotID", 0);
         },
         0, with({"start kind1"}, ran)},
        {"nothing named: no location, the run stops", [](HxUtil::CCab&) {}, 2, {}},
        {"a roaming address decides before a file path (no roaming provider: the run stops)",
         [](HxUtil::CCab& c) {
             c.PutString("cDIPath", "/ids/a.p12");
             c.PutString("cURI", "https://rc.example/");
         },
         2, {}},
        {"a subject: the new-file destination with a path",
         [](HxUtil::CCab& c) {
             c.PutCab("oRDN", HxUtil::CCab());
             c.PutString("cDIPath", "/ids/new.p12");
         },
         0, {"start Orvane_NewP12File", "A with oRDN", "C with oRDN", "B with oRDN"}},
        {"a subject without a path: the other destination",
         [](HxUtil::CCab& c) { c.PutCab("oRDN", HxUtil::CCab()); }, 0,
         {"start Orvane_MSCAPI_SSD", "A with oRDN", "C with oRDN", "B with oRDN"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log().clear();
        HxUtil::CCab answers;
        c.fill(answers);
        EXPECT_EQ(Run(answers), c.status);
        EXPECT_EQ(Log(), c.log) << "the unknown step never runs";
    }
    // The attributes step keeps a copy of the whole cabinet for what follows.
    ASSERT_NE(spec, nullptr);
    EXPECT_TRUE(spec->KnownKey("oRDN"));
}

// A headless run nests no other driver, whatever the mechanism.
TEST_F(Headless, NoNestedDriver) {
    Context context;
    HeadlessWorkflowDriver driver(&context, HxUtil::CCab());
    for (const char* mechanism : {"Tqrv-QnA", "PLAIN", static_cast<const char*>(nullptr)}) {
        std::unique_ptr<HxUtil::Workflow> nested(driver.createNestedDriver(mechanism));
        EXPECT_EQ(nested, nullptr) << (mechanism ? mechanism : "(none)");
    }
}

// The certificate specification takes the request but neither the password nor the bytes of
// a file: the builder reads neither, and the file step reads both from the request.
TEST_F(Headless, TheSpecificationLeavesOutThePasswordAndTheFileBytes) {
    HxUtil::CCab answers;
    answers.PutCab("oRDN", HxUtil::CCab());
    answers.PutString("cDIPath", "/ids/new.p12");
    answers.PutString("cPassword", "secret-pass");
    answers.PutString("cPFX", "3082");
    answers.PutString("cOrganization", "Co");
    EXPECT_EQ(Run(answers), 0);
    ASSERT_NE(spec, nullptr);
    EXPECT_TRUE(spec->KnownKey("oRDN"));
    EXPECT_TRUE(spec->KnownKey("cDIPath"));
    EXPECT_TRUE(spec->KnownKey("cOrganization"));
    EXPECT_FALSE(spec->KnownKey("cPassword"));
    EXPECT_FALSE(spec->KnownKey("cPFX"));
    EXPECT_TRUE(answers.KnownKey("cPassword")) << "the request itself is not changed";
}

// A new digital-ID file goes only where nothing is yet, into a folder that exists.
TEST_F(Headless, ANewFileNeitherReplacesOneNorMakesFolders) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("headless-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "old.p12") << "keys";
    HeadlessServices services;
    struct Case {
        std::filesystem::path path;
        bool allowed;
    } cases[] = {{dir / "new.p12", true},
                 {dir / "old.p12", false},
                 {dir, false},
                 {dir / "missing" / "new.p12", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(services.NewFileAllowed(HxUtil::CText(c.path.string().c_str())), c.allowed);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
