// The graph model, its result cabinets and chain selection, and the certificate sources.
#include "GraphTestSupport.h"

#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/PropAttributes.h>

using namespace pkitest;
using namespace HxPKI::SPIUtils;

namespace {

// Short texts stand in for certificates where a test only moves or compares link bytes. Tests that
// parse certificates use minted ones or the PKITS data instead.
class Graph : public PkiTest {
protected:
    HxUtil::CMemBlob A() { return Blob("cert-a"); }
    HxUtil::CMemBlob B() { return Blob("cert-b"); }
    HxUtil::CMemBlob C() { return Blob("cert-c"); }
};

TEST_F(Graph, LinksRunFromTheAnchorAndNewChainsComeFirst) {
    HxPKI::CertGraphImpl graph;
    HxPKI::CertChainImpl& first = AddChainOf(graph, {C()});
    // PrependCertLink works at the anchor end. The chain starts as C, becomes A C, then B A C,
    // which is the order the forward walk must give.
    first.PrependCertLink(A());
    first.PrependCertLink(B());
    std::string order, reverse;
    for (auto it = first.LinksBegin(); !(it == first.LinksEnd()); ++it)
        order += Str(it->GetCertificate()) + " ";
    for (auto it = first.LinksReverseBegin(); !(it == first.LinksReverseEnd()); ++it)
        reverse += Str(it->GetCertificate()) + " ";
    EXPECT_EQ(order, "cert-b cert-a cert-c ");
    EXPECT_EQ(reverse, "cert-c cert-a cert-b ");
    EXPECT_FALSE(first.LinksBegin() == first.LinksReverseEnd()) << "distinct iterator kinds";

    HxPKI::CertChainImpl& second = AddChainOf(graph, {A()});
    // A new chain goes to the front of the graph. Fill in the support file depends on this when it
    // adds its shapes backwards.
    EXPECT_EQ(&*graph.ChainsBegin(), &second);

    // A clone is independent, sub-graphs included.
    graph.AddSubGraph(new HxPKI::CertGraphImpl());
    std::unique_ptr<HxPKI::ICertGraph> copy(graph.Clone());
    // The copy's first chain is the counterpart of second. Appending to it must leave second with
    // its single link, or the clone would share its links with the original.
    copy->ChainsBegin()->AppendLink("PKC", B());
    EXPECT_EQ(HxUtil::Distance(second.LinksBegin(), second.LinksEnd()), 1u);
    EXPECT_FALSE(copy->SubGraphsBegin() == copy->SubGraphsEnd());

    HxUtil::CCab cab;
    // Numbering starts at the given 5 and goes up by one per link, so B, A and C land under "5",
    // "6" and "7".
    HxPKI::Chain2CabOutputIter out(cab, 5);
    for (auto it = first.LinksBegin(); !(it == first.LinksEnd()); ++it)
        out.Put(*it);
    EXPECT_EQ(Str(cab.GetBinary("5")), "cert-b");
    EXPECT_EQ(Str(cab.GetBinary("7")), "cert-c");
}

TEST_F(Graph, PolicyAlgorithmMarksEveryFailingLink) {
    HxPKI::CertGraphImpl graph;
    const HxUtil::CMemBlob root = PkitsCert("TrustAnchorRootCertificate.crt");
    const HxUtil::CMemBlob ca = PkitsCert("GoodCACert.crt");
    const HxUtil::CMemBlob ee = PkitsCert("ValidCertificatePathTest1EE.crt");
    HxPKI::CertChainImpl& chain = AddChainOf(graph, {root, ca, ee});
    HxPKI::CertChainImpl& clean = AddChainOf(graph, {root});
    // An older mark on the last link shows that the rule adds its flag instead of replacing what
    // is there: 0x8 becomes 0x10008.
    SetTroubleFlags(*chain.LinksReverseBegin(), 0x8);
    // The test refuses everything but the root.
    HxPKI::MarkPolicyAlgorithmRule(
        graph, [&](const HxCrypt::CCert& c) { return HxUtil::EqualMem(c.getEncoded(), root); });
    std::vector<uint32_t> flags;
    for (auto it = chain.LinksBegin(); !(it == chain.LinksEnd()); ++it)
        flags.push_back(GetTroubleFlags(*it));
    EXPECT_EQ(flags, (std::vector<uint32_t>{0, 0x10000, 0x10008}));
    // The chain takes up only the rule's own flag. The 0x8 that was set on the link alone does not
    // appear here.
    EXPECT_EQ(GetTroubleFlags(chain), 0x10000u);
    EXPECT_EQ(GetTroubleFlags(clean), 0u);

    HxUtil::CCab cab;
    EXPECT_FALSE(HxPKI::HasTimeEntry(cab));
    HxUtil::CCab shared = HxPKI::ShareCab(cab);
    shared.PutString("Time", "x");
    EXPECT_TRUE(HxPKI::HasTimeEntry(cab)) << "written through the shared handle";
    auto it = chain.LinksBegin();
    // Advance moves the iterator's position in place. Zero steps leave it on the root, and two
    // more pass the CA and reach the end entity.
    HxPKI::Advance(*it.Get(), 0);
    EXPECT_EQ(Str(it->GetCertificate()), Str(root));
    HxPKI::Advance(*it.Get(), 2);
    EXPECT_EQ(Str(it->GetCertificate()), Str(ee));
}

TEST_F(Graph, ResultCabinetsReadTheirDefaults) {
    HxPKI::CertGraphImpl graph;
    HxPKI::CertChainImpl& chain = AddChainOf(graph, {A(), B()});
    HxPKI::IChainLink& link = *chain.LinksBegin();
    // Nothing has been written yet, so these are the values read for missing entries. An unchecked
    // link and one with a stored status of 2 therefore read the same through GetRevStatus.
    EXPECT_EQ(GetRevStatus(link), 2);
    EXPECT_EQ(GetResultSource(link), 0);
    EXPECT_FALSE(GetValidTo(link));
    EXPECT_TRUE(GetIFaceID(link).empty());
    EXPECT_EQ(GetValidityModel(link), 999);
    EXPECT_FALSE(GetVerificationTime(link));
    EXPECT_EQ(GetTroubleFlags(chain), 0u);
    EXPECT_EQ(GetChainRevStatus(chain), 2);

    SetRevStatus(link, 0);
    HxUtil::CCab record = link.GetResults().GetCab("RevStatus");
    EXPECT_EQ(record.NumKeys(), 1u);
    HxPKI::IChainLink& other = *chain.LinksReverseBegin();
    // SetSource on a link without a record also stores the default Status 2, whereas SetRevStatus
    // above left a record with a single key.
    SetSource(other, 7);
    HxUtil::CCab record2 = other.GetResults().GetCab("RevStatus");
    EXPECT_EQ(record2.GetInt("Status"), 2);
    EXPECT_EQ(record2.GetInt("Source"), 7);

    // Each call adds an error under the next number and sets the status to 3, so two calls leave
    // two entries.
    SetStatusAndErrors(other, HxUtil::SimpleException(0x30000001, "T", 1));
    SetStatusAndErrors(other, HxUtil::SimpleException(0x30000002, "T", 2));
    EXPECT_EQ(GetRevStatus(other), 3);
    EXPECT_EQ(GetErrors(other).NumKeys(), 2u);
    ResetErrors(other);
    EXPECT_EQ(GetErrors(other).NumKeys(), 0u);
    // After a reset the numbering begins again at "0" and does not go on from the errors removed.
    SetStatusAndErrors(other, HxUtil::SimpleException(0x30000003, "T", 3));
    EXPECT_TRUE(GetErrors(other).KnownKey("0"));

    HxUtil::CCab evidence;
    AppendCRL(evidence, A());
    // The same bytes are appended twice and both entries stay: AppendCRL does not drop duplicates.
    AppendCRL(evidence, A());
    EXPECT_EQ(evidence.GetCab("CRL").NumKeys(), 2u);
    SetVerificationTime(link, At("20120101000000Z"));
    ASSERT_TRUE(GetVerificationTime(link));
    EXPECT_EQ(Str(GetVerificationTime(link)->ToBytes(24)), "20120101000000Z");
}

TEST_F(Graph, SelectChainTable) {
    struct Case {
        std::vector<ChainShape> chains;
        // The same two chains of status 2 are tried at three levels: level 3 returns 2, level 2
        // returns 0 with the first chain, and level 1 returns 0 with no chain selected. A code of
        // 0 alone therefore does not promise that the iterator can be dereferenced.
        uint32_t level;
        // Trouble 0x10 alone gives 1, but 0x18, which has 0x8 as well, gives 2. Among trusted
        // chains without trouble, a later one of status 0 wins over a first one of status 1.
        int32_t code;
        // The chain selected need not be the one that set the code: with two chains of status 3
        // and a third with trouble 0x4, the code is 3 and the position is 2.
        int selected;
    } cases[] = {
        {{}, 2, 2, -1},
        {{{0x10, true, -1}}, 2, 1, 0},
        {{{0x18, true, -1}}, 2, 2, 0},
        {{{0, false, -1}, {0, false, -1}}, 2, 2, 0},
        {{{0, true, 1}, {0, true, 0}}, 2, 0, 1},
        {{{0, true, 2}, {0, true, 2}}, 3, 2, 0},
        {{{0, true, 2}, {0, true, 2}}, 2, 0, 0},
        {{{0, true, 2}, {0, true, 2}}, 1, 0, -1},
        {{{0, true, 3}, {0, true, 3}, {0x4, true, -1}}, 2, 3, 2},
        {{{0, true, 1}, {0, false, 0}}, 2, 1, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        HxPKI::CertGraphImpl graph;
        // Fill keeps the order of the row, so the position found by Index can be compared directly
        // with the expected one.
        Fill(graph, c.chains);
        HxPKI::ChainIterator selected;
        EXPECT_EQ(HxPKI::SelectChain(graph, c.level, selected), c.code) << "case " << n;
        EXPECT_EQ(Index(graph, selected), c.selected) << "case " << n;
        ++n;
    }
    HxPKI::CertGraphImpl empty;
    EXPECT_EQ(HxPKI::GetGraphRevocationStatus(empty), 2);
    // An empty graph has status 2, yet levels 0 to 2 turn it into 0. Only level 3 among those
    // tried here passes the 2 on.
    for (uint32_t level : {0u, 1u, 2u})
        EXPECT_EQ(HxPKI::GetRequiredRevocationStatus(empty, level), 0);
    EXPECT_EQ(HxPKI::GetRequiredRevocationStatus(empty, 3), 2);
    HxPKI::CertGraphImpl mixed;
    Fill(mixed, {{0, true, 1}, {0, false, 0}});
    EXPECT_EQ(HxPKI::GetGraphRevocationStatus(mixed), 1) << "trusted chains are judged first";
}

TEST_F(Graph, TrustedLinkSearchesAndFilters) {
    HxPKI::CertGraphImpl graph;
    // With two trusted links in a row the one farther from the anchor is found, here B, and the
    // link before it is A.
    HxPKI::CertChainImpl& two = AddChainOf(graph, {A(), B(), C()}, {1, 1, 0});
    EXPECT_EQ(Str(HxPKI::FindTrustedLink(two)->GetCertificate()), "cert-b");
    EXPECT_EQ(Str(HxPKI::FindLinkBeforeTrustedLink(two)->GetCertificate()), "cert-a");
    // The trusted link is the first of the chain and has nothing before it, so the search gives
    // back that link itself.
    HxPKI::CertChainImpl& root = AddChainOf(graph, {A(), C()}, {1});
    EXPECT_EQ(Str(HxPKI::FindLinkBeforeTrustedLink(root)->GetCertificate()), "cert-a");
    HxPKI::CertChainImpl& none = AddChainOf(graph, {A(), C()});
    EXPECT_TRUE(HxPKI::FindTrustedLink(none) == none.LinksEnd());
    // none: path-valid only; root: trouble 0x4 and status 0; two: valid, trusted, no record.
    SetTroubleFlags(root, 0x4);
    SetChainRevStatus(root, 0);
    auto count = [&](HxPKI::ChainIterator b, HxPKI::ChainIterator e) {
        return HxUtil::Distance(b, e);
    };
    // none and two are free of trouble, which makes two path-valid chains. root and two are
    // trusted, which makes two again, and only two is in both groups.
    EXPECT_EQ(count(HxPKI::GetPathValidChains(graph), HxPKI::GetPathValidChainsEnd(graph)), 2u);
    EXPECT_EQ(count(HxPKI::GetTrustedChains(graph), HxPKI::GetTrustedChainsEnd(graph)), 2u);
    EXPECT_EQ(count(HxPKI::GetPathValidAndTrustedChains(graph),
                    HxPKI::GetPathValidAndTrustedChainsEnd(graph)),
              1u);
    // two is the only valid and trusted chain, but it has no revocation record. A missing record
    // does not count as unrevoked, so the result is zero.
    EXPECT_EQ(count(HxPKI::GetPathValidTrustedAndUnRevokedChains(graph),
                    HxPKI::GetPathValidTrustedAndUnRevokedChainsEnd(graph)),
              0u);
    // This filter does not look at trouble, so root counts with its status 0 in spite of the 0x4.
    EXPECT_EQ(count(HxPKI::GetTrustedAndUnRevokedChains(graph),
                    HxPKI::GetTrustedAndUnRevokedChainsEnd(graph)),
              1u);

    // Taken apart, a filter is a plain position that walks every chain after it.
    HxPKI::ChainIterator plain =
        HxPKI::UnwrapPathValidAndTrustedChains(HxPKI::GetPathValidAndTrustedChains(graph));
    EXPECT_EQ(&*plain, &two);
    // New chains come first, so the graph runs none, root, two. From two only one step is left to
    // the end, whatever the filter would have accepted.
    EXPECT_EQ(count(plain, graph.ChainsEnd()), 1u);
    HxPKI::ChainIterator valid = HxPKI::GetPathValidChains(graph);
    EXPECT_EQ(&*HxPKI::UnwrapPathValidChains(valid), &none);
    // The step passes over root because of its trouble and stops at two, which is the third
    // position of the unfiltered graph.
    ++valid;
    EXPECT_TRUE(HxPKI::UnwrapPathValidChains(valid) == ++(++graph.ChainsBegin()));
    EXPECT_TRUE(HxPKI::UnwrapPathValidTrustedAndUnRevokedChains(
                    HxPKI::GetPathValidTrustedAndUnRevokedChainsEnd(graph)) == graph.ChainsEnd());
    // Status 1 puts two into the revoked filter, which is otherwise like the unrevoked one tried
    // above.
    SetChainRevStatus(two, 1);
    EXPECT_EQ(&*HxPKI::UnwrapPathValidTrustedAndRevokedChains(
                  HxPKI::GetPathValidTrustedAndRevokedChains(graph)),
              &two);
    try {
        // Unwrapping requires the very filter named in the function. Both another filter and the
        // plain iterator tried below are refused with an exception, not passed through.
        HxPKI::UnwrapPathValidChains(HxPKI::GetTrustedChains(graph));
        ADD_FAILURE() << "a filter of another kind was taken apart";
    } catch (const HxUtil::SimpleException& e) {
        EXPECT_EQ(e.Code(), 0x10000001u);
    }
    EXPECT_THROW(HxPKI::UnwrapPathValidChains(graph.ChainsBegin()), HxUtil::SimpleException);
}

// A source that fails in a chosen way.
class Failing : public HxPKI::ICertSource {
public:
    explicit Failing(uint32_t code, bool cancelChain = false) : code_(code), chain_(cancelChain) {}
    void FindCerts(HxUtil::MultiSession&, const HxPKI::CertQuery&, HxPKI::CertSink&) override {
        Fail();
    }
    bool GetCertInfo(HxUtil::MultiSession&, const HxUtil::IConstMem&, HxPKI::CertInfo&) override {
        Fail();
        return false;
    }

private:
    void Fail() {
        // The error is thrown directly, or, with cancelChain, as an outer error that has a
        // CancelException as its cause. The second form tests whether a caller looks down the
        // chain of causes and not only at the outer code.
        if (!chain_) throw HxUtil::SimpleException(code_, "Failing", 1);
        HxUtil::SimpleException outer(code_, "Failing", 2);
        outer.SetCause(HxPKI::CancelException("Failing", 3));
        throw outer;
    }
    uint32_t code_;
    bool chain_;
};

class Collect : public HxUtil::CBase, public HxPKI::CertSink {
public:
    // The vector is held by pointer so that clones of the sink append to the same list. It must
    // outlive the sink and its clones.
    explicit Collect(std::vector<uint32_t>& trust) : trust_(&trust) {}
    HxPKI::CertSink* Clone() const override { return new Collect(*this); }
    void Put(const std::pair<HxUtil::CMemBlob, HxPKI::CertInfo>& p) override {
        trust_->push_back(p.second.trustFlags);
    }

private:
    std::vector<uint32_t>* trust_;
};

TEST_F(Graph, SourcesCompositionsAndTheUsersCancel) {
    Mint mint;
    const HxUtil::CMemBlob ca = mint.Make("ca", "/CN=Src CA", "", kCAExt);
    const HxUtil::CMemBlob ee = mint.Make("ee", "/CN=Src EE", "ca", kEEExt);
    HxPKI::Context context;
    HxPKI::CertQuery query;
    query.subject = ee;

    // Both sources hold the same certificate under different trust flags. GetCertInfo merges the
    // answers, 1 | 2 = 3, and lists both names, while FindCerts passes on each hit by itself, in
    // source order.
    HxPKI::CertSourceFromSingleCert a(ca, 1, "A"), b(ca, 2, "B");
    HxPKI::CertSourceComposition ab(a, b);
    HxPKI::CertInfo info;
    EXPECT_TRUE(ab.GetCertInfo(context, ca, info));
    EXPECT_EQ(info.trustFlags, 3u);
    EXPECT_STREQ(info.sources.GetString("0"), "A");
    EXPECT_STREQ(info.sources.GetString("1"), "B");
    std::vector<uint32_t> found;
    Collect out(found);
    ab.FindCerts(context, query, out);
    EXPECT_EQ(found, (std::vector<uint32_t>{1, 2}));

    // A failing member is passed over; the user's cancel is not.
    Failing broken(0x21000005);
    // The failing source stands in the middle, so the result 1, 2 shows that the sources after it
    // are still asked.
    HxPKI::CertSourceComposition three = HxPKI::MakeCertSourceComposition3(a, broken, b);
    found.clear();
    three.FindCerts(context, query, out);
    EXPECT_EQ(found, (std::vector<uint32_t>{1, 2}));
    // The first carries the cancel code itself; the second has an ordinary code with the cancel as
    // its cause. b stands behind each and could answer, so a swallowed cancel would show up as a
    // code of 0.
    for (Failing cancel : {Failing(0x10000014), Failing(0x30000001, true)}) {
        HxPKI::CertSourceComposition c(cancel, b);
        EXPECT_NE(CodeOf([&] { c.FindCerts(context, query, out); }), 0u);
        HxPKI::CertInfo i2;
        EXPECT_NE(CodeOf([&] { c.GetCertInfo(context, ca, i2); }), 0u);
    }

    // Cabinet sources read "0" to n-1 and compare stored bytes.
    HxUtil::CCab cab;
    cab.PutBinary("0", ca);
    // Two entries under "0" and "2" make n equal to 2, so the walk asks for "1" and must fail
    // there. The gap is an error, not the end of the list.
    cab.PutBinary("2", ee);
    HxPKI::CertSourceFromJqCab gap(cab, 0, nullptr);
    EXPECT_EQ(CodeOf([&] { gap.FindCerts(context, query, out); }), 0x1000000au);
    HxUtil::CCab twice;
    twice.PutBinary("0", ca);
    // A certificate stored twice is reported twice, each time with the source's trust flag 4.
    twice.PutBinary("1", ca);
    HxPKI::CertSourceFromJqCab dup(twice, 4, nullptr);
    found.clear();
    dup.FindCerts(context, query, out);
    EXPECT_EQ(found, (std::vector<uint32_t>{4, 4}));
    HxPKI::CertInfo none;
    EXPECT_FALSE(
        HxPKI::CertSourceFromJqCab(HxUtil::CCab(), 0, nullptr).GetCertInfo(context, ca, none));
    // The source does hold ca, but a plain certificate is not an answer to a query for attribute
    // certificates.
    EXPECT_FALSE(a.GetAttrCertInfo(context, ca, none));
}

// A directory that knows one certificate, or fails as told.
class Directory : public FakeDirProvider {
public:
    // A failure of 0 means the directory works; with another value both lookups throw that code.
    // FindCerts ignores the query and always offers the one certificate.
    Directory(std::string id, HxUtil::CMemBlob cert, uint32_t trust, uint32_t failure = 0)
        : FakeDirProvider(std::move(id)), cert_(std::move(cert)), trust_(trust), failure_(failure) {
    }
    void FindCerts(HxUtil::MultiSession&, const HxPKI::CertQuery&, HxPKI::CertSink& out) override {
        if (failure_) throw HxUtil::SimpleException(failure_, "Directory", 1);
        out.Put({cert_, HxPKI::CertInfo(trust_, GetID())});
    }
    bool GetCertInfo(HxUtil::MultiSession&, const HxUtil::IConstMem& der,
                     HxPKI::CertInfo& info) override {
        if (failure_) throw HxUtil::SimpleException(failure_, "Directory", 2);
        if (!HxUtil::EqualMem(der, cert_)) return false;
        info.Assign(HxPKI::CertInfo(trust_, GetID()));
        return true;
    }

private:
    HxUtil::CMemBlob cert_;
    uint32_t trust_, failure_;
};

TEST_F(Graph, DirectorySources) {
    Directory one("Dir_One", A(), 1), broken("Dir_Broken", A(), 0, 0x21000005),
        two("Dir_Two", A(), 4);
    // The context hands out directories in the order of registration, and the search below depends
    // on it: one, then broken, then two.
    for (Directory* d : {&one, &broken, &two})
        d->Register();
    HxPKI::Context context;
    HxPKI::CertSourceFromDirectories dirs(context.DirProvidersBegin(), context.DirProvidersEnd());
    HxPKI::CertInfo info;
    EXPECT_TRUE(dirs.GetCertInfo(context, A(), info)) << "a failing directory is passed over";
    // The flags of the two working directories are merged, 1 | 4 = 5, and each adds its ID to the
    // sources.
    EXPECT_EQ(info.trustFlags, 5u);
    EXPECT_EQ(info.sources.NumKeys(), 2u);
    std::vector<uint32_t> found;
    HxPKI::CertQuery q;
    q.keyHash = A();
    Collect sink(found);
    EXPECT_EQ(CodeOf([&] { dirs.FindCerts(context, q, sink); }), 0x21000005u)
        << "the same failure ends a search";
    // one had delivered its hit before broken threw, and that hit stays in the sink. two was not
    // reached, so its flag 4 is missing.
    EXPECT_EQ(found, (std::vector<uint32_t>{1}));

    // The registry is emptied so that the next context sees only cancel and two. two comes after
    // cancel and would answer if the cancel were passed over.
    HxPKI::SPIRegistry::Destroy();
    Directory cancel("Dir_Cancel", A(), 0, 0x10000014);
    cancel.Register();
    two.Register();
    HxPKI::Context again;
    HxPKI::CertSourceFromDirectories withCancel(again.DirProvidersBegin(), again.DirProvidersEnd());
    HxPKI::CertInfo none;
    EXPECT_EQ(CodeOf([&] { withCancel.GetCertInfo(again, A(), none); }), 0x10000014u)
        << "the user's cancel is not swallowed";
    HxPKI::SPIRegistry::Destroy();
    HxPKI::Context empty;
    HxPKI::CertSourceFromDirectories nothing(empty.DirProvidersBegin(), empty.DirProvidersEnd());
    EXPECT_FALSE(nothing.GetCertInfo(empty, A(), none));
}

TEST_F(Graph, ChainPublicKeyInheritsDSAParameters) {
    // PKITS: the second DSA CA's key omits its domain parameters.
    HxPKI::CertGraphImpl graph;
    HxPKI::CertChainImpl& chain = AddChainOf(
        graph, {PkitsCert("DSACACert.crt"), PkitsCert("DSAParametersInheritedCACert.crt"),
                PkitsCert("ValidDSAParameterInheritanceTest5EE.crt")});
    const HxCrypt::CPublicKey ca = HxCrypt::CCert(PkitsCert("DSACACert.crt")).getPublicKey();
    // The key comes from the last link, with missing DSA parameters taken from further up the
    // chain. The links must therefore be given from the anchor down.
    HxCrypt::CPublicKey key(HxPKI::GetChainPublicKey(chain.LinksBegin(), chain.LinksEnd()));
    EXPECT_TRUE(key.getAlgorithmID() == ca.getAlgorithmID());
    const HxCrypt::CPublicKey own =
        HxCrypt::CCert(PkitsCert("ValidDSAParameterInheritanceTest5EE.crt")).getPublicKey();
    // Taken by itself the leaf's algorithm identifier differs from the CA's, so the match above
    // can only come from walking the chain.
    EXPECT_FALSE(own.getAlgorithmID() == ca.getAlgorithmID());
    HxPKI::CertChainImpl& rsa = AddChainOf(
        graph, {PkitsCert("TrustAnchorRootCertificate.crt"), PkitsCert("GoodCACert.crt")});
    // Where nothing has to be inherited, the key is returned exactly as encoded in the last
    // certificate.
    EXPECT_EQ(Str(HxPKI::GetChainPublicKey(rsa.LinksBegin(), rsa.LinksEnd())),
              Str(HxCrypt::CCert(PkitsCert("GoodCACert.crt")).getPublicKey().getEncoded()));
    HxPKI::CertChainImpl& empty = AddChainOf(graph, {});
    EXPECT_EQ(CodeOf([&] { HxPKI::GetChainPublicKey(empty.LinksBegin(), empty.LinksEnd()); }),
              0x30000005u);
    // The chain now ends in a link that is not of type "PKC". It gives the same code as an empty
    // chain, since neither ends in a public key certificate.
    rsa.AppendLink("AC", Blob("ac"));
    EXPECT_EQ(CodeOf([&] { HxPKI::GetChainPublicKey(rsa.LinksBegin(), rsa.LinksEnd()); }),
              0x30000005u);
}

// Records the certificates themselves in the order they arrive, so two sources can be compared for
// content and sequence. Clones write to the same vector, as with Collect.
class Ders : public HxUtil::CBase, public HxPKI::CertSink {
public:
    explicit Ders(std::vector<std::string>& out) : out_(&out) {}
    HxPKI::CertSink* Clone() const override { return new Ders(*this); }
    void Put(const std::pair<HxUtil::CMemBlob, HxPKI::CertInfo>& p) override {
        out_->push_back(Str(p.first));
    }

private:
    std::vector<std::string>* out_;
};

// The cabinet source, which goes through its entries one by one, is the reference: the indexed
// source must give the same certificates in the same order for each subject.
TEST_F(Graph, SequenceIndexAnswersAsAWalkWould) {
    Mint mint;
    // Without key identifiers a candidate cannot be matched by them, so the index needs another
    // way to find such issuers.
    const std::string noSKI = "basicConstraints=CA:TRUE\nsubjectKeyIdentifier=none\n"
                              "authorityKeyIdentifier=none\n";
    const HxUtil::CMemBlob ca = mint.Make("ca", "/CN=Idx CA", "", kCAExt);
    const HxUtil::CMemBlob twin = mint.Make("twin", "/CN=Idx Twin", "", kCAExt, "ca");
    // bare has the CA's name but a key of its own; twin and bareTwin have the CA's key under other
    // names. Together they separate a match by name from a match by key.
    const HxUtil::CMemBlob bare = mint.Make("bare", "/CN=Idx CA", "", noSKI);
    const HxUtil::CMemBlob bareTwin = mint.Make("bareTwin", "/CN=Idx Bare Twin", "", noSKI, "ca");
    const HxUtil::CMemBlob other = mint.Make("other", "/CN=Idx Other", "", kCAExt);
    const HxUtil::CMemBlob ee = mint.Make("ee", "/CN=Idx EE", "ca", kEEExt);
    // The certificates sharing the CA's key stand at positions 0, 3 and 4, mixed with others. An
    // index that returned its hits grouped by kind of match could break this order.
    const std::vector<HxUtil::CMemBlob> order = {twin, bare, other, bareTwin, ca};
    HxUtil::CCab cab;
    for (size_t i = 0; i < order.size(); ++i)
        cab.PutBinary(std::to_string(i).c_str(), order[i]);
    HxPKI::Context context;
    HxCrypt::CertSourceFromSequence indexed(order, 0);
    HxPKI::CertSourceFromJqCab walked(cab, 0, nullptr);
    for (const HxUtil::CMemBlob& subject : {ee, bare, ca}) {
        HxPKI::CertQuery q;
        q.subject = subject;
        std::vector<std::string> a, b;
        Ders outA(a), outB(b);
        indexed.FindCerts(context, q, outA);
        walked.FindCerts(context, q, outB);
        EXPECT_EQ(a, b);
    }
    HxPKI::CertQuery byEE;
    byEE.subject = ee;
    std::vector<std::string> got;
    Ders out(got);
    indexed.FindCerts(context, byEE, out);
    // The key decides: twin, bareTwin and ca share the key that signed ee. bare is left out
    // although its subject equals ee's issuer name, and other matches in neither.
    EXPECT_EQ(got, (std::vector<std::string>{Str(twin), Str(bareTwin), Str(ca)}));
    HxPKI::CertInfo info;
    EXPECT_TRUE(indexed.GetCertInfo(context, bareTwin, info));
    // GetCertInfo answers only for certificates in the sequence. ee served as the subject of a
    // query but is not a member.
    EXPECT_FALSE(indexed.GetCertInfo(context, ee, info));
}

} // namespace
