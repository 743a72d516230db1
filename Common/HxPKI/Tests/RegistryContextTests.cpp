// The provider registry and the context's selection from it, as one table of configurations
// over one set of registered providers; the credential providers' sessions as the selection
// changes; the session store.
#include "PkiTestSupport.h"

#include <HxPKI/MultiSession.h>

#include <functional>

using namespace pkitest;
using HxPKI::Context;
using HxPKI::SPIRegistry;
using HxUtil::CCab;

namespace {

// The cast to IFace lets one helper serve each provider kind. An empty range gives an empty
// string, two providers give "A,B".
template <class T> std::string IDs(HxUtil::CIterator<T> it, const HxUtil::CIterator<T>& end) {
    std::string out;
    for (; !(it == end); ++it)
        out +=
            (out.empty() ? "" : ",") + std::string(static_cast<const HxPKI::IFace&>(*it).GetID());
    return out;
}

// What a context selected, kind by kind.
std::string Selection(const Context& c) {
    // All eight kinds stand in a fixed order, so one string comparison also catches a provider
    // that turns up under the wrong kind. An empty kind still prints its label.
    return "CB=" + IDs(c.CertGraphBuildersBegin(), c.CertGraphBuildersEnd()) +
           " RC=" + IDs(c.RevocationCheckersBegin(), c.RevocationCheckersEnd()) +
           " PK=" + IDs(c.PublicKeyOperationsBegin(), c.PublicKeyOperationsEnd()) +
           " CP=" + IDs(c.CredProvidersBegin(), c.CredProvidersEnd()) +
           " DP=" + IDs(c.DirProvidersBegin(), c.DirProvidersEnd()) +
           " AP=" + IDs(c.AuthPropProvidersBegin(), c.AuthPropProvidersEnd()) +
           " UP=" + IDs(c.UnauthPropProvidersBegin(), c.UnauthPropProvidersEnd()) +
           " UK=" + IDs(c.UnknownProvidersBegin(), c.UnknownProvidersEnd());
}

// Names providers for one kind of a configuration: Listed({"x", "y"}) holds "x" under key 0 and
// "y" under key 1.
CCab Listed(std::initializer_list<const char*> ids) {
    CCab cab;
    unsigned long i = 0;
    for (const char* id : ids)
        cab.PutString(HxUtil::CCabKey(i++), id);
    return cab;
}

// The expected strings depend on this set and on the order of registration. Two identifiers clash:
// crlAgain repeats that of crl, and plainDir that of plain, which is of another kind. Both come
// after the provider they repeat and so are refused.
class RegistryTest : public PkiTest {
protected:
    void SetUp() override {
        PkiTest::SetUp();
        for (auto* p :
             std::initializer_list<HxPKI::SPI*>{&cb1, &cb2, &ocsp, &crl, &crlAgain, &p11, &file,
                                                &keychain, &roaming, &nzb, &fileDir, &ltv, &tsp})
            p->Register();
        SPIRegistry::RegisterIFace(&plain);
        SPIRegistry::RegisterIFace(&arcot);
        plainDir.Register(); // "PLAIN" is taken by the mechanism
    }

    FakeChainBuilder cb1{"Orvane_ChainBuilder"}, cb2{"Other_ChainBuilder"};
    FakeRevChecker ocsp{"Orvane_OCSPRevChecker"}, crl{"Orvane_CRLRevChecker"},
        crlAgain{"Orvane_CRLRevChecker"};
    // The lower-case o of the keychain provider tells a sort that ignores case from a byte sort,
    // which would put it after Orvane_RoamingCredentialProvider, since 'o' follows 'O' in ASCII.
    FakeCredProvider p11{"Orvane_P11CredentialProvider"}, file{"Orvane_FileCredentialProvider"},
        keychain{"orvane_KeychainCredentialProvider"}, roaming{"Orvane_RoamingCredentialProvider"};
    FakeDirProvider nzb{"Nzb_DirectoryProvider"}, fileDir{"Orvane_FileCredentialDirectoryProvider"},
        plainDir{"PLAIN"};
    FakeAuthProp ltv{"Orvane_LTVProvider", "1.2.840.113583.1.1.8"};
    FakeUnauthProp tsp{"Orvane_TSPProvider", "1.2.840.113549.1.9.16.2.14"};
    FakeIFace plain{"PLAIN"}, arcot{"Tqrv-ArcotID"};
};

// A context lists its credential providers by identifier, ignoring case, although they were
// registered as P11, file, keychain, roaming. The revocation checkers keep their registration
// order instead.
const std::string kAllCreds = "Orvane_FileCredentialProvider,orvane_KeychainCredentialProvider,"
                              "Orvane_P11CredentialProvider,Orvane_RoamingCredentialProvider";
const std::string kRest = " DP=Nzb_DirectoryProvider,Orvane_FileCredentialDirectoryProvider"
                          " AP=Orvane_LTVProvider UP=Orvane_TSPProvider UK=PLAIN,Tqrv-ArcotID";

// A configuration sets a kind either by a number, its mode, or by a cab of identifiers. A kind it
// leaves out falls back to its default.
TEST_F(RegistryTest, SelectionByConfiguration) {
    struct Case {
        const char* name;
        std::function<CCab()> config;
        std::string expected;
    };
    const Case cases[] = {
        {"defaults: the first chain builder, all of every other kind", [] { return CCab(); },
         "CB=Orvane_ChainBuilder RC=Orvane_OCSPRevChecker,Orvane_CRLRevChecker PK= CP=" +
             kAllCreds + kRest},
        {"empty configuration", [] { return Context::EmptyConfiguration(); },
         "CB= RC= PK= CP= DP= AP= UP= UK="},
        {"modes 2, 1, 3 and -1",
         [] {
             // Mode 2 takes both chain builders, mode 1 only the first checker, and 3 and -1 take
             // none. AP, UP and UK are not set and stay filled.
             CCab c;
             c.PutInt("CertGraphBuilder", 2);
             c.PutInt("RevocationChecker", 1);
             c.PutInt("CredProvider", 3);
             c.PutInt("DirectoryProvider", -1);
             return c;
         },
         "CB=Orvane_ChainBuilder,Other_ChainBuilder RC=Orvane_OCSPRevChecker PK= CP= DP= "
         "AP=Orvane_LTVProvider UP=Orvane_TSPProvider UK=PLAIN,Tqrv-ArcotID"},
        {"a named checker in lower case, named twice, and an unknown name",
         [] {
             // Three names yield one provider: letter case is ignored, the repeated name adds
             // nothing, and the unknown one is skipped without an error.
             CCab c;
             c.PutCab("RevocationChecker",
                      Listed({"orvane_crlrevchecker", "Orvane_CRLRevChecker", "nope"}));
             return c;
         },
         "CB=Orvane_ChainBuilder RC=Orvane_CRLRevChecker PK= CP=" + kAllCreds + kRest},
        {"named providers come in registry order",
         [] {
             // The list says which providers are wanted, not their order: CRL is named first and
             // still comes after OCSP, and the keychain provider after the file provider.
             CCab c;
             c.PutCab("RevocationChecker",
                      Listed({"Orvane_CRLRevChecker", "Orvane_OCSPRevChecker"}));
             c.PutCab("CredProvider", Listed({"orvane_keychaincredentialprovider",
                                              "ORVANE_FILECREDENTIALPROVIDER"}));
             return c;
         },
         "CB=Orvane_ChainBuilder RC=Orvane_OCSPRevChecker,Orvane_CRLRevChecker PK= "
         "CP=Orvane_FileCredentialProvider,orvane_KeychainCredentialProvider" +
             kRest},
        {"identifiers given as host texts",
         [] {
             // PutText stores the identifier in another form than PutString does, and the
             // selection has to accept both. Naming one of the two plain interfaces leaves PLAIN
             // out.
             CCab listed;
             listed.PutText("0", HxUtil::CText("Tqrv-ArcotID"));
             CCab c;
             c.PutCab("Unknown", listed);
             c.PutInt("CredProvider", 0);
             return c;
         },
         "CB=Orvane_ChainBuilder RC=Orvane_OCSPRevChecker,Orvane_CRLRevChecker PK= CP= "
         "DP=Nzb_DirectoryProvider,Orvane_FileCredentialDirectoryProvider "
         "AP=Orvane_LTVProvider UP=Orvane_TSPProvider UK=Tqrv-ArcotID"},
        {"keys that select nothing the context offers",
         [] {
             CCab c;
             c.PutInt("PublicKeyOperations", 2);
             c.PutInt("AuthMechanisms", 0);
             return c;
         },
         "CB=Orvane_ChainBuilder RC=Orvane_OCSPRevChecker,Orvane_CRLRevChecker PK= CP=" +
             kAllCreds + kRest},
    };
    for (const Case& c : cases) {
        Events().clear();
        Context context(c.config());
        EXPECT_EQ(Selection(context), c.expected) << c.name;
    }
}

// An identifier belongs to the first provider registered with it, whatever the kind. So two of the
// three checkers are listed, and PLAIN appears among the interfaces but not among the directory
// providers.
TEST_F(RegistryTest, FirstIdentifierWinsAcrossKinds) {
    EXPECT_EQ(IDs(SPIRegistry::RevocationCheckersBegin(), SPIRegistry::RevocationCheckersEnd()),
              "Orvane_OCSPRevChecker,Orvane_CRLRevChecker");
    // crl and crlAgain carry the same identifier, so only the address tells which of them the
    // registry kept.
    EXPECT_EQ(&*++SPIRegistry::RevocationCheckersBegin(), &crl);
    EXPECT_EQ(IDs(SPIRegistry::DirProvidersBegin(), SPIRegistry::DirProvidersEnd()),
              "Nzb_DirectoryProvider,Orvane_FileCredentialDirectoryProvider");
    EXPECT_EQ(IDs(SPIRegistry::IFacesBegin(), SPIRegistry::IFacesEnd()), "PLAIN,Tqrv-ArcotID");
    EXPECT_TRUE(SPIRegistry::PublicKeyOperationsBegin() == SPIRegistry::PublicKeyOperationsEnd());
    // Registration order, not identifier order, within a kind.
    EXPECT_EQ(IDs(SPIRegistry::CredProvidersBegin(), SPIRegistry::CredProvidersEnd()),
              "Orvane_P11CredentialProvider,Orvane_FileCredentialProvider,"
              "orvane_KeychainCredentialProvider,Orvane_RoamingCredentialProvider");
}

// A provider registered after another was removed joins the end of its kind's list instead of
// filling the gap, so the file directory provider moves to the front.
TEST_F(RegistryTest, UnregisteringFreesTheIdentifier) {
    SPIRegistry::UnregisterDirProvider(&nzb);
    FakeDirProvider again{"Nzb_DirectoryProvider"};
    again.Register();
    EXPECT_EQ(IDs(SPIRegistry::DirProvidersBegin(), SPIRegistry::DirProvidersEnd()),
              "Orvane_FileCredentialDirectoryProvider,Nzb_DirectoryProvider");
    EXPECT_EQ(&*++SPIRegistry::DirProvidersBegin(), &again);
    // An identifier that the map does not hold still loses its list entries.
    FakeDirProvider stranger{"Orvane_FileCredentialDirectoryProvider"};
    // After the first call the identifier is gone, and stranger was never registered itself. The
    // second call must still work and leave the entry of again in place.
    SPIRegistry::UnregisterDirProvider(&fileDir);
    SPIRegistry::UnregisterDirProvider(&stranger);
    EXPECT_EQ(IDs(SPIRegistry::DirProvidersBegin(), SPIRegistry::DirProvidersEnd()),
              "Nzb_DirectoryProvider");
}

// Iterating after Destroy gives empty ranges. A default context then selects nothing, and without
// credential providers there is no session to record.
TEST_F(RegistryTest, DestroyedRegistryComesBackEmpty) {
    SPIRegistry::Destroy();
    EXPECT_TRUE(SPIRegistry::ChainBuildersBegin() == SPIRegistry::ChainBuildersEnd());
    EXPECT_TRUE(SPIRegistry::CredProvidersBegin() == SPIRegistry::CredProvidersEnd());
    Context context;
    EXPECT_EQ(Selection(context), "CB= RC= PK= CP= DP= AP= UP= UK=");
    EXPECT_TRUE(Events().empty());
}

// An iterator of another class over the same element interface.
class OtherIterator : public HxUtil::IIterator<HxPKI::IDirectoryProvider> {
public:
    HxUtil::IIterator<HxPKI::IDirectoryProvider>* Clone() const override {
        return new OtherIterator();
    }
    HxPKI::IDirectoryProvider& Get() const override { throw 1; }
    // The cast yields null for a null pointer and for another iterator class alike, so only an
    // OtherIterator counts as equal. No position is compared.
    bool Equals(const HxUtil::IIterator<HxPKI::IDirectoryProvider>* o) const override {
        return dynamic_cast<const OtherIterator*>(o) != nullptr;
    }
    void Next() override {}
};

TEST_F(RegistryTest, IteratorsOfAnotherClassAreNeverEqual) {
    const auto end = SPIRegistry::DirProvidersEnd();
    OtherIterator other;
    EXPECT_FALSE(end.Get()->Equals(&other));
    EXPECT_FALSE(end.Get()->Equals(nullptr));
    // Two separate end iterators are equal. The temporary lives until the full expression ends, so
    // its raw pointer stays valid during the call.
    EXPECT_TRUE(end.Get()->Equals(SPIRegistry::DirProvidersEnd().Get()));
}

// The constructor opens a session for each selected credential provider, Setup opens or closes
// only the difference between the old and the new selection, and the destructor closes what is
// left.
TEST_F(RegistryTest, SessionsOpenAndCloseAsTheSelectionChanges) {
    {
        Context context;
        EXPECT_EQ(Events(), (std::vector<std::string>{"open:Orvane_FileCredentialProvider",
                                                      "open:orvane_KeychainCredentialProvider",
                                                      "open:Orvane_P11CredentialProvider",
                                                      "open:Orvane_RoamingCredentialProvider"}));
        EXPECT_TRUE(file.HasSession(context));
        Events().clear();
        context.Setup(CCab()); // unchanged: nothing opens or closes
        EXPECT_TRUE(Events().empty());

        CCab onlyFile;
        onlyFile.PutCab("CredProvider", Listed({"orvane_filecredentialprovider"}));
        context.Setup(onlyFile);
        // The file provider is in both selections, so its session stays open and leaves no event.
        EXPECT_EQ(Events(), (std::vector<std::string>{"close:orvane_KeychainCredentialProvider",
                                                      "close:Orvane_P11CredentialProvider",
                                                      "close:Orvane_RoamingCredentialProvider"}));
        EXPECT_FALSE(p11.HasSession(context));
        EXPECT_TRUE(file.HasSession(context));

        Events().clear();
        CCab none;
        none.PutInt("CredProvider", 0);
        context.Setup(none);
        EXPECT_EQ(Events(), std::vector<std::string>{"close:Orvane_FileCredentialProvider"});
        Events().clear();
        context.Setup(onlyFile);
        EXPECT_EQ(Events(), std::vector<std::string>{"open:Orvane_FileCredentialProvider"});
        Events().clear();
    }
    EXPECT_EQ(Events(), std::vector<std::string>{"close:Orvane_FileCredentialProvider"});

    Events().clear();
    {
        CCab none;
        none.PutInt("CredProvider", 0);
        Context context(none);
    }
    EXPECT_TRUE(Events().empty()) << "no provider session is opened or closed";
}

// The P11 provider closes third of four. Its failure must not stop the loop either: the roaming
// provider's close as last event shows that the destructor went on.
TEST_F(RegistryTest, ClosingFailuresDoNotEscapeTheDestructor) {
    p11.failClose = true;
    EXPECT_NO_THROW({ Context context; });
    EXPECT_EQ(Events().back(), "close:Orvane_RoamingCredentialProvider");
}

// A session that counts its deletions.
struct Counted : HxUtil::ISession {
    // Keeps a reference, so the counter has to outlive the sessions.
    explicit Counted(int& deleted) : deleted_(deleted) {}
    ~Counted() override { ++deleted_; }
    int& deleted_;
};

// Ownership is traced by counting deletions: replacing "a" makes 1, taking "b" adds none, removing
// "c" makes 2, and the store's destructor deletes the sessions under "a" and "A", which makes 4.
TEST(MultiSessionTest, StoreOwnsWhatItHolds) {
    tarv::testing::BootHost(); // the store keeps its map in host memory
    int deleted = 0;
    // TakeSession hands this one back to the test, which deletes it at the end. If the store
    // deleted it too, that would be a double delete.
    auto* taken = new Counted(deleted);
    {
        HxUtil::MultiSession store;
        auto* first = new Counted(deleted);
        EXPECT_EQ(store.AddSession("a", first), first);
        auto* second = new Counted(deleted);
        store.AddSession("a", second);
        EXPECT_EQ(deleted, 1) << "the session it replaced";
        EXPECT_EQ(store.GetSession("a"), second);
        store.AddSession("b", taken);
        EXPECT_EQ(store.TakeSession("b"), taken);
        EXPECT_EQ(store.GetSession("b"), nullptr);
        EXPECT_EQ(store.TakeSession("b"), nullptr);
        EXPECT_FALSE(store.RemoveSession("b"));
        store.AddSession("c", new Counted(deleted));
        EXPECT_TRUE(store.RemoveSession("c"));
        EXPECT_EQ(deleted, 2);
        store.AddSession("A", new Counted(deleted)); // keys are case-sensitive
        EXPECT_NE(store.GetSession("A"), store.GetSession("a"));
    }
    EXPECT_EQ(deleted, 4) << "the store deletes what it still holds";
    delete taken;
}

} // namespace
