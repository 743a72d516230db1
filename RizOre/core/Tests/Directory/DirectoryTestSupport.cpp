/*
 * Builds the surroundings of the directory tests and takes them down again. SetUp makes fresh
 * certificates with a shell script before it installs and exports the tables; a test then writes
 * its address book from those certificates and, if it needs the PKI layer, calls StartPKI.
 * TearDown copes with tests that did not go that far.
 */
#include "DirectoryTestSupport.h"
#include "AddressBook/BookTestSupport.h"

#include "RizOre/Callbacks/ExportedTables.h"
#include "RizOre/Directory/NzbDirectory.h"

#include "HostAccess.h"

#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxPKI/Library.h>
#include <HxPKI/Providers/ChainBuilderProvider.h>

extern "C" TarvBool32 PluginExportTables();

namespace {

std::string TestData() {
    // Cuts the path of this source at its last slash, so /a/b/X.cpp gives /a/b/testdata.
    const std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/testdata";
}

// The maker's certified-document purpose, which the certificate "cid" lists beside
// emailProtection.
std::string CertifiedUsage() {
    return HxCrypt::COID(HxCrypt::OIDRow::kPrivateArc_1_1_5).toDotted();
}

} // namespace

void DirectoryTest::SetUp() {
    StartLayer(nullptr);
    certs = Path("certs");
    auto made = sigtest::Shell("sh " + sigtest::Quote(TestData() + "/make_certs.sh") + " " +
                               sigtest::Quote(certs) + " " + CertifiedUsage());
    ASSERT_EQ(made.status, 0) << made.out;
    InstallSigLayerTables();
    ASSERT_EQ(PluginExportTables(), 1u);
    rizore = HostGetTable(HostAtom("RizOreHFT"), 0x10000);
    ASSERT_NE(rizore, nullptr);
}

void DirectoryTest::FillRecord() {
    FillNzbHandlerRecord(rec);
}

void DirectoryTest::TearDown() {
    // Walks the record's callback members as if they were an array, so they must stay adjacent,
    // from newEngine to endSignSession; unset ones are skipped.
    for (TarvCallback* cb = &rec.newEngine; cb != &rec.endSignSession + 1; ++cb)
        if (*cb) HostDestroyCallback(*cb);
    rec = TarvSecurityHandlerRec{};
    // The builder is registered with the PKI layer, so it is freed only after the layer has
    // terminated.
    DestroyNzbDirProvider();
    if (HxPKI::IsInitialized()) HxPKI::Terminate();
    builder.reset();
    LayerProfileTest::TearDown();
}

// May be called again in a test to replace the book.
void DirectoryTest::WriteBook(const std::string& entriesJson) {
    const std::string description = certs + "/book.json";
    sigtest::WriteFile(description, "{\"entries\": [" + entriesJson + "]}");
    std::filesystem::create_directories(Data());
    auto r = sigtest::Shell("/usr/bin/python3 " + sigtest::Quote(TestData() + "/make_book.py") +
                            " " + sigtest::Quote(description) + " " + sigtest::Quote(BookPath()));
    ASSERT_EQ(r.status, 0) << r.out;
}

std::string DirectoryTest::Der(const std::string& name) const {
    return sigtest::ReadFile(certs + "/" + name + ".der");
}

std::string DirectoryTest::Script(const std::string& name) {
    return TestData() + "/" + name;
}

void DirectoryTest::StartPKI(HxCrypt::ICertCache* cache) {
    if (!HxPKI::IsInitialized()) HxPKI::Initialize();
    builder = HxPKI::NewChainBuilder(cache);
    builder->Register();
    CreateNzbDirProvider();
}

std::string CabDer(const CHxCab& cab, int32_t index) {
    return booktest::Bytes(cab.GetBinary(index));
}

std::string DescribeResults(const CHxCab& results) {
    std::string out;
    // Keys run "0", "1" and so on; the first gap ends the list. A result without name, email or
    // certificates reads "-|-|0".
    for (int32_t i = 0; results.HasKey(i); ++i) {
        CHxCab r = results.GetCab(i);
        std::string line = r.HasKey("fullName") ? booktest::Utf8(r.GetText("fullName")) : "-";
        line += "|" + (r.HasKey("email") ? booktest::Utf8(r.GetText("email")) : std::string("-"));
        CHxCab c = r.GetCab("certificates");
        line += "|" + std::to_string(c.IsEmpty() ? 0 : c.NumKeys());
        out += (out.empty() ? "" : "; ") + line;
    }
    return out;
}
