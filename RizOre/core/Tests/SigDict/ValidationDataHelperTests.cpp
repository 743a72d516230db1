// The document security store's helpers: enumerators over the store and a record, inserters
// that keep one item per bytes and kind, and the time accessors.
#include "RizOre/DSS/ValidationDataHelpers.h"

#include "SigTestSupport.h"

namespace {

using namespace sigtest;

// Checks the helpers over a document security store built in memory, with short strings in place
// of real certificates, CRLs and OCSP responses. Inserters put items into the store or into a
// signature's record and answer the stored item, so identity is checked by comparing pointers.
// Enumerators then walk the store in the order of insertion or index a record.
class ValidationData : public SigTest {};

HxUtil::CMemBlob Bytes(const std::string& s) {
    return HxUtil::CMemBlob(HxUtil::CConstMem(s.data(), static_cast<uint32_t>(s.size())));
}
std::string Str(const HxUtil::CMemBlob& b) {
    return std::string(reinterpret_cast<const char*>(b.Data()), b.Size());
}

TEST_F(ValidationData, EnumeratorsWalkTheStoreAndARecord) {
    HxPKI::CDocVerInfo store;
    const HxPKI::CVerInfoEvidence* a = PutCertInVRI().PutInStore(store, Bytes("cert a"));
    const HxPKI::CVerInfoEvidence* b = PutCertInVRI().PutInStore(store, Bytes("cert b"));
    // An empty document is enough, as the test only counts and walks.
    SaveCertsToCos certs(CQelDoc(), store);
    EXPECT_EQ(certs.Count(), 2u);
    EXPECT_EQ(certs.Next(), a);
    EXPECT_EQ(certs.Next(), b);
    // Past the end the answer stays null however often it is asked; only Rewind starts again.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(certs.Next(), nullptr);
    certs.Rewind();
    EXPECT_EQ(certs.Next(), a);
    // A record names CRLs and responses, never certificates.
    HxPKI::CSigVerInfo info(&store);
    PutCRLInVRI().PutInRecord(info, Bytes("crl one"));
    PutCRLInVRI().PutInRecord(info, Bytes("crl two"));
    PutOCSPInVRI().PutInRecord(info, Bytes("ocsp one"));
    // Accepted without effect on the record: the certificate count below stays 0.
    PutCertInVRI().PutInRecord(info, Bytes("cert a"));
    SaveCRLsToCos crls(CQelDoc(), store);
    SaveOCSPsToCos ocsps(CQelDoc(), store);
    EXPECT_EQ(certs.RecordCount(info), 0u);
    EXPECT_EQ(certs.RecordItem(info, 0), nullptr);
    ASSERT_EQ(crls.RecordCount(info), 2u);
    EXPECT_EQ(Str(crls.RecordItem(info, 1)->Bytes()), "crl two");
    // An index equal to the count and a negative one both answer null.
    EXPECT_EQ(crls.RecordItem(info, 2), nullptr);
    EXPECT_EQ(crls.RecordItem(info, -1), nullptr);
    ASSERT_EQ(ocsps.RecordCount(info), 1u);
    EXPECT_EQ(Str(ocsps.RecordItem(info, 0)->Bytes()), "ocsp one");
}

TEST_F(ValidationData, InsertersAnswerTheEqualItemOfTheirKind) {
    HxPKI::CDocVerInfo store;
    const PutCertInVRI cert;
    const PutCRLInVRI crl;
    const PutOCSPInVRI ocsp;
    const IPutInVRI* kinds[] = {&cert, &crl, &ocsp};
    // Each kind gets three insertions and keeps two items. The same bytes go in under all three
    // kinds, so the sizes of 2 below also show that equal bytes are not shared between kinds.
    for (const IPutInVRI* kind : kinds) {
        const HxPKI::CVerInfoEvidence* first = kind->PutInStore(store, Bytes("same bytes"));
        EXPECT_EQ(kind->PutInStore(store, Bytes("same bytes")), first);
        EXPECT_NE(kind->PutInStore(store, Bytes("other bytes")), first);
    }
    EXPECT_EQ(store.Certificates().size(), 2u);
    EXPECT_EQ(store.CRLs().size(), 2u);
    EXPECT_EQ(store.OCSPResponses().size(), 2u);
}

TEST_F(ValidationData, TimeAccessors) {
    HxUtil::CCab props;
    EXPECT_FALSE(HasTimeStampTime(props));
    EXPECT_EQ(VerificationTime(props).Size(), 0u);
    props.PutBinary("Time", Bytes("20260101120000Z"));
    EXPECT_EQ(Str(VerificationTime(props)), "20260101120000Z");
    // An empty value still counts as a time stamp: the entry's presence decides, not its size.
    props.PutBinary("TimeStamp", Bytes(""));
    EXPECT_TRUE(HasTimeStampTime(props));
    EXPECT_EQ(TypedEntry(props, "Missing"), nullptr);
    EXPECT_EQ(TypedEntry(props, "Time"), nullptr); // not a custom entry
}

} // namespace
