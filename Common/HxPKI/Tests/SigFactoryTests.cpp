// The signature factory: one function per kind (the first registration stays), a key given
// for a kind without a creator is deleted, unknown kinds fail with 0x30000181, and the
// registries live from start-up to shut-down.
#include "PkiTestSupport.h"

#include <HxPKI/PKCS1Sig.h>
#include <HxPKI/SigFactory.h>

#include <HxUtil/DataSource.h>

using namespace pkitest;
using HxPKI::SigFactory;

namespace {

// A private key that tells when it is deleted.
class TellingKey : public HxUtil::CBase, public HxCrypt::IPrivateKey {
public:
    // The flag is written from the destructor, so it must outlive the key.
    explicit TellingKey(bool& deleted) : deleted_(deleted) {}
    ~TellingKey() override { deleted_ = true; }
    // Decrypting and signing answer empty values; these tests watch the key's lifetime, not its
    // results.
    HxUtil::CMemBlob decrypt(const HxUtil::IConstMem&) override { return {}; }
    HxUtil::CMemBlob sign(HxUtil::IDataSource&, const HxCrypt::CAlgorithmID&) const override {
        return {};
    }
    HxCrypt::CAlgorithmID getAlgorithmID() const override { return {}; }

private:
    bool& deleted_;
};

// Creators and parsers that remember which function made them.
struct Made : HxPKI::RFC3279SigParser {
    // The kind goes on to the base class, so Kind() later shows what the factory passed in.
    Made(int which, int32_t kind, const HxUtil::CMemBlob& value, HxUtil::IDataSource& data)
        : RFC3279SigParser(kind, value, data), which(which) {}
    int which;
};

struct MadeCreator : HxPKI::RFC3279SigCreator {
    // The raw key goes into a unique_ptr at once, so it is deleted together with the creator.
    MadeCreator(int which, HxCrypt::IPrivateKey* key, const HxCrypt::CAlgorithmID& digest)
        : RFC3279SigCreator(std::make_unique<HxPKI::RFC3279SigCreatorImpl>(
              HxCrypt::CCert(), std::unique_ptr<HxCrypt::IPrivateKey>(key), digest)),
          which(which) {}
    int which;
};

// Each N gives a function with its own address, so several can be registered and told apart by the
// number in their product.
template <int N>
HxPKI::ISigCreator* Creator(const HxCrypt::CCert&, HxCrypt::IPrivateKey* key,
                            const HxCrypt::CAlgorithmID& digest) {
    return new MadeCreator(N, key, digest);
}
template <int N>
HxPKI::ISigParser* Parser(int32_t kind, const HxUtil::CMemBlob& value, HxUtil::IDataSource& data) {
    return new Made(N, kind, value, data);
}

// Made once the host is up.
struct Inputs {
    HxUtil::CMemBlob value;
    HxUtil::CDataSource data{HxUtil::CMemBlob()};
};

class SigFactoryTest : public PkiTest {
protected:
    void SetUp() override {
        PkiTest::SetUp();
        inputs = std::make_unique<Inputs>();
    }
    void TearDown() override {
        // The reverse of the set-up order: the inputs go while the host is still up.
        inputs.reset();
        PkiTest::TearDown();
    }
    std::unique_ptr<Inputs> inputs;
};

TEST_F(SigFactoryTest, TheFirstRegistrationOfAKindStays) {
    SigFactory::RegisterCreator(2, &Creator<1>);
    // A second registration for kind 2 is ignored without an error, so the product must carry 1
    // and not 2.
    SigFactory::RegisterCreator(2, &Creator<2>);
    SigFactory::RegisterCreator(3, &Creator<3>);
    SigFactory::RegisterParser(2, &Parser<1>);
    SigFactory::RegisterParser(2, &Parser<2>);
    // Negative kinds are accepted as well.
    SigFactory::RegisterParser(-4, &Parser<4>);

    bool deleted = false;
    std::unique_ptr<HxPKI::ISigCreator> made(
        SigFactory::Create(2, HxCrypt::CCert(), new TellingKey(deleted), Sha256()));
    auto& creator = dynamic_cast<MadeCreator&>(*made);
    EXPECT_EQ(creator.which, 1);
    EXPECT_FALSE(deleted) << "the creator owns the key";
    // Deleting the creator must delete the key, which shows that ownership passed through the
    // factory into the creator.
    made.reset();
    EXPECT_TRUE(deleted);

    std::unique_ptr<HxPKI::ISigParser> parser(
        SigFactory::CreateParser(2, inputs->value, inputs->data));
    EXPECT_EQ(dynamic_cast<Made&>(*parser).which, 1);
    EXPECT_EQ(dynamic_cast<Made&>(*parser).Kind(), 2) << "the function is told the kind";
    parser.reset(SigFactory::CreateParser(-4, inputs->value, inputs->data));
    EXPECT_EQ(dynamic_cast<Made&>(*parser).Kind(), -4);
}

TEST_F(SigFactoryTest, KindsWithoutAFunctionFailAndTheKeyIsDeleted) {
    // Only kind 2 is registered, so the loop below runs against a filled registry and not an empty
    // one.
    SigFactory::RegisterCreator(2, &Creator<1>);
    SigFactory::RegisterParser(2, &Parser<1>);
    for (int32_t kind : {1, 0, 3, -1, 99}) {
        SCOPED_TRACE(kind);
        // A fresh flag for each kind, otherwise the first deletion would hide a leak in a later
        // round.
        bool deleted = false;
        EXPECT_EQ(CodeOf([&] {
                      SigFactory::Create(kind, HxCrypt::CCert(), new TellingKey(deleted), Sha256());
                  }),
                  HxPKI::kErrNoSigFormat);
        EXPECT_TRUE(deleted);
        EXPECT_EQ(CodeOf([&] { SigFactory::CreateParser(kind, inputs->value, inputs->data); }),
                  HxPKI::kErrNoSigFormat);
    }
}

TEST_F(SigFactoryTest, RegistriesLiveFromStartUpToShutDown) {
    SigFactory::RegisterParser(2, &Parser<1>);
    HxPKI::Terminate();
    EXPECT_FALSE(SigFactory::IsInitialized());
    // After shut-down, creating fails with the same code as an unknown kind, while registering
    // fails with the internal error.
    EXPECT_EQ(CodeOf([&] { SigFactory::CreateParser(2, inputs->value, inputs->data); }),
              HxPKI::kErrNoSigFormat);
    EXPECT_EQ(CodeOf([&] { SigFactory::RegisterParser(2, &Parser<1>); }), HxPKI::kErrInternal);
    bool deleted = false;
    EXPECT_EQ(
        CodeOf([&] { SigFactory::Create(2, HxCrypt::CCert(), new TellingKey(deleted), Sha256()); }),
        HxPKI::kErrNoSigFormat);
    // The key is deleted even when there is no registry left to search.
    EXPECT_TRUE(deleted);

    HxPKI::Initialize();
    EXPECT_TRUE(SigFactory::IsInitialized());
    // Kind 2 was registered before the shut-down, so this failure proves that nothing was carried
    // over.
    EXPECT_EQ(CodeOf([&] { SigFactory::CreateParser(2, inputs->value, inputs->data); }),
              HxPKI::kErrNoSigFormat)
        << "a new start begins empty";
}

} // namespace
