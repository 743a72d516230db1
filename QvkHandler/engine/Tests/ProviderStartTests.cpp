// The providers' start when a host call fails half-way: the registry lists none of the
// providers made before the failure (they are deleted with it), the address book's
// directory goes too, and the next start lists each provider it makes, in order.  And the
// shut-down ends the registry also when a context made it before any start.
#include "EngineTestSupport.h"

#include "RizOre/Directory/NzbDirectory.h"

#include <HxPKI/Context.h>
#include <HxPKI/Library.h>
#include <HxPKI/SPI.h>

#include "EmptyCredProvider.h"

#include <TarvViewLanguageHFT.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Registry = HxPKI::SPIRegistry;

template <class T> std::vector<std::string> IDs(HxUtil::CIterator<T> it, HxUtil::CIterator<T> end) {
    std::vector<std::string> ids;
    for (; !(it == end); ++it)
        ids.push_back(static_cast<const HxPKI::IFace&>(*it).GetID());
    return ids;
}

std::vector<std::string> CredProviders() {
    return IDs(Registry::CredProvidersBegin(), Registry::CredProvidersEnd());
}
std::vector<std::string> DirProviders() {
    return IDs(Registry::DirProvidersBegin(), Registry::DirProvidersEnd());
}

class ProviderStart : public enginetest::EngineTest {
protected:
    // The signing servers' language, asked after most providers have registered.
    std::optional<uint32_t>& LanguageFailure() {
        return tarv::host::Host::Get()
            .Find("TarvView")
            ->State(TarvViewLanguage::kGetLanguageRecord)
            .failCode;
    }
};

TEST_F(ProviderStart, AFailedStartLeavesNoProviderListedAndTheNextStartsOver) {
    QvkHandler::ShutdownProviders();
    LanguageFailure() = 0x40000001;
    EXPECT_ANY_THROW(QvkHandler::InitProviders());
    EXPECT_FALSE(QvkHandler::ProvidersInitialised());
    EXPECT_FALSE(NzbDirProviderExists());
    EXPECT_TRUE(Registry::ChainBuildersBegin() == Registry::ChainBuildersEnd());
    EXPECT_TRUE(Registry::RevocationCheckersBegin() == Registry::RevocationCheckersEnd());
    EXPECT_TRUE(Registry::CredProvidersBegin() == Registry::CredProvidersEnd());
    EXPECT_TRUE(Registry::DirProvidersBegin() == Registry::DirProvidersEnd());
    // The signature layer's unload takes the address book's directory out again.
    DestroyNzbDirProvider();

    LanguageFailure().reset();
    QvkHandler::InitProviders();
    ASSERT_TRUE(QvkHandler::ProvidersInitialised());
    EXPECT_EQ(CredProviders(), (std::vector<std::string>{"Orvane_FileCredentialProvider",
                                                         "Orvane_P11CredentialProvider",
                                                         "Orvane_RoamingCredentialProvider",
                                                         "Orvane_KeychainCredentialProvider"}));
    const std::vector<std::string> directories = DirProviders();
    ASSERT_FALSE(directories.empty());
    EXPECT_EQ(directories.front(), "Nzb_DirectoryProvider");
    EXPECT_EQ(directories.size(), 5u);
    // The engine's context finds its IDs through the providers of this start.
    EXPECT_TRUE(engine->DigitalIDs().empty());
}

// A signature's validation builds a context (for the chain of the value's certificates)
// before the handler's engine starts, or without it when another handler validates: the
// registry is then made on first use, in this host's memory, and must end with the handler.
TEST_F(ProviderStart, TheShutDownEndsARegistryMadeBeforeAnyStart) {
    QvkHandler::ShutdownProviders();
    ASSERT_FALSE(HxPKI::IsInitialized());
    { HxPKI::Context chainOnly; }
    tarv::testing::EmptyCredProvider stray("Stray_CredProvider");
    stray.Register(); // what the registry holds shows whether it outlived the shut-down
    ASSERT_EQ(CredProviders(), std::vector<std::string>{"Stray_CredProvider"});
    QvkHandler::ShutdownProviders();
    EXPECT_TRUE(CredProviders().empty());
}

} // namespace
