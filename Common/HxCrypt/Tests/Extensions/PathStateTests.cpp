// Name-constraint state, the valid-policy tree and certificate descriptions.  Certificates
// with the names under test are made by openssl; PKITS certificates carry the policies.
#include "CryptoTestSupport.h"

#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/BER/Tag.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertDescription.h>
#include <HxCrypt/Extensions/NameConstraintState.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Extensions/ValidPolicyTree.h>
#include <HxUtil/Text.h>

#include <string>
#include <vector>

using namespace cryptotest;
using HxCrypt::CGeneralName;

namespace {

// The name's value is handed over as a complete IA5String element, not as bare characters. The
// forms built on this helper differ only in the number passed as form.
CGeneralName Text(int32_t form, const std::string& text) {
    return CGeneralName(form, BER::encodeToBlob(BER::newTextEncoder(HxUtil::CText(text.c_str()),
                                                                    BER::kTagIA5String)));
}
CGeneralName Dns(const std::string& t) {
    return Text(CGeneralName::kDNSName, t);
}
CGeneralName Mail(const std::string& t) {
    return Text(CGeneralName::kRFC822Name, t);
}
CGeneralName Uri(const std::string& t) {
    return Text(CGeneralName::kURI, t);
}
// A directory name from (row, text) pairs in order.
CGeneralName Dir(const std::vector<std::pair<uint32_t, std::string>>& attrs) {
    // An empty list leaves the name without attributes, which the containment cases use as the
    // base that holds every directory name.
    HxCrypt::CCertName name;
    for (const auto& [row, text] : attrs)
        name.addAttribute(HxCrypt::COID(row), HxUtil::CText(text.c_str()));
    return CGeneralName(name);
}

using namespace HxCrypt::OIDRow;

// A self-signed certificate made by openssl with the subject and extension lines given.
HxCrypt::CCert MakeCert(const TempDir& dir, const std::string& subject, const std::string& ext,
                        const std::string& serial = "1") {
    // File names are fixed within the directory, so a second call with the same dir overwrites the
    // key, the configuration and the certificate. Each certificate is read back before the
    // function returns, so tests can make several in one directory.
    const std::string cnf = dir.File("ext.cnf").string();
    // The extension text goes in as an argument to %s, not as the format, so a percent sign in it
    // is kept as written. The section name x must match the -extensions option below.
    Shell("printf '%s\\n' " + Quote("[x]\n" + ext) + " > " + Quote(cnf));
    Shell("openssl req -x509 -newkey rsa:1024 -nodes -keyout " + Quote(dir.File("k.pem").string()) +
          " -subj " + Quote(subject) + " -set_serial " + serial + " -days 30 -extensions x" +
          " -config " + Quote(cnf) + " -outform DER -out " + Quote(dir.File("c.der").string()) +
          " 2>/dev/null");
    return HxCrypt::CCert(Blob(ReadFile(dir.File("c.der"))));
}

// The name includes the file extension, as in GoodCACert.crt. The directory belongs to the Python
// cryptography_vectors package, which has to be installed at this path.
HxCrypt::CCert Pkits(const std::string& name) {
    return HxCrypt::CCert(Blob(ReadFile(
        "/usr/lib/python3/dist-packages/cryptography_vectors/x509/PKITS_data/certs/" + name)));
}

class PathStateTest : public CryptoTest {};

// DNS bases match whole labels without regard to case, so badexample.com is outside example.com; a
// leading dot demands at least one further label. A mail base without @ is one exact host, with a
// leading dot only hosts below it, and with @ one mailbox. Directory bases must equal the first
// RDNs of the name in order. Names of different forms never match here, and two equal URIs do not
// either.
TEST_F(PathStateTest, ContainmentByForm) {
    struct Case {
        CGeneralName name, base;
        bool within;
    } cases[] = {
        {Dns("Example.COM"), Dns("example.com"), true},
        {Dns("host.example.com"), Dns("example.com"), true},
        {Dns("badexample.com"), Dns("example.com"), false},
        {Dns("com"), Dns("example.com"), false},
        {Dns("a.example.com"), Dns(".example.com"), true},
        {Dns("example.com"), Dns(".example.com"), false},
        {Dns(""), Dns(""), true},
        {Dns("x"), Dns(""), false},
        {Mail("joe@host.example.com"), Mail("host.example.com"), true},
        {Mail("joe@sub.host.example.com"), Mail("host.example.com"), false},
        {Mail("joe@sub.example.com"), Mail(".example.com"), true},
        {Mail("joe@example.com"), Mail(".example.com"), false},
        {Mail("Joe@Example.com"), Mail("joe@example.com"), true},
        {Mail("ann@example.com"), Mail("joe@example.com"), false},
        {Mail("xjoe@example.com"), Mail("joe@example.com"), false},
        // A directory name is within a base that begins its RDN sequence.
        {Dir({{kCountryName, "US"}, {kOrganizationName, "Org"}, {kCommonName, "A"}}),
         Dir({{kCountryName, "US"}, {kOrganizationName, "Org"}}), true},
        {Dir({{kCountryName, "US"}, {kOrganizationName, "Org"}}),
         Dir({{kCountryName, "US"}, {kOrganizationName, "Org"}}), true},
        {Dir({{kCountryName, "US"}, {kOrganizationName, "ORG"}, {kCommonName, "A"}}),
         Dir({{kCountryName, "us"}, {kOrganizationName, "org"}}), true},
        {Dir({{kCountryName, "US"}}), Dir({}), true},
        {Dir({{kCommonName, "A"}, {kCountryName, "US"}, {kOrganizationName, "Org"}}),
         Dir({{kOrganizationName, "Org"}, {kCountryName, "US"}}), false},
        {Dir({{kOrganizationName, "Org"}, {kCountryName, "US"}, {kCommonName, "A"}}),
         Dir({{kCountryName, "US"}, {kOrganizationName, "Org"}}), false},
        {Dir({{kCountryName, "US"}, {kCommonName, "A"}, {kOrganizationName, "Org"}}),
         Dir({{kCountryName, "US"}, {kOrganizationName, "Org"}}), false},
        {Dir({{kCountryName, "US"}}), Dir({{kCountryName, "US"}, {kOrganizationName, "Org"}}),
         false},
        {Dir({{kCommonName, "A"}, {kCountryName, "US"}}),
         Dir({{kOrganizationName, "Org"}, {kCountryName, "US"}}), false},
        {Dns("example.com"), Mail("example.com"), false},
        {Uri("http://example.com"), Uri("http://example.com"), false},
    };
    int i = 0;
    for (const Case& c : cases)
        EXPECT_EQ(HxCrypt::IsWithinSubtree(c.name, c.base), c.within) << "case " << i++;
}

// The attributes of one RDN match in any order, but an RDN never matches part of another.
TEST_F(PathStateTest, MultiValuedRDNsMatchAsSets) {
    TempDir dir;
    // The -multivalue-rdn option makes a plus sign join attributes into one RDN, where a slash
    // starts a new one. Dir() is not used here because the grouping itself is under test.
    auto subject = [&](const std::string& dn) {
        const std::string key = dir.File("k.pem").string(), out = dir.File("c.der").string();
        Shell("openssl req -x509 -newkey rsa:1024 -nodes -multivalue-rdn -keyout " + Quote(key) +
              " -subj " + Quote(dn) + " -days 1 -outform DER -out " + Quote(out) + " 2>/dev/null");
        return CGeneralName(HxCrypt::CCert(Blob(ReadFile(out))).getSubject());
    };
    // Three RDNs: {C}, {O, OU} and {CN}. The second is the one the bases below regroup.
    const CGeneralName name = subject("/C=US/O=Org+OU=Unit/CN=A");
    // A base matches when each of its RDNs equals, as a set, the one at the same position.
    // /C=US/O=Org fails because {O} is only part of {O, OU}; splitting the pair into two RDNs, or
    // adding CN to it, fails at the same second position.
    struct {
        const char* base;
        bool within;
    } cases[] = {
        {"/C=US/OU=Unit+O=Org", true},
        {"/C=US/O=Org+OU=Unit/CN=A", true},
        {"/C=US/O=Org", false},
        {"/C=US/O=Org/OU=Unit", false},
        {"/C=US/O=Org+OU=Unit+CN=A", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HxCrypt::IsWithinSubtree(name, subject(c.base)), c.within) << c.base;
}

// The state holds a list of bases for each name form. A form with no entry is unconstrained, while
// an entry with an empty list permits no name of that form, so the two must not be confused.
TEST_F(PathStateTest, PermittedFormsIntersect) {
    HxCrypt::PermittedSubtrees state({Dns("example.com")});
    state.Intersect({Dns("sub.example.com")});
    // sub.example.com lies within example.com, so the intersection keeps the narrower base alone
    // and not both.
    ASSERT_EQ(state.Forms().at(CGeneralName::kDNSName).size(), 1u);
    EXPECT_TRUE(state.Forms().at(CGeneralName::kDNSName)[0] == Dns("sub.example.com"));
    // A form only the new side constrains is taken over; unrelated domains leave nothing.
    state.Intersect({Mail(".example.com"), Dns("other.org")});
    // The DNS entry has to remain although its list is empty: at() would throw if the form had
    // been erased, and an erased form would count as unconstrained.
    EXPECT_TRUE(state.Forms().at(CGeneralName::kDNSName).empty());
    EXPECT_EQ(state.Forms().at(CGeneralName::kRFC822Name).size(), 1u);

    TempDir dir;
    const HxCrypt::CCert withDns =
        MakeCert(dir, "/CN=host", "subjectAltName=DNS:www.sub.example.com");
    EXPECT_FALSE(state.Permits(withDns));
    HxCrypt::PermittedSubtrees wide({Dns("example.com")});
    // Only DNS names are constrained here, so the subject /CN=host plays no part in the answer.
    EXPECT_TRUE(wide.Permits(withDns));
    // An empty permitted list for directory names still lets an empty subject through.
    HxCrypt::PermittedSubtrees dirs({Dir({{kCountryName, "US"}})});
    dirs.Intersect({Dir({{kCountryName, "DE"}})});
    // US and DE have no name in common, so the directory list is empty, and the subject /CN=host
    // is not an empty name.
    EXPECT_FALSE(dirs.Permits(withDns));
}

TEST_F(PathStateTest, ExcludedCatchesEmailAttributeAndRefusesUnsupportedForms) {
    TempDir dir;
    // The certificate has no subjectAltName; its mail address appears only as an attribute of the
    // subject, and mail constraints must still find it there.
    const HxCrypt::CCert mailOnly =
        MakeCert(dir, "/CN=Joe/emailAddress=joe@bad.example.com", "basicConstraints=CA:FALSE");
    HxCrypt::ExcludedSubtrees excluded({Mail("bad.example.com")});
    EXPECT_TRUE(excluded.Excludes(mailOnly));
    HxCrypt::ExcludedSubtrees other({Mail("good.example.com")});
    EXPECT_FALSE(other.Excludes(mailOnly));
    // Adding extends the excluded set, where permitted sets are intersected. One match in any form
    // excludes: CN=Joe is the first RDN of the subject, though the mail base still does not match.
    other.Add({Dir({{kCommonName, "Joe"}})});
    EXPECT_TRUE(other.Excludes(mailOnly));

    const HxCrypt::CCert withUri = MakeCert(dir, "/CN=u", "subjectAltName=URI:http://x.example/");
    HxCrypt::PermittedSubtrees dnsOnly({Dns("example.com")});
    // A URI in the certificate matters only once the state constrains URIs. With DNS bases alone
    // it is passed over; with a URI base the same certificate raises an error instead of a yes or
    // no.
    EXPECT_TRUE(dnsOnly.Permits(withUri));
    HxCrypt::PermittedSubtrees uris({Uri("x.example")});
    Failure f = Catch([&] { uris.Permits(withUri); });
    EXPECT_EQ(f.code, HxCrypt::kUnsupportedNameForm);
    HxCrypt::ExcludedSubtrees exUris({Uri("x.example")});
    // The excluded side must throw as well, since answering false would let a name through that
    // was never compared.
    EXPECT_EQ(Catch([&] { exUris.Excludes(withUri); }).code, HxCrypt::kUnsupportedNameForm);
    // The error code is the same on both sides, so the reported file and line tell them apart: 211
    // for permitted subtrees, 262 for excluded ones. Both numbers are pinned as part of the
    // expected behaviour.
    try {
        uris.Permits(withUri);
    } catch (const HxUtil::SimpleException& e) {
        EXPECT_STREQ(e.File(), "NameConstraints");
        EXPECT_EQ(e.Line(), 211);
    }
    try {
        exUris.Excludes(withUri);
    } catch (const HxUtil::SimpleException& e) {
        EXPECT_EQ(e.Line(), 262);
    }
}

// Collects the identifiers a tree reports, as dotted text, in a vector that belongs to the caller
// and must outlive the sink and its clones.
class OIDSink : public HxUtil::CBase, public HxUtil::IOutputIterator<HxCrypt::COID> {
public:
    explicit OIDSink(std::vector<std::string>& out) : out_(&out) {}
    // The clone copies the pointer, not the vector, so whatever is put through a clone still
    // reaches the caller's list.
    IOutputIterator* Clone() const override { return new OIDSink(*this); }
    void Put(const HxCrypt::COID& oid) override { out_->push_back(oid.toDotted()); }

private:
    std::vector<std::string>* out_;
};
// The same arrangement for policy entries. Only the type identifier is recorded, so tests built on
// it say nothing about the value that goes with it.
class PairSink : public HxUtil::CBase, public HxUtil::IOutputIterator<HxCrypt::CTVPair> {
public:
    explicit PairSink(std::vector<std::string>& out) : out_(&out) {}
    IOutputIterator* Clone() const override { return new PairSink(*this); }
    void Put(const HxCrypt::CTVPair& p) override { out_->push_back(p.getType().toDotted()); }

private:
    std::vector<std::string>* out_;
};

// Results keep the order in which the tree reports them, and the comparisons below depend on it.
// An empty result does not mean that the tree is null: a tree with only its root gives one too.
std::vector<std::string> PolicySet(const HxCrypt::ValidPolicyTree& tree) {
    std::vector<std::string> out;
    OIDSink sink(out);
    tree.GetPolicySet(sink);
    return out;
}

HxCrypt::CCertificatePolicies PoliciesOf(const HxCrypt::CCert& cert) {
    // The lookup gives null when the certificate lacks the extension; callers then get an empty
    // policy list.
    auto* p = HxCrypt::getCertExtension<HxCrypt::CCertificatePolicies>(cert, kCertificatePolicies);
    return p ? *p : HxCrypt::CCertificatePolicies();
}

// Kept as dotted text because the sinks collect text; tests convert with fromDotted where an
// identifier object is needed.
const std::string kP1 = "2.16.840.1.101.3.2.1.48.1";
const std::string kP2 = "2.16.840.1.101.3.2.1.48.2";
const std::string kAny = "2.5.29.32.0";

TEST_F(PathStateTest, PolicyTreeKeepsCertificatePolicies) {
    HxCrypt::ValidPolicyTree tree;
    // Only the root: nothing lies at the current depth yet.
    EXPECT_TRUE(PolicySet(tree).empty());
    // GoodCACert asserts test-policy-1 only.
    tree.ProcessCertPolicies(PoliciesOf(Pkits("GoodCACert.crt")), false, true);
    EXPECT_EQ(PolicySet(tree), (std::vector<std::string>{kP1}));
    std::vector<std::string> level;
    PairSink sink(level);
    // Levels are counted from the root at 0, so the first certificate's policies are at 1.
    tree.GetValidPolicies(1, sink);
    EXPECT_EQ(level, (std::vector<std::string>{kP1}));
    // The intersection with {anyPolicy} changes nothing; with {P2} nothing is left.
    HxCrypt::ValidPolicyTree copy(tree);
    // The copy was taken before this call, so both intersections start from the same tree holding
    // P1.
    tree.IntersectUserPolicySet({HxCrypt::COID::fromDotted(kAny)});
    EXPECT_EQ(PolicySet(tree), (std::vector<std::string>{kP1}));
    copy.IntersectUserPolicySet({HxCrypt::COID::fromDotted(kP2)});
    // Losing the last branch takes the root with it, and the tree becomes null.
    EXPECT_TRUE(copy.IsNull());
    // The next certificate asserting only P2 prunes every branch.
    tree.NextDepth();
    HxCrypt::CCertificatePolicies p2;
    // The list holds pointers, so the element has to be created and added before its type can be
    // set through front().
    p2.push_back(HxUtil::HostNew<HxCrypt::CTVPair>());
    p2.front()->setType(HxCrypt::COID::fromDotted(kP2));
    tree.ProcessCertPolicies(p2, false, true);
    // The only leaf, P1, expects P1 again. P2 does not match it and there is no anyPolicy leaf to
    // take P2 up, so P1 is pruned and then the root.
    EXPECT_TRUE(tree.IsNull());
}

TEST_F(PathStateTest, PolicyMappingsAndAnyPolicy) {
    // Depth 1: anyPolicy only; the mapping P1 -> P2 creates P1 expecting P2 below the root.
    HxCrypt::ValidPolicyTree tree;
    HxCrypt::CCertificatePolicies any;
    any.push_back(HxUtil::HostNew<HxCrypt::CTVPair>());
    any.front()->setType(HxCrypt::COID::fromDotted(kAny));
    tree.ProcessCertPolicies(any, false, true);
    EXPECT_EQ(PolicySet(tree), (std::vector<std::string>{kAny}));
    HxCrypt::CPolicyMappings mappings;
    mappings.push_back(HxUtil::HostNew<HxCrypt::CPolicyMapping>(HxCrypt::COID::fromDotted(kP1),
                                                                HxCrypt::COID::fromDotted(kP2)));
    // Copied before the mapping is applied, so this tree still has anyPolicy as its only leaf for
    // the last check.
    HxCrypt::ValidPolicyTree inhibited(tree);
    // Mappings belong to the current depth, so they are applied after that certificate's policies
    // and before NextDepth.
    tree.ProcessPolicyMappings(mappings, 1, false);
    tree.NextDepth();
    HxCrypt::CCertificatePolicies p2;
    p2.push_back(HxUtil::HostNew<HxCrypt::CTVPair>());
    p2.front()->setType(HxCrypt::COID::fromDotted(kP2));
    tree.ProcessCertPolicies(p2, false, true);
    // P2 hangs below the mapped P1 only: an expected policy matched, so anyPolicy adds none.
    std::vector<std::string> level, mapped;
    // Two sinks write to two vectors, since one vector would run the results for levels 2 and 1
    // together.
    PairSink sink(level), mappedSink(mapped);
    tree.GetValidPolicies(2, sink);
    EXPECT_EQ(level, (std::vector<std::string>{kP2}));
    tree.GetValidPolicies(1, mappedSink);
    EXPECT_EQ(mapped, (std::vector<std::string>{kP1})); // the childless anyPolicy node is pruned
    // Without anyPolicy allowed, an anyPolicy certificate adds nothing: the tree dies.
    inhibited.NextDepth();
    // The last argument is what differs from the first call with this list, where it was true and
    // anyPolicy was added. Now the anyPolicy leaf at depth 1 gets no child, so pruning removes it
    // and then the root.
    inhibited.ProcessCertPolicies(any, false, false);
    EXPECT_TRUE(inhibited.IsNull());
}

TEST_F(PathStateTest, DescriptionAndArcs) {
    TempDir dir;
    const HxCrypt::CCert cert =
        MakeCert(dir, "/CN=Describe Me/O=Org", "basicConstraints=CA:FALSE", "0x010A");
    const std::string text = HxUtil::ToString(HxCrypt::describeCertificate(cert)).c_str();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(text.rfind("DN: ", 0), 0u) << text;
    EXPECT_NE(text.find("Describe Me"), std::string::npos) << text;
    // The tail is 13 characters: a space, the 7 of \"Serial:\", a space and 4 hex digits. Serial
    // 0x010A shows that the leading zero of the first byte is printed.
    EXPECT_EQ(text.substr(text.size() - 13), " Serial: 010A") << text;

    // The first argument is the identifier tested, the second the arc it should lie in; the arc
    // itself counts as inside.
    auto arc = [](const char* a, const char* b) {
        return HxCrypt::oidWithinArc(HxCrypt::COID::fromDotted(a), HxCrypt::COID::fromDotted(b));
    };
    EXPECT_TRUE(arc("1.2.840.114021.1", "1.2.840.114021.1"));
    EXPECT_TRUE(arc("1.2.840.114021.1.1.2", "1.2.840.114021.1"));
    // Comparison goes by whole components: 12 starts with the digit 1 but is a different number.
    // The next case ends with the text of the arc, which does not count either because matching
    // starts at the first component.
    EXPECT_FALSE(arc("1.2.840.114021.12", "1.2.840.114021.1"));
    EXPECT_FALSE(arc("1.3.6.1.2.840.114021.1", "1.2.840.114021.1"));
    // A parent of the arc is shorter than the arc and so lies outside it.
    EXPECT_FALSE(arc("1.2.840.114021", "1.2.840.114021.1"));
}

} // namespace
