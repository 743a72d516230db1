// Signature verification evidence (one signature's cabinet and the document's store with its
// shared holders), signature property records, the attribute dispatch to the first provider
// of a type, the time of a time stamp, and cancel detection.
#include "GraphTestSupport.h"
#include "PkiTestSupport.h"
#include "TimeRecord.h"

#include <HxPKI/Sessions.h>
#include <HxPKI/SigVerInfo.h>

#include <HxCrypt/Algorithms/OIDRows.h>

using namespace pkitest;
using HxPKI::CDocVerInfo;
using HxPKI::CPropAttributes;
using HxPKI::CSigVerInfo;
using HxUtil::CCab;

namespace {

// A CSigVerInfo keeps one signature's evidence in a cabinet and can work alone, but turning
// entries into shared holders takes a CDocVerInfo. That store files copies under the hash of the
// signature value and keeps an index of them beside it. The property records are cabinets as well,
// and the attribute functions fill them with what the first provider for a type answers. Several
// getters create the entry they are asked for, so the order in which a record is read and tested
// matters.
class EvidenceTest : public PkiTest {};

TEST_F(EvidenceTest, SignatureKey) {
    // The key is the SHA-1 hash in upper-case hex; these are the known digests of "abc" and of no
    // bytes at all. An empty signature value thus gets a key like any other.
    EXPECT_EQ(CDocVerInfo::signatureKey(Blob("abc")), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(CDocVerInfo::signatureKey(Blob("")), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
}

TEST_F(EvidenceTest, ResponsesAndCRLsAreKeptOnceEach) {
    CDocVerInfo store;
    CSigVerInfo info(&store);
    EXPECT_EQ(info.ocspCount(), 0u);
    EXPECT_EQ(info.crlCount(), 0u);
    // Any index into an empty list, negative ones included, gives null and not an error.
    for (int32_t i : {0, -1, 1})
        EXPECT_EQ(info.getOCSPResponse(i), nullptr) << i;
    info.addOCSPResponse(Blob("response A"));
    info.addOCSPResponse(Blob("response A"));
    EXPECT_EQ(info.ocspCount(), 1u);
    info.addOCSPResponse(Blob("response B"));
    // Response A was added before B, so a new entry has to be compared with every stored one and
    // not just with the last. Four calls leave the entries "0" and "1".
    info.addOCSPResponse(Blob("response A"));
    const CCab ocsp = info.Cab().GetCab("OCSP");
    EXPECT_EQ(ocsp.NumKeys(), 2u);
    EXPECT_EQ(Str(ocsp.GetBinary("0")), "response A");
    EXPECT_EQ(Str(ocsp.GetBinary("1")), "response B");
    info.addCRL(Blob("crl"));
    EXPECT_EQ(info.crlCount(), 1u);
    EXPECT_EQ(Str(info.getCRL(0)->Bytes()), "crl");
    for (int32_t i : {-1, 2})
        EXPECT_EQ(info.getOCSPResponse(i), nullptr) << i;
    EXPECT_EQ(Str(info.getOCSPResponse(1)->Bytes()), "response B");
}

TEST_F(EvidenceTest, ReadingEntriesNeedsAStore) {
    CSigVerInfo alone;
    // Adding writes to the signature's own cabinet and needs no store. Reading does, because the
    // holder it returns belongs to the store.
    alone.addCRL(Blob("crl"));
    // The index is checked before the store: 5 is out of range and gives null, while the valid
    // index 0 gets as far as the missing store and raises kErrInternal.
    EXPECT_EQ(alone.getCRL(5), nullptr);
    EXPECT_EQ(CodeOf([&] { alone.getCRL(0); }), HxPKI::kErrInternal);
    EXPECT_EQ(alone.internCertificate(HxPKI::CDocVerInfoRawCert(Blob("c"))), nullptr);
    EXPECT_NO_THROW(alone.registerInStore(Blob("sig")));
}

// A time and a time stamp exclude each other, and the time stamp wins in either order: it removes
// a time already there and keeps a later one out.
TEST_F(EvidenceTest, TimeAndTimeStamp) {
    CSigVerInfo info;
    const HxPKI::CSigVerInfoVerificationTime time(Blob("20250102030405Z"));
    info.setVerificationTime(time);
    EXPECT_EQ(Str(info.Cab().GetBinary("Time")), "20250102030405Z");
    info.setVerificationTimeStamp(HxPKI::CSigVerInfoVerificationTimeStamp(Blob("token")));
    EXPECT_FALSE(info.Cab().KnownKey("Time")) << "a time stamp removes the time";
    info.setVerificationTime(time);
    EXPECT_FALSE(info.Cab().KnownKey("Time")) << "no time while there is a time stamp";
    EXPECT_TRUE(info.hasTimeStamp());

    CSigVerInfo fresh;
    EXPECT_FALSE(fresh.hasTimeStamp());
    // Reading an absent time stamp stores an empty one, and from then on setVerificationTime has
    // no effect. Ask hasTimeStamp() first where the time may still have to be set.
    EXPECT_EQ(fresh.getVerificationTimeStamp().Size(), 0u);
    EXPECT_TRUE(fresh.hasTimeStamp()) << "an empty time stamp is left behind";
    fresh.setVerificationTime(time);
    EXPECT_FALSE(fresh.Cab().KnownKey("Time"));

    CSigVerInfo copied;
    copied.setVerificationTime(time);
    // Neither a null cabinet nor one without "OrigTimeStamp" changes anything, so the time stays.
    // Once the entry exists it becomes the verification time stamp and the time goes.
    copied.copyOriginalTimeStamp(nullptr);
    CCab other;
    copied.copyOriginalTimeStamp(&other);
    EXPECT_TRUE(copied.Cab().KnownKey("Time"));
    other.PutBinary("OrigTimeStamp", Blob("original"));
    copied.copyOriginalTimeStamp(&other);
    EXPECT_EQ(Str(copied.getVerificationTimeStamp()), "original");
    EXPECT_FALSE(copied.Cab().KnownKey("Time"));

    const HxPKI::CSigVerInfoVerificationTime now{HxUtil::CTime()};
    // Fourteen digits for date and time and the closing Z make 15. More is allowed, for fractions
    // of a second.
    ASSERT_GE(now.Size(), 15u);
    EXPECT_EQ(now[now.Size() - 1], 'Z') << "GeneralizedTime text";
}

TEST_F(EvidenceTest, SignaturesShareTheStoresHolders) {
    // The pool is made here and lent to the store. The inner block ends the store first, so the
    // checks after it show that the pool and its two blobs live on until deleteBlobPool.
    HxPKI::BlobPool* pool = new HxPKI::BlobPool(true);
    {
        CDocVerInfo store(pool);
        CSigVerInfo first(&store), second(&store);
        first.addCRL(Blob("the CRL"));
        second.addOCSPResponse(Blob("a response"));
        second.addCRL(Blob("the CRL"));
        HxPKI::CSigVerInfoCRList* a = first.getCRL(0);
        HxPKI::CSigVerInfoCRList* b = second.getCRL(0);
        // Each signature has the CRL in its own cabinet, but both reads return the same holder,
        // which the store keeps once per content.
        EXPECT_EQ(a, b);
        EXPECT_TRUE(a->Pooled());
        // The bytes belong to the pool and the holder refers to them, so the holder must not
        // outlive the pool.
        EXPECT_FALSE(a->Owns());
        EXPECT_EQ(store.CRLs().size(), 1u);
        // The same bytes as a certificate: another holder over the same pooled buffer.
        HxPKI::CDocVerInfoRawCert* cert =
            first.internCertificate(HxPKI::CDocVerInfoRawCert(Blob("the CRL")));
        EXPECT_EQ(&cert->Bytes(), &a->Bytes());
        EXPECT_EQ(store.Pool().size(), 1u);
        // The response was added earlier but enters the pool when it is first read: the size goes
        // from 1 to 2 with this call and not with addOCSPResponse.
        second.getOCSPResponse(0);
        EXPECT_EQ(store.Pool().size(), 2u);
    }
    EXPECT_EQ(pool->size(), 2u) << "the pool belongs to the document layer";
    CDocVerInfo::deleteBlobPool(pool);
}

TEST_F(EvidenceTest, StoreKeepsItsIndexInStep) {
    CDocVerInfo store;
    const HxUtil::CMemBlob sig = Blob("signature value");
    EXPECT_EQ(store.findInformation(sig), nullptr);

    CSigVerInfo info(&store);
    info.addCRL(Blob("crl 1"));
    // The store files a copy, so later changes to `info` do not reach it. To change what is filed,
    // work on the pointer from findInformation or file again.
    store.recordInformation(sig, info);
    CSigVerInfo* stored = store.findInformation(sig);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, &info) << "a copy";
    EXPECT_EQ(store.indexed(sig), stored);
    // Passing the stored object itself, or null, returns what is filed and replaces nothing.
    // Otherwise the store would be copying from the very object it is about to drop.
    EXPECT_EQ(store.putInformation(sig, stored), stored) << "the stored object itself";
    EXPECT_EQ(store.putInformation(sig, nullptr), stored);

    // Filing again replaces the stored copy; the index follows it.
    CSigVerInfo newer(&store);
    newer.addCRL(Blob("crl 2"));
    // Files through the signature's link to its store, with the same effect as recordInformation.
    // `stored` is not used from here on, since its object has been replaced.
    newer.registerInStore(sig);
    CSigVerInfo* replaced = store.findInformation(sig);
    EXPECT_EQ(store.indexed(sig), replaced);
    EXPECT_EQ(Str(store.indexed(sig)->Cab().GetCab("CRL").GetBinary("0")), "crl 2");

    store.removeInformation(sig);
    EXPECT_EQ(store.findInformation(sig), nullptr);
    // The index refers to the filed object, so removing one has to clear the other. A leftover
    // entry would point at an object that is gone.
    EXPECT_EQ(store.indexed(sig), nullptr);
    store.removeInformation(sig); // nothing there: nothing happens

    CSigVerInfo unfiled;
    // An information without a store cannot be recorded, not even by calling the store directly.
    // The next line succeeds with one that was made for this store.
    EXPECT_EQ(CodeOf([&] { store.recordInformation(sig, unfiled); }), HxPKI::kErrInternal);
    store.recordInformation(sig, info);
    // Clears the index and leaves the filed information in place. A null from indexed() therefore
    // does not mean that nothing is filed.
    store.clearIndex();
    EXPECT_EQ(store.indexed(sig), nullptr);
    EXPECT_NE(store.findInformation(sig), nullptr);
}

TEST_F(EvidenceTest, TimeOfATimeStampToken) {
    // A second ASN.1 implementation reads the same token, so the expected time does not come from
    // the code under test.
    const std::string script = R"(
import sys
from asn1crypto import cms, tsp
ci = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())
info = ci['content']['encap_content_info']['content'].parsed
print(info['gen_time'].native.strftime('%Y%m%d%H%M%SZ'))
)";
    std::string theirs = Shell(std::string(kPython) + " -c " + Quote(script) + " " +
                               Quote(Fixture("token.der").string()));
    // Cuts the line end that print adds. With no output at all find_last_not_of gives npos, and
    // npos + 1 is 0, so the call stays valid.
    theirs.erase(theirs.find_last_not_of("\n") + 1);
    const HxUtil::CTime time = HxCrypt::getTimeStampTime(Load("token.der"));
    EXPECT_EQ(Str(time.ToBytes(24)), theirs);
    EXPECT_NE(CodeOf([] { HxCrypt::getTimeStampTime(Blob("not a token")); }), 0u);
}

// --- property records ---

TEST_F(EvidenceTest, FreshRecords) {
    CPropAttributes r;
    // A record without a stored status reads as 2, which is neither of the verdicts 0 and 1 that a
    // provider gives in the tests below.
    EXPECT_EQ(CPropAttributes::GetStatus(r.GetCab()), 2);
    EXPECT_TRUE(HxUtil::IsEmpty(CPropAttributes::GetID(r.GetCab())));
    EXPECT_FALSE(r.GetCab().KnownKey("Errors"));
    // Reading the errors of a fresh record stores an empty cabinet, so KnownKey("Errors") is no
    // test for errors once this has been called. Count the keys instead.
    EXPECT_EQ(CPropAttributes::GetErrors(r.GetCab()).NumKeys(), 0u);
    EXPECT_TRUE(r.GetCab().KnownKey("Errors")) << "an empty one is stored";
    EXPECT_TRUE(r.GetVerSessions() == r.GetVerSessionsEnd());
}

TEST_F(EvidenceTest, ErrorsAreKeptInOrderWithTheirOwnClass) {
    CPropAttributes r;
    CPropAttributes::AddError(r.GetCab(), HxUtil::SimpleException(0x30000001u, "a", 1));
    CPropAttributes::AddError(r.GetCab(), HxPKI::CancelException("b", 2));
    // Not derived from HxUtil::CErr, so its content cannot be kept. It still takes a place, and
    // the errors after it would keep their numbers.
    CPropAttributes::AddError(r.GetCab(), HxUtil::ChainingFailure::Instance());
    // Both records are checked alike below, because copying a cabinet has to keep the dynamic
    // class of each error. A CancelException copied as its base class would no longer be
    // recognised as a cancel.
    CPropAttributes copy(r); // through the host's copy of the cabinet
    for (CPropAttributes* record : std::initializer_list<CPropAttributes*>{&r, &copy}) {
        CCab errors = CPropAttributes::GetErrors(record->GetCab());
        ASSERT_EQ(errors.NumKeys(), 3u);
        auto* first = dynamic_cast<HxPKI::CErrCabEntry*>(errors.GetCustom("0"));
        auto* second = dynamic_cast<HxPKI::CErrCabEntry*>(errors.GetCustom("1"));
        auto* third = dynamic_cast<HxPKI::CErrCabEntry*>(errors.GetCustom("2"));
        ASSERT_TRUE(first && second && third);
        auto* simple = dynamic_cast<HxUtil::SimpleException*>(first->Error());
        ASSERT_NE(simple, nullptr);
        EXPECT_EQ(simple->Code(), 0x30000001u);
        EXPECT_NE(dynamic_cast<HxPKI::CancelException*>(second->Error()), nullptr);
        EXPECT_EQ(third->Error(), nullptr) << "not an HxUtil::CErr: an empty entry";
    }
}

TEST_F(EvidenceTest, RecordCopiesOwnTheirSessions) {
    auto original = std::make_unique<CPropAttributes>();
    // The record takes over the new session; the test does not delete it.
    original->AddVerSession(new HxPKI::CSigPropVerSession("TSP", "1.2.3", nullptr));
    std::unique_ptr<HxPKI::IPropAttributes> copy(original->Clone());
    EXPECT_NE(&*copy->GetVerSessions(), &*original->GetVerSessions());
    // The copy goes first, and the original's session is read after that. Had the two shared the
    // session, it would be gone by now.
    copy.reset();
    EXPECT_EQ((*original->GetVerSessions()).GetPropertyID(), "1.2.3");

    CPropAttributes a, b;
    CPropAttributes::SetStatus(a.GetCab(), 0);
    a.Swap(b);
    EXPECT_EQ(CPropAttributes::GetStatus(b.GetCab()), 0);
    EXPECT_EQ(CPropAttributes::GetStatus(a.GetCab()), 2);
    // Another implementation of the interface. Swap needs the internals of its own class and has
    // to refuse this one. GetCab throws an int, so the kErrWrongClass expected below cannot come
    // from there.
    struct Foreign : HxPKI::IPropAttributes {
        IPropAttributes* Clone() const override { return new Foreign(); }
        void Swap(IPropAttributes&) override {}
        CCab& GetCab() override { throw 1; }
        const CCab& GetCab() const override { throw 1; }
        HxUtil::CIterator<HxPKI::ISigPropVerSession> GetVerSessions() const override { return {}; }
        HxUtil::CIterator<HxPKI::ISigPropVerSession> GetVerSessionsEnd() const override {
            return {};
        }
        void AddVerSession(HxPKI::ISigPropVerSession* s) override { delete s; }
    } foreign;
    EXPECT_EQ(CodeOf([&] { a.Swap(foreign); }), HxPKI::kErrWrongClass);
}

TEST_F(EvidenceTest, CancelIsFoundAnywhereInTheChain) {
    HxUtil::SimpleException outer(0x30000010u, "outer", 1);
    HxUtil::SimpleException middle(0x30000011u, "middle", 2);
    // The chain is put together from the inside out, so `middle` already carries the cancel when
    // it becomes the cause of `outer`.
    middle.SetCause(HxPKI::CancelException("inner", 3));
    outer.SetCause(middle);
    EXPECT_TRUE(HxPKI::FindCancelException(outer)) << "two causes deep";
    EXPECT_TRUE(HxPKI::FindCancelException(HxPKI::CancelException("here", 4)));

    // Carries the code of a cancel but is a SimpleException. The search goes by class along the
    // whole chain, so this one must not count.
    HxUtil::SimpleException plain(0x10000014u, "plain", 5);
    plain.SetCause(HxUtil::SimpleException(0x30000012u, "cause", 6));
    HxUtil::SimpleException top(0x30000013u, "top", 7);
    top.SetCause(plain);
    EXPECT_FALSE(HxPKI::FindCancelException(top)) << "the cancel code alone is no cancel";
    EXPECT_FALSE(HxPKI::FindCancelException(HxUtil::ChainingFailure::Instance()));
}

// --- attribute dispatch ---

constexpr const char* kTimeStampOID = "1.2.840.113549.1.9.16.2.14";
constexpr const char* kArchiveOID = "1.2.840.113583.1.1.8";

// Two providers serve the same signed type and a third serves an unsigned one. Each has a
// different value, so the value in a record tells which provider answered.
class DispatchTest : public EvidenceTest {
protected:
    void SetUp() override {
        EvidenceTest::SetUp();
        archive.value = "archive value";
        second.value = "never asked";
        stamp.value = "token";
        for (HxPKI::SPI* p : std::initializer_list<HxPKI::SPI*>{&archive, &second, &stamp})
            p->Register();
    }
    std::string Value(const CPropAttributes& r) {
        // A missing entry reads as "(none)" and so differs from one that is present but empty.
        return r.GetCab().KnownKey("Value") ? Str(r.GetCab().GetBinary("Value")) : "(none)";
    }

    FakeAuthProp archive{"Orvane_LTVProvider", kArchiveOID};
    FakeAuthProp second{"Second_LTVProvider", kArchiveOID};
    FakeUnauthProp stamp{"Orvane_TSPProvider", kTimeStampOID};
    HxPKI::CPrefContext prefs;
};

TEST_F(DispatchTest, CreatingAttributes) {
    HxPKI::Context context;
    struct Case {
        const char* name;
        bool isSigned;
        const char* type;
        bool enabled;
        bool answer;
        const char* value;
    } const cases[] = {
        {"no provider serves the type", true, "2.5.4.3", true, true, "caller's"},
        {"the first provider of the type", true, kArchiveOID, true, true, "archive value"},
        {"a provider that is not enabled", true, kArchiveOID, false, false, "(none)"},
        {"the unsigned list for an unsigned attribute", false, kTimeStampOID, true, true, "token"},
        {"an unsigned provider is no signed one", true, kTimeStampOID, true, true, "caller's"},
    };
    for (const Case& c : cases) {
        // Set for every row, because the provider is shared by all of them and would keep the
        // setting of the row before.
        archive.enabled = c.enabled;
        CPropAttributes result;
        HxUtil::CMemBlob value = Blob("caller's");
        EXPECT_EQ(HxCrypt::createAttribute(context, prefs, nullptr, c.isSigned,
                                           HxCrypt::COID::fromDotted(c.type), value, result),
                  c.answer)
            << c.name;
        // The identifier is recorded in every row, also when the provider is not enabled and the
        // answer is false. A record with an identifier is thus no sign that an attribute was made.
        EXPECT_TRUE(HxUtil::EqualCString(CPropAttributes::GetID(result.GetCab()), c.type))
            << c.name;
        EXPECT_EQ(CPropAttributes::GetStatus(result.GetCab()), 2) << c.name;
        EXPECT_EQ(Value(result), c.value) << c.name;
    }
    // The count covers the row in which the first provider is not enabled as well: the search
    // stops at the first provider of the type and does not fall back on the next.
    EXPECT_EQ(second.enabledAsked + second.created, 0) << "only the first provider is asked";
}

TEST_F(DispatchTest, CheckingAttributes) {
    HxPKI::Context context;
    CPropAttributes none;
    // Without a provider for the type the check does not fail. It answers 2, records the value and
    // leaves VerifierPresent false, which tells this 2 from a verdict.
    EXPECT_EQ(HxCrypt::checkAttribute(context, prefs, nullptr, nullptr, true,
                                      HxCrypt::COID::fromDotted("2.5.4.3"), Blob("v"), none),
              2);
    EXPECT_FALSE(none.GetCab().GetBool("VerifierPresent"));
    EXPECT_EQ(Value(none), "v");

    // The provider's verdict is returned as it stands, and both outcomes set VerifierPresent,
    // since that flag tells that somebody checked and not what was found.
    for (int32_t verdict : {0, 1}) {
        archive.verdict = verdict;
        CPropAttributes result;
        EXPECT_EQ(HxCrypt::checkAttribute(context, prefs, nullptr, nullptr, true,
                                          HxCrypt::COID::fromDotted(kArchiveOID), Blob("archive"),
                                          result),
                  verdict);
        EXPECT_TRUE(result.GetCab().GetBool("VerifierPresent"));
        EXPECT_EQ(archive.lastChecked, "archive");
        EXPECT_EQ(Value(result), "archive");
    }
    EXPECT_EQ(second.checkedCount, 0);

    HxUtil::CCab config;
    // A 0 in place of a list leaves this context without signed-attribute providers. The archive
    // provider is still registered, yet the answer is 2, as for an unknown type.
    config.PutInt("AuthPropProvider", 0);
    HxPKI::Context without(config);
    CPropAttributes unserved;
    EXPECT_EQ(HxCrypt::checkAttribute(without, prefs, nullptr, nullptr, true,
                                      HxCrypt::COID::fromDotted(kArchiveOID), Blob("a"), unserved),
              2)
        << "only the context's providers count";
}

// Each part can be left out, and an omitted part is not written at all. Without a status the
// record keeps its default of 2; without an id it has an empty identifier.
CPropAttributes TimeStampResult(std::optional<int32_t> status, const char* time,
                                const char* id = kTimeStampOID) {
    CPropAttributes r;
    if (id)
        CPropAttributes::SetID(r.GetCab(), HxCrypt::attributeKey(HxCrypt::COID::fromDotted(id)));
    if (status) CPropAttributes::SetStatus(r.GetCab(), *status);
    if (time) r.GetCab().PutBinary("Time", HxPKI::TimeToRecord(At(time)));
    return r;
}

// The first result carrying the time-stamp identifier decides, good or bad. In the last row it is
// rejected, and the accepted one behind it is not looked at, so no time is found.
TEST_F(DispatchTest, TimeOfTheTimeStampResult) {
    struct Case {
        const char* name;
        std::vector<CPropAttributes> results;
        const char* time; // null: none found
    } const cases[] = {
        {"accepted with a time", {TimeStampResult(0, "20240229120000Z")}, "20240229120000Z"},
        {"rejected", {TimeStampResult(1, "20240229120000Z")}, nullptr},
        {"no status reads as 2", {TimeStampResult(std::nullopt, "20240229120000Z")}, nullptr},
        {"no time", {TimeStampResult(0, nullptr)}, nullptr},
        {"none", {TimeStampResult(0, "20240229120000Z", kArchiveOID)}, nullptr},
        {"results without an identifier are passed over",
         {TimeStampResult(0, "20200101000000Z", nullptr), TimeStampResult(0, "20240229120000Z")},
         "20240229120000Z"},
        {"the first time-stamp result decides",
         {TimeStampResult(1, "20200101000000Z"), TimeStampResult(0, "20240229120000Z")},
         nullptr},
    };
    for (const Case& c : cases) {
        HxPKI::CDocVerSession session("Doc", nullptr);
        for (const CPropAttributes& r : c.results)
            session.AddUnsignedPropResult(r);
        // A known starting value. Its text is kept in `before`, so the rows that find nothing can
        // show that the caller's time was left untouched.
        HxUtil::CTime time(12345);
        const std::string before = Str(time.ToBytes(24));
        EXPECT_EQ(HxCrypt::findTimeStampTime(session, time), c.time != nullptr) << c.name;
        EXPECT_EQ(Str(time.ToBytes(24)), c.time ? c.time : before) << c.name;
    }
}

TEST_F(DispatchTest, AttributeKeys) {
    EXPECT_TRUE(HxUtil::EqualCString(HxCrypt::attributeKey(HxCrypt::COID::fromDotted("2.5.4.3")),
                                     "2.5.4.3"));
    // The identifier built from the algorithm table has to give the same text as the dotted
    // constant, because results are found by comparing these keys.
    EXPECT_TRUE(HxUtil::EqualCString(
        HxCrypt::attributeKey(HxCrypt::COID(HxCrypt::OIDRow::kIdAaTimeStampToken)), kTimeStampOID));
    HxCrypt::COID oid;
    EXPECT_TRUE(HxCrypt::oidFromAttributeKey(HxUtil::CText("2.5.4.3"), oid));
    EXPECT_TRUE(oid == HxCrypt::COID::fromDotted("2.5.4.3"));
    // An identifier needs at least two numbers with single dots between them, and the whole text
    // must be used up: "2" is too short, "2..5" has a gap, and "2.5 " fails for its trailing
    // space.
    for (const char* bad : {"", "2", "2.", "2..5", "x.5", "2.5 "})
        EXPECT_FALSE(HxCrypt::oidFromAttributeKey(HxUtil::CText(bad), oid)) << bad;
}

} // namespace
