// The NIST path-validation suite (PKITS, python3-cryptography-vectors' x509/PKITS_data) over
// the manifest testdata/pkits/pkits-tests.tsv: the trust anchor trusted, the path and the CRL
// signers untrusted, the time 2012-01-01, the row's policy inputs in "PolicyParams".  A row is
// valid when some chain of the graph is path-valid and trusted; a row whose verdict rests on
// revocation also needs that chain found not revoked by the CRL checker, offline, with the
// row's CRLs as evidence (CRL issuers validated through tests/support/RevocationVerifyDouble.cpp).
// Each path verdict is also compared with openssl verify -x509_strict -policy_check (no CRL
// checks).
#include "RevocationTestSupport.h"

#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Services.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

using namespace pkitest;

namespace {

struct Row {
    std::string id, name, ee;
    std::vector<std::string> path, crls, policies, signers;
    bool explicitPolicy = false, mappingInhibit = false, anyInhibit = false;
    bool valid = false;
    std::string notes;
};

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    if (s.empty()) return out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep))
        out.push_back(part);
    return out;
}

std::vector<Row> ReadManifest() {
    std::ifstream in(Fixture("pkits/pkits-tests.tsv"));
    std::string line;
    std::getline(in, line);
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> f = Split(line, '\t');
        f.resize(12);
        Row r;
        r.id = f[0];
        r.name = f[1];
        r.ee = f[2];
        r.path = Split(f[3], ',');
        r.crls = Split(f[4], ',');
        r.policies = Split(f[5], ',');
        r.explicitPolicy = f[6] == "1";
        r.mappingInhibit = f[7] == "1";
        r.anyInhibit = f[8] == "1";
        r.valid = f[9] == "valid";
        r.notes = f[10];
        r.signers = Split(f[11], ',');
        rows.push_back(r);
    }
    return rows;
}

std::string BaseId(const std::string& id) {
    const size_t dash = id.find('-');
    return dash == std::string::npos ? id : id.substr(0, dash);
}

// Rows whose verdict rests on revocation.
bool RestsOnRevocation(const std::string& id) {
    const std::string base = BaseId(id);
    static const std::set<std::string> single = {"4.5.2", "4.5.5", "4.5.7", "4.7.4", "4.7.5"};
    return base.rfind("4.4.", 0) == 0 || base.rfind("4.14.", 0) == 0 ||
           base.rfind("4.15.", 0) == 0 || single.count(base) != 0;
}

// Rows where this validator's verdict departs from the suite on purpose, with the reason.
const std::map<std::string, std::string>& Deviations() {
    static const std::map<std::string, std::string> marks = {
        {"4.13.34", "uniformResourceIdentifier is no supported name-constraint form (0x1000)"},
        {"4.13.36", "uniformResourceIdentifier is no supported name-constraint form (0x1000)"},
    };
    return marks;
}

// Rows where the CRL checker departs from the suite on purpose: it uses no delta CRLs (RFC
// 3280 6.3 without them), so a certificate only the delta CRL lists reads as not revoked, and
// one the delta CRL takes off hold as revoked.
const std::map<std::string, std::string>& RevocationDeviations() {
    static const std::map<std::string, std::string> marks = {
        {"4.15.4", "delta CRLs are not used: only the delta CRL lists it"},
        {"4.15.5", "delta CRLs are not used: the delta CRL takes it off hold"},
    };
    return marks;
}

// Rows where openssl's path verdict is known to differ (from the manifest's notes).
const std::map<std::string, std::string>& OpensslDiffers() {
    static const std::map<std::string, std::string> rows = {
        {"4.1.5", "openssl has no DSA parameter inheritance"},
        {"4.6.4", "openssl -x509_strict demands a critical basicConstraints"},
    };
    return rows;
}

class Pkits : public revtest::RevocationTest {
protected:

    // Whether the row's end certificate gets a path-valid trusted chain, which, with
    // revocation, the CRL checker also finds not revoked.
    // The row's policy inputs either in "PolicyParams" or, as the security settings store
    // them, directly in the builder's cabinet with the policy set as one string.
    bool PathValid(const Row& r, bool revocation = false, bool settingsForm = false) {
        HxUtil::CCab params;
        HxUtil::CCab set;
        std::string joined;
        for (size_t i = 0; i < r.policies.size(); ++i) {
            const std::string oid = r.policies[i] == "anyPolicy" ? "2.5.29.32.0" : r.policies[i];
            set.PutString(std::to_string(i).c_str(), oid.c_str());
            joined += (i ? ", " : "") + oid;
        }
        HxUtil::CCab builder = Section("Orvane_ChainBuilder");
        HxUtil::CCab& into = settingsForm ? builder : params;
        if (settingsForm)
            into.PutString("user_initial_policy_set", joined.c_str());
        else
            into.PutCab("user_initial_policy_set", set);
        into.PutBool("initial_explicit_policy", r.explicitPolicy);
        into.PutBool("initial_policy_mapping_inhibit", r.mappingInhibit);
        into.PutBool("initial_any_policy_inhibit", r.anyInhibit);
        if (!settingsForm) builder.PutCab("PolicyParams", params);

        HxPKI::Context context;
        HxPKI::CertSourceFromSingleCert anchor(PkitsCert("TrustAnchorRootCertificate.crt"), 1,
                                               "PKITS");
        std::vector<HxCrypt::CCert> untrusted;
        for (const std::string& name : r.path)
            untrusted.emplace_back(PkitsCert(name));
        for (const std::string& name : r.signers)
            untrusted.emplace_back(PkitsCert(name));
        HxCrypt::CertSourceFromSequence others(untrusted, 0);
        HxPKI::CertSourceComposition sources(anchor, others);
        const HxCrypt::CCert ee(PkitsCert(r.ee));
        std::unique_ptr<HxPKI::ICertGraph> graph(
            HxPKI::Services::BuildCertGraph(context, ee, sources));
        std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
        HxPKI::Services::ValidateGraph(context, *prefs, *graph, sources, At("20120101000000Z"));
        std::string flags;
        lastChainResults.clear();
        for (auto it = graph->ChainsBegin(); !(it == graph->ChainsEnd()); ++it) {
            lastChainResults.push_back(it->GetResults());
            char buf[32];
            std::snprintf(buf, sizeof buf, " 0x%X/%u", HxPKI::SPIUtils::GetTroubleFlags(*it),
                          HxUtil::Distance(it->LinksBegin(), it->LinksEnd()));
            flags += buf;
        }
        lastFlags = flags;
        const bool pathValid = !(HxPKI::GetPathValidAndTrustedChains(*graph) ==
                                 HxPKI::GetPathValidAndTrustedChainsEnd(*graph));
        if (!revocation || !pathValid) return pathValid;
        HxUtil::CCab evidence, crls;
        for (size_t i = 0; i < r.crls.size(); ++i) {
            const Bytes b = ReadFile(std::string(kPkitsDir) + "/crls/" + r.crls[i]);
            crls.PutBinary(static_cast<int>(i),
                           HxUtil::CMemBlob(b.data(), static_cast<uint32_t>(b.size())));
        }
        evidence.PutCab("CRL", crls);
        const int32_t status = HxPKI::Services::CheckGraphRevocation(
            context, *prefs, sources, *graph, At("20120101000000Z"), evidence);
        lastFlags += " revocation " + std::to_string(status);
        return status == HxPKI::kRevValid;
    }

    std::string lastFlags;
    std::vector<HxUtil::CCab> lastChainResults;
};

TEST_F(Pkits, EveryRowGivesItsExpectedResultOrAMarkedDeviation) {
    const std::vector<Row> rows = ReadManifest();
    ASSERT_EQ(rows.size(), 248u);
    int marked = 0;
    for (const Row& r : rows) {
        const bool got = PathValid(r, RestsOnRevocation(r.id));
        const bool expected = r.valid;
        const std::string* mark = nullptr;
        for (const auto* marks : {&Deviations(), &RevocationDeviations()})
            if (auto it = marks->find(r.id); it != marks->end()) mark = &it->second;
        if (mark) {
            ++marked;
            EXPECT_NE(got, expected) << r.id << " is marked (" << *mark << ") but now agrees";
            continue;
        }
        EXPECT_EQ(got, expected) << r.id << " " << r.name << " chains:" << lastFlags;
    }
    EXPECT_LE(marked, 12);
}

// The dotted OIDs of a "0", "1", ... list.
std::vector<std::string> OIDTexts(const HxUtil::CCab& list) {
    std::vector<std::string> out;
    for (int i = 0; list.KnownKey(std::to_string(i).c_str()); ++i)
        out.push_back(list.GetString(std::to_string(i).c_str()));
    return out;
}

// A chain whose every certificate asserts NIST-test-policy-1, under explicit policy: the
// authorities' set is that policy whatever the user asks; the user's set is what remains of it.
TEST_F(Pkits, PolicyProcessingResultsHoldBothSetsAndTheIndicator) {
    const std::string p1 = "2.16.840.1.101.3.2.1.48.1";
    const struct {
        const char* id;
        std::vector<std::string> user;
    } cases[] = {{"4.8.1-a", {p1}}, {"4.8.1-c", {}}, {"4.8.1-d", {p1}}};
    const std::vector<Row> rows = ReadManifest();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.id == c.id; });
        ASSERT_NE(row, rows.end());
        PathValid(*row);
        int written = 0;
        for (const HxUtil::CCab& chain : lastChainResults) {
            if (!chain.KnownKey("PolicyProcessingResults")) continue;
            ++written;
            const HxUtil::CCab results = chain.GetCab("PolicyProcessingResults");
            EXPECT_EQ(OIDTexts(results.GetCab("authorities_constrained_policy_set")),
                      std::vector<std::string>{p1});
            EXPECT_EQ(OIDTexts(results.GetCab("user_constrained_policy_set")), c.user);
            EXPECT_TRUE(results.GetBool("explicit_policy_indicator"));
        }
        EXPECT_EQ(written, 1);
    }
}

const Row& ManifestRow(const std::vector<Row>& rows, const std::string& id) {
    auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.id == id; });
    if (row == rows.end()) throw std::runtime_error("no manifest row " + id);
    return *row;
}

// The inputs as the chain-building settings store them (no "PolicyParams") steer the walk as
// the suite expects: an initial set of two identifiers in one string, explicit policy.
TEST_F(Pkits, SettingsStoredPolicyInputsSteerTheWalk) {
    const std::vector<Row> rows = ReadManifest();
    for (const char* id : {"4.8.1-b", "4.8.1-c", "4.8.1-d", "4.8.2-b", "4.8.14-b"}) {
        const Row& r = ManifestRow(rows, id);
        EXPECT_EQ(PathValid(r, false, true), r.valid) << id << " chains:" << lastFlags;
    }
}

// Key by key, "PolicyParams" wins where it holds an input and the settings' key stands where it
// does not: the set from "PolicyParams" (anyPolicy), explicit policy from the settings.
TEST_F(Pkits, PolicyParamsWinKeyByKeyOverTheSettingsKeys) {
    const std::vector<Row> rows = ReadManifest();
    const Row& r = ManifestRow(rows, "4.8.1-c"); // explicit policy, a set the chain lacks
    ASSERT_FALSE(PathValid(r, false, true));
    HxUtil::CCab params, set;
    set.PutString("0", "2.5.29.32.0");
    params.PutCab("user_initial_policy_set", set);
    Section("Orvane_ChainBuilder").PutCab("PolicyParams", params);
    EXPECT_TRUE(PathValid(r, false, true)) << lastFlags;
    params.PutBool("initial_explicit_policy", false);
    Section("Orvane_ChainBuilder").PutCab("PolicyParams", params);
    ASSERT_TRUE(PathValid(r, false, true)) << lastFlags;
    bool indicator = true;
    for (const HxUtil::CCab& chain : lastChainResults)
        if (chain.KnownKey("PolicyProcessingResults"))
            indicator = chain.GetCab("PolicyProcessingResults").GetBool("explicit_policy_indicator");
    EXPECT_FALSE(indicator) << "the settings' explicit policy won over \"PolicyParams\"";
}

// "AcceptablePolicyOIDs" as a plain list of identifiers, and as the settings' entries that bind
// identifiers to a range of chain positions (the anchor 0, GoodCACert 1, the end certificate 2),
// over a chain whose every certificate asserts NIST-test-policy-1.
TEST_F(Pkits, AcceptablePoliciesPlainAndByChainPosition) {
    const std::string p1 = "2.16.840.1.101.3.2.1.48.1", p2 = "2.16.840.1.101.3.2.1.48.2";
    struct Entry {
        int start, end;
        std::vector<std::string> oids;
    };
    const struct {
        const char* name;
        std::vector<std::string> plain;
        std::vector<Entry> entries;
        bool valid;
    } cases[] = {
        {"plain, the chain's policy", {p2, p1}, {}, true},
        {"plain, another policy", {p2}, {}, false},
        {"the CA's position, another policy", {}, {{1, 1, {p2}}}, false},
        {"the end's position, another policy", {}, {{1, 1, {p1}}, {2, 2, {p2}}}, false},
        {"every position, the chain's policy", {}, {{1, 1, {p1}}, {2, 2, {p2, p1}}}, true},
        {"the anchor's position only", {}, {{0, 0, {p2}}}, true},
    };
    const std::vector<Row> rows = ReadManifest();
    const Row& r = ManifestRow(rows, "4.8.1-a");
    auto list = [](const std::vector<std::string>& oids) {
        HxUtil::CCab cab;
        for (size_t i = 0; i < oids.size(); ++i)
            cab.PutString(std::to_string(i).c_str(), oids[i].c_str());
        return cab;
    };
    for (const auto& c : cases) {
        HxUtil::CCab acceptable = list(c.plain);
        for (size_t i = 0; i < c.entries.size(); ++i) {
            HxUtil::CCab entry;
            entry.PutInt("Start", c.entries[i].start);
            entry.PutInt("End", c.entries[i].end);
            entry.PutCab("Value", list(c.entries[i].oids));
            acceptable.PutCab(std::to_string(i).c_str(), entry);
        }
        Section("Orvane_ChainBuilder").PutCab("AcceptablePolicyOIDs", acceptable);
        EXPECT_EQ(PathValid(r), c.valid) << c.name << " chains:" << lastFlags;
    }
}

TEST_F(Pkits, PathVerdictsAgreeWithOpensslVerify) {
    const std::vector<Row> rows = ReadManifest();
    TempDir dir;
    // Every certificate as PEM, converted once.
    Shell(std::string(kPython) + " -c " +
          Quote("import base64,glob,os,sys\n"
                "for f in glob.glob(sys.argv[1]+'/certs/*.crt'):\n"
                "  b=base64.encodebytes(open(f,'rb').read()).decode()\n"
                "  open(os.path.join(sys.argv[2],os.path.basename(f)[:-4]+'.pem'),'w').write("
                "'-----BEGIN CERTIFICATE-----\\n'+b+'-----END CERTIFICATE-----\\n')\n") +
          " " + Quote(kPkitsDir) + " " + Quote(dir.File("").string()));
    auto pem = [&](const std::string& crt) {
        return dir.File(crt.substr(0, crt.size() - 4) + ".pem").string();
    };
    int compared = 0;
    for (const Row& r : rows) {
        std::string untrusted = dir.File(r.id + "-untrusted.pem").string();
        std::string cat = "cat /dev/null";
        for (const std::string& c : r.path)
            cat += " " + Quote(pem(c));
        for (const std::string& c : r.signers)
            cat += " " + Quote(pem(c));
        Shell(cat + " > " + Quote(untrusted));
        std::string cmd = "openssl verify -attime 1325376000 -x509_strict -policy_check -CAfile " +
                          Quote(pem("TrustAnchorRootCertificate.crt"));
        if (!r.path.empty() || !r.signers.empty()) cmd += " -untrusted " + Quote(untrusted);
        for (const std::string& p : r.policies)
            cmd += " -policy " + (p == "anyPolicy" ? std::string("2.5.29.32.0") : p);
        if (r.explicitPolicy) cmd += " -explicit_policy";
        if (r.mappingInhibit) cmd += " -inhibit_map";
        if (r.anyInhibit) cmd += " -inhibit_any";
        cmd += " " + Quote(pem(r.ee)) + " >/dev/null 2>&1; echo $?";
        const bool opensslValid = Shell(cmd).rfind("0", 0) == 0;
        const bool ours = PathValid(r);
        if (OpensslDiffers().count(BaseId(r.id)) || Deviations().count(r.id)) {
            EXPECT_NE(ours, opensslValid) << r.id << " is listed as differing but agrees";
            continue;
        }
        ++compared;
        EXPECT_EQ(ours, opensslValid) << r.id << " " << r.name << " chains:" << lastFlags;
    }
    EXPECT_GT(compared, 230);
}

} // namespace
