// The discovery workflow through the test driver: the first choice's options and what each
// choice appends (a table over scripted providers offering locations and destinations), the
// results and the certificate specification in the store, and the results step as an
// observer and as a visited step.
#include "PkiTestSupport.h"

#include "WorkflowTestDriver.h"

#include <HxPKI/Discovery.h>

using namespace pkitest;
using namespace HxPKI;
using workflowtest::TestDriver;

namespace {

// Runs the discovery workflow with scripted parts and compares the trail they leave in this log. A
// provider offers locations and destinations, an offer that is followed appends a Marker step, and
// the marker writes its name when it completes. The answers given to the driver add what each step
// showed at that moment, so the log has options, choices and appended steps in the order they
// occurred. The log is one static list for all tests and has to be cleared before each run.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// A step that only records that it ran.
class Marker : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    explicit Marker(std::string name) : name_(std::move(name)) {}
    void Accept(HxUtil::BaseVisitor& v) override { HxUtil::AcceptAs<Marker>(*this, v); }
    void Accept(HxUtil::BaseVisitor& v) const override { HxUtil::AcceptAs<const Marker>(*this, v); }
    // Logged on completion and not when the step is appended, so a step that was added but not
    // reached leaves no trace.
    void complete(HxUtil::Workflow&) override { Log().push_back(name_); }

private:
    std::string name_;
};

// Serves as a find location or as a self-signed destination, depending on Base. Following it
// appends a marker with the offer's own name, so the log tells which offer was taken.
template <class Base> class Offer : public HxUtil::CBase, public Base {
public:
    explicit Offer(std::string name) : name_(std::move(name)) {}
    const char* GetID() const override { return name_.c_str(); }
    void StartWorkflow(HxUtil::Workflow& w) override {
        HxUtil::AppendStep(w, std::make_unique<Marker>(name_));
    }

private:
    std::string name_;
};

// A provider with a number of find locations and self-signed destinations; a refresh
// announces its credentials as added.
class Offerer : public FakeCredProvider {
public:
    Offerer(std::string id, int locations, int destinations)
        : FakeCredProvider(std::move(id)), locations_(locations), destinations_(destinations) {}
    bool CanFindLocations(HxUtil::MultiSession&) override { return locations_ > 0; }
    void GetFindLocations(HxUtil::MultiSession&,
                          HxUtil::IOutputIterator<IFindLocation*>& sink) override {
        // The sink receives new objects and the provider keeps no pointer to them. Their names
        // count from zero, as in "Orvane_A.loc0".
        for (int i = 0; i < locations_; ++i)
            sink.Put(new Offer<IFindLocation>(std::string(GetID()) + ".loc" + std::to_string(i)));
    }
    bool CanCreateSelfSigned(HxUtil::MultiSession&) override { return destinations_ > 0; }
    void
    GetSelfSignedDestinations(HxUtil::MultiSession&,
                              HxUtil::IOutputIterator<ISelfSignedDestination*>& sink) override {
        for (int i = 0; i < destinations_; ++i)
            sink.Put(new Offer<ISelfSignedDestination>(std::string(GetID()) + ".dest" +
                                                       std::to_string(i)));
    }
    // Taken when the provider itself is chosen instead of one of its offers, as with the roaming
    // provider, whose row expects ".steps" in the log.
    void StartAddWorkflow(HxUtil::Workflow& w) override {
        HxUtil::AppendStep(w, std::make_unique<Marker>(std::string(GetID()) + ".steps"));
    }
    void Refresh(HxUtil::MultiSession& store, bool) override {
        // Every credential the provider holds is announced again, known or not. A
        // RefreshResultsStep that is listening collects them, which is how two credentials become
        // "results 2".
        for (auto it = CredentialsBegin(store), end = CredentialsEnd(store); !(it == end); ++it)
            NotifyCredentialAdded(Credential(&store, this, it));
    }

private:
    int locations_, destinations_;
};

struct ProviderSpec {
    const char* id;
    int locations, destinations, credentials;
};

class Discovery : public PkiTest {
protected:
    void SetUp() override {
        PkiTest::SetUp();
        Log().clear();
    }
    // The vector owns the providers, which register themselves by address, so they must stay in it
    // for as long as a context uses them. Credentials are added before the registration.
    void Make(const std::vector<ProviderSpec>& specs) {
        for (const ProviderSpec& s : specs) {
            providers.push_back(std::make_unique<Offerer>(s.id, s.locations, s.destinations));
            for (int i = 0; i < s.credentials; ++i)
                providers.back()->AddCredential(Load("signer.der"));
            providers.back()->Register();
        }
    }
    std::vector<std::unique_ptr<Offerer>> providers;
};

// Answers each step: the first choice (after its prepare), the second offer of a choice
// step, and a results step by its count.
TestDriver::Answer Answering(uint32_t choice) {
    return [choice](HxUtil::IWorkflowStep& step) {
        if (auto* first = dynamic_cast<ChooseDiscoveryWorkflowStep*>(&step)) {
            // Written before the choice is set, so it shows what prepare() offered and not what
            // the answer made of it.
            Log().push_back("options " + std::to_string(first->GetOptions()));
            // A choice of 0 leaves the step as prepare() left it. That is how the rows with a
            // preset find out whether the preset survived.
            if (choice) first->SetChoice(choice);
        } else if (auto* locations = dynamic_cast<ChooseFindLocationStep*>(&step)) {
            std::string names = "choose";
            for (IFindLocation* l : locations->GetOffers())
                names += std::string(" ") + l->GetID();
            Log().push_back(names);
            // Indexes start at zero, so this takes the second offer. With one offer the step does
            // not appear at all, and the log then has no "choose" line.
            locations->Select(1);
        } else if (auto* results = dynamic_cast<RefreshResultsStep*>(&step)) {
            Log().push_back("results " + std::to_string(results->Count()));
        }
    };
}

// The options are bits: 1 for find locations, 2 for the roaming provider, 4 for self-signed. A
// provider with locations and a destination next to the roaming one gives 1 + 2 + 4 = 7. The
// refresh, 8, is accepted as a choice but does not appear among the options.
TEST_F(Discovery, ChoicesOfferedAndWhatTheyAppend) {
    struct Case {
        const char* what;
        std::vector<ProviderSpec> providers;
        bool selfSigned;
        uint32_t preset; // chosen before the step is prepared
        uint32_t choice; // chosen after
        // 0 in the rows where the chosen path ran to its end, 2 where no valid choice was left or
        // the refresh found nothing.
        int32_t status;
        std::vector<std::string> log;
        const char* reason;
    };
    const Case cases[] = {
        {"no providers", {}, true, 0, 0, 2, {"options 0"}, ""},
        {"a choice no longer offered is reset", {}, true, 1, 0, 2, {"options 0"}, ""},
        {"a refresh choice made before prepare is reset",
         {{"Orvane_A", 0, 0, 1}},
         true,
         8,
         0,
         2,
         {"options 0"},
         ""},
        {"only the roaming provider",
         {{kRoamingProviderID, 0, 0, 0}},
         true,
         0,
         2,
         0,
         {"options 2", std::string(kRoamingProviderID) + ".steps"},
         ""},
        // Chosen anyway after prepare: not taken.
        {"self-signed not allowed", {{"Orvane_A", 1, 1, 0}}, false, 0, 4, 2, {"options 1"}, ""},
        {"one location adds its steps at once",
         {{"Orvane_A", 1, 0, 0}},
         true,
         0,
         1,
         0,
         {"options 1", "Orvane_A.loc0"},
         ""},
        {"two locations in provider order",
         {{"Orvane_b", 1, 0, 0}, {"Orvane_A", 1, 0, 0}},
         true,
         0,
         1,
         0,
         {"options 1", "choose Orvane_A.loc0 Orvane_b.loc0", "Orvane_b.loc0"},
         ""},
        {"one destination",
         {{"Orvane_A", 0, 1, 0}},
         true,
         0,
         4,
         0,
         {"options 4", "Orvane_A.dest0"},
         ""},
        {"every option",
         {{"Orvane_A", 2, 1, 0}, {kRoamingProviderID, 0, 0, 0}},
         true,
         0,
         4,
         0,
         {"options 7", "Orvane_A.dest0"},
         ""},
        {"a refresh that finds nothing",
         {{"Orvane_A", 0, 0, 0}},
         true,
         0,
         8,
         2,
         {"options 0"},
         kNoCredentialsFound},
        {"a refresh that finds IDs",
         {{"Orvane_A", 0, 0, 2}},
         true,
         0,
         8,
         0,
         {"options 0", "results 2"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log().clear();
        providers.clear();
        // Without this the registry would still list the providers of the row before, and the
        // options would include theirs.
        HxPKI::SPIRegistry::Destroy();
        Make(c.providers);
        Context context;
        TestDriver driver(&context, Answering(c.choice));
        StartDiscoveryWorkflow(driver, c.selfSigned);
        // This has to happen between the start, which appends the first step, and run(), which
        // prepares it. Preparing drops a choice that is not among the options: a preset of 1
        // without providers ends with "options 0" and status 2.
        if (c.preset) driver.firstOf<ChooseDiscoveryWorkflowStep>()->SetChoice(c.preset);
        EXPECT_EQ(driver.run(), c.status);
        EXPECT_EQ(Log(), c.log);
        EXPECT_EQ(driver.lastReason, c.reason);
    }
}

TEST_F(Discovery, ResultsCollectInCallOrder) {
    Make({{"Orvane_A", 0, 0, 2}});
    Context context;
    TestDriver driver(&context);
    auto it = EnumCredentials(context);
    // A copy of the credential, so moving the iterator on the next line does not change it.
    const Credential first = *it;
    const Credential second = *++it;
    AddDiscoveryResult(driver, first);
    AddDiscoveryResult(driver, second);
    // Taking removes the entry from the store and makes the caller its owner, which is why the
    // lookup at the end finds nothing.
    std::unique_ptr<CredDiscoveryResults> results =
        driver.take<CredDiscoveryResults>(kCredDiscoveryResultsKey);
    ASSERT_TRUE(results);
    ASSERT_EQ(results->size(), 2u);
    EXPECT_TRUE(IsSameCredential(*results->front(), first));
    EXPECT_TRUE(IsSameCredential(*results->back(), second));
    EXPECT_EQ(driver.find(kCredDiscoveryResultsKey), nullptr);
}

// The cabinet has one owner at a time. prepare() takes it out of the store or makes an empty one,
// the step's user edits it in place, and complete() puts it back for the next step.
TEST_F(Discovery, CertificateSpecificationTravelsThroughTheStore) {
    Context context;
    TestDriver driver(&context);
    {
        CollectSelfSignedAttributesStep step;
        step.prepare(driver); // nothing stored: an empty cabinet
        ASSERT_NE(step.GetCertSpec(), nullptr);
        EXPECT_EQ(step.GetCertSpec()->NumKeys(), 0u);
        step.GetCertSpec()->PutInt("certspec:keysize", 2048);
        EXPECT_EQ(step.validate(driver).flag, 1);
        // The step gives its cabinet away here, so a pointer obtained earlier from GetCertSpec
        // must not be taken for the step's own afterwards.
        step.complete(driver);
        EXPECT_EQ(step.GetCertSpec(), nullptr);
    }
    CollectSelfSignedAttributesStep again;
    again.prepare(driver);
    EXPECT_EQ(again.GetCertSpec()->GetInt("certspec:keysize"), 2048);
    // The second step holds the cabinet now. If it were never completed, later steps would find no
    // specification in the store.
    EXPECT_EQ(driver.find(kCertSpecKey), nullptr);

    // An entry of another class is not taken and stays.
    struct Stranger : HxUtil::CBase, HxUtil::VirtualDestructor {};
    driver.put(kCertSpecKey, new Stranger);
    CollectSelfSignedAttributesStep third;
    third.prepare(driver);
    EXPECT_EQ(third.GetCertSpec()->NumKeys(), 0u);
    EXPECT_NE(dynamic_cast<Stranger*>(driver.find(kCertSpecKey)), nullptr);
}

TEST_F(Discovery, ResultsStepObservesWhileItLivesAndVisitsAsSelectAndAdd) {
    Make({{"Orvane_A", 0, 0, 1}});
    Context context;
    const Credential credential = *EnumCredentials(context);
    {
        // The constructor makes the step an observer of this context, so the notifications reach
        // it although no workflow is running.
        RefreshResultsStep step(context);
        NotifyCredentialAdded(credential);
        NotifyCredentialRemoved(credential); // a removed ID stays in the results
        EXPECT_EQ(step.Count(), 1u);
        EXPECT_EQ(Hex(step.CertificatesBegin()->getEncoded()), Hex(Load("signer.der")));
        // False means no objection: collecting an ID does not keep anyone from removing it.
        EXPECT_FALSE(step.MayRemoveCredential(credential));

        // Has no overload for RefreshResultsStep, yet is expected to handle it: the step presents
        // itself to visitors as a SelectAndAddCredentialsStep. A visitor written for that class
        // therefore needs no change.
        struct Knows : HxUtil::BaseVisitor,
                       HxUtil::Visitor<SelectAndAddCredentialsStep>,
                       HxUtil::Visitor<const SelectAndAddCredentialsStep> {
            int seen = 0, unhandled = 0;
            void Visit(SelectAndAddCredentialsStep&) override { ++seen; }
            void Visit(const SelectAndAddCredentialsStep&) override { ++seen; }
            void Unhandled() override { ++unhandled; }
        } knows;
        struct Blind : HxUtil::BaseVisitor {
            int unhandled = 0;
            void Unhandled() override { ++unhandled; }
        } blind;
        step.Accept(knows);
        // The cast selects the const Accept, which looks for the visitor of the const type.
        // Together with the call before it that makes the two visits counted below.
        static_cast<const RefreshResultsStep&>(step).Accept(knows);
        step.Accept(blind);
        EXPECT_EQ(knows.seen, 2);
        EXPECT_EQ(knows.unhandled, 0);
        EXPECT_EQ(blind.unhandled, 1);
    }
    // Gone: no longer an observer (the list left the store with it).
    EXPECT_EQ(context.GetSession(CredObservers::kKey), nullptr);
}

} // namespace
