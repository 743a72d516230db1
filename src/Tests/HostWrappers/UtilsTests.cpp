// The shared utility functions: identity-status properties and messages, file-name cleaning,
// the random seed, the document-restriction test, the network test, the certificate label and
// the password-saving preference.
#include "LifecycleSupport.h"

#include "CPrefsCab.h"
#include "HostFrame.h"
#include "PluginUtils.h"
#include "StringTable.h"

#include <HxCrypt/Certificates/Cert.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using tarv::host::Host;

namespace {

std::string TestData(const char* name) {
    return lifecycle::TestsDir() + "/testdata/utils/" + name;
}

// Only a shorter name for the shared helper, so the string comparisons below work on UTF-8 bytes.
std::string Utf8(const CHxText& t) {
    return lifecycle::Utf8Of(t);
}

class Utils : public lifecycle::PluginHost {};

// One cab serves all five cases, so each call must overwrite what the previous level left. Levels
// 20 and -3 are both stored as 0, with id 1 and the unknown text. Level 13 keeps its own number
// and text, yet shares id 1 with the unknown level, so the id alone does not tell the two apart.
TEST_F(Utils, IdentityStatusProperties) {
    CHxCab cab;
    cab.EnsureCab();
    struct Case {
        int32_t level, stored, id;
        const char* text;
    } cases[] = {{20, 0, 1, "kIdUnknown"},
                 {-3, 0, 1, "kIdUnknown"},
                 {4, 4, 2, "kIdRevoked"},
                 {12, 12, 4, "kIdValid"},
                 {13, 13, 1, "kIdRevocationUnknown"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.level);
        SetIdPrivProperty(cab, c.level);
        EXPECT_EQ(GetIdPrivProperty(cab), c.stored);
        EXPECT_EQ(cab.GetInt("id", -1), c.id);
        EXPECT_STREQ(cab.GetString("idPrivText"), c.text);
    }
    SetTrustFlagsProperty(cab, 0x12);
    EXPECT_EQ(GetTrustFlagsProperty(cab), 0x12);
    SetDigestProperty(cab, 3);
    EXPECT_EQ(cab.GetInt("digest", 0), 3);

    // A cab without a host object: the setter must not create one, and the getter answers 0, the
    // same as for an unknown level.
    CHxCab empty(static_cast<TarvCab>(nullptr));
    SetIdPrivProperty(empty, 4); // nothing happens
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(GetIdPrivProperty(empty), 0);

    // Messages: kind 10 has none at level 12; kind 7 is no kind; a stored level out of range is 0.
    SetIdPrivProperty(cab, 12);
    CHxText none(GetIdPrivMessage(cab, 10));
    // A valid kind without a message gives an empty text that is not null, while an invalid kind
    // gives null. Callers can tell the two apart.
    ASSERT_NE(none.Text(), nullptr);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(GetIdPrivMessage(cab, 7), nullptr);
    CHxText valid(GetIdPrivMessage(cab, 8));
    EXPECT_EQ(Utf8(valid),
              Utf8(CHxText(static_cast<uint16_t>(StringTableNumber("IDS_SigValIdPropValid")))));
    EXPECT_FALSE(valid.IsEmpty());
    // Written straight into the cab, past the range check in SetIdPrivProperty, so the message
    // lookup has to handle 99 itself.
    cab.PutInt("idPriv", 99);
    CHxText unknown(GetIdPrivMessage(cab, 9));
    EXPECT_EQ(Utf8(unknown),
              Utf8(CHxText(static_cast<uint16_t>(StringTableNumber("IDS_SigValIdDSAVUnknown")))));
}

TEST_F(Utils, FileNamesLoseBlanksAndSeparators) {
    struct Case {
        // Blanks are dropped, while dot, slash, backslash and colon each turn into an underscore:
        // "A b.c/d" becomes "Ab_c_d". A name of blanks alone ends up empty.
        const char *in, *out;
    } cases[] = {{"A b.c/d", "Ab_c_d"}, {"x\\y:z", "x_y_z"}, {"  ", ""}, {"plain", "plain"}};
    for (auto& c : cases) {
        CHxText name;
        name.SetBytes(c.in, static_cast<int32_t>(std::strlen(c.in)), TextEncoding::Utf8);
        MakeFileNameSafe(name);
        EXPECT_EQ(Utf8(name), c.out) << c.in;
    }
}

TEST_F(Utils, RandomSeedReadsUpToFiftyBytes) {
    EXPECT_EQ(CollectSystemRandomSeed("/nonexistent/random").Size(), 0u);
    EXPECT_EQ(CollectSystemRandomSeed("/dev/urandom").Size(), 50u);
    std::string shortFile = std::filesystem::temp_directory_path() / "tarv-short-seed-test";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the seed is read from it.
    std::ofstream(shortFile) << "0123456789";
    HxUtil::CMemBlob seed = CollectSystemRandomSeed(shortFile.c_str());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(seed.Data()), seed.Size()), "0123456789");
    std::remove(shortFile.c_str());
}

// Kept at namespace scope because PermRequest is installed as a plain function and can't capture a
// test's locals. Each case resets both variables.
std::set<std::pair<int32_t, int32_t>> gGranted;
int32_t gAsked = 0;
int32_t PermRequest(TarvPDDoc, int32_t object, int32_t operation, void*) {
    ++gAsked;
    // Zero means granted; the pairs are object first, operation second.
    return gGranted.count({object, operation}) ? 0 : kTarvPDPermDenied;
}

TEST_F(Utils, DocumentIsEditableWhenAnyRequestIsGranted) {
    Host::Get().Define<&PermRequest>("PDModel", TarvPDModel::kPermRequest);
    struct Case {
        std::set<std::pair<int32_t, int32_t>> granted;
        bool editable;
        int32_t asked;
    } cases[] = {{{{9, 20}}, true, 39}, {{{2, 2}}, true, 1}, {{}, false, 39}, {{{1, 9}}, true, 9}};
    for (auto& c : cases) {
        gGranted = c.granted;
        gAsked = 0;
        EXPECT_EQ(IsDocumentEditable(nullptr), c.editable);
        EXPECT_EQ(gAsked, c.asked);
    }
}

int32_t NetStatus() {
    return 0;
}
int32_t NetOnline() {
    return 1;
}

TEST_F(Utils, NetworkIsAvailableWhenTheServiceIsUpAndOnline) {
    Host& h = Host::Get();
    h.Define<&NetStatus>("InetAxes", 2);
    h.Define<&NetOnline>("InetAxes", 33);
    EXPECT_TRUE(IsNetworkAvailable());
    h.FailEntry("InetAxes", 33, 0x40000009);
    EXPECT_FALSE(IsNetworkAvailable());
    // The raise must not leave an exception frame behind on the host's stack.
    EXPECT_EQ(h.FrameDepth(), 0u);
    // With an empty table there is no service to ask, and that counts as no network.
    gInetAxesHFT = HostTable{};
    EXPECT_FALSE(IsNetworkAvailable());
}

TEST_F(Utils, CertificateLabelMatchesOpenSSL) {
    std::ifstream in(TestData("label.der"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string der = ss.str();
    // A missing test file reads as an empty string; stop here rather than parse nothing.
    ASSERT_FALSE(der.empty());
    HxCrypt::CCert cert(HxUtil::CConstMem(der.data(), static_cast<uint32_t>(der.size())));
    CHxText label;
    CertificateIdLabel(label, cert);

    // The same from openssl: the issuer's CN and the serial, grouped by two digits.
    std::string cmd =
        "openssl x509 -inform DER -noout -serial -issuer -nameopt sep_multiline,sname -in '" +
        TestData("label.der") + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    pclose(p);
    std::string serial = out.substr(out.find("serial=") + 7);
    serial = serial.substr(0, serial.find('\n'));
    std::string grouped;
    // The serial comes as one run of hex digits; a blank goes before each pair but the first, so
    // 0A1B2C becomes "0A 1B 2C".
    for (size_t i = 0; i < serial.size(); i += 2)
        grouped += (i ? " " : "") + serial.substr(i, 2);
    std::string cn = out.substr(out.find("CN=") + 3);
    cn = cn.substr(0, cn.find('\n'));
    EXPECT_EQ(Utf8(label), cn + " - " + grouped);
    // The fixed text also guards against a mistake in the parsing above.
    EXPECT_EQ(Utf8(label), "Label Test Issuer - 0A 1B 2C 3D 4E 5F");
}

// Saving is allowed while the preference is unset. The second call must see the new value, so the
// answer can't be kept from the first.
TEST_F(Utils, PasswordSavingFollowsTheSecurityPreference) {
    EXPECT_TRUE(IsPasswordSavingAllowed());
    CPrefsCab("Security").PutInt("Qvkline:AllowPasswordSaving", 0);
    EXPECT_FALSE(IsPasswordSavingAllowed());
}

} // namespace
