// The document security store's helpers: enumerators that end and rewind, revocation items
// read out of a signature's verification-info cabinet as the PKI services fill it, writers
// that create their list on first use, and the time accessors.
#include "RizOre/ValidationDataHelpers.h"

#include "SigTestSupport.h"

namespace {

using namespace sigtest;

class ValidationData : public SigTest {};

HxUtil::CMemBlob Bytes(const std::string& s) {
    return HxUtil::CMemBlob(HxUtil::CConstMem(s.data(), static_cast<uint32_t>(s.size())));
}
std::string Str(const HxUtil::CMemBlob& b) {
    return std::string(reinterpret_cast<const char*>(b.Data()), b.Size());
}

TEST_F(ValidationData, EnumeratorsEndAndRewind) {
    HxPKI::CDocVerInfoRawCert a(Bytes("cert a")), b(Bytes("cert b"));
    std::vector<HxPKI::CDocVerInfoRawCert*> list{&a, &b};
    SaveCertsToCos certs(list);
    EXPECT_EQ(certs.Count(), 2u);
    EXPECT_EQ(certs.Next(), &a);
    EXPECT_EQ(certs.Next(), &b);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(certs.Next(), nullptr);
    certs.Rewind();
    EXPECT_EQ(certs.Next(), &a);
    // Certificates carry no items of their own.
    HxPKI::CSigVerInfo info;
    info.addCRL(Bytes("crl"));
    EXPECT_EQ(certs.ItemCount(info.Cab()), 0);
    EXPECT_EQ(certs.ItemAt(info.Cab(), 0).Size(), 0u);
    std::vector<HxPKI::CDocVerInfoRawCert*> none;
    SaveCertsToCos empty(none);
    EXPECT_EQ(empty.Next(), nullptr);
}

TEST_F(ValidationData, RevocationItemsComeOutOfTheCabinetThePKIServicesFill) {
    HxPKI::CSigVerInfo info;
    info.addCRL(Bytes("crl one"));
    info.addCRL(Bytes("crl two"));
    info.addOCSPResponse(Bytes("ocsp one"));
    std::vector<HxPKI::CSigVerInfoCRList*> crls;
    std::vector<HxPKI::CSigVerInfoOCSPResponse*> ocsps;
    SaveCRLsToCos c(crls);
    SaveOCSPsToCos o(ocsps);
    EXPECT_EQ(c.ItemCount(info.Cab()), static_cast<int32_t>(info.crlCount()));
    EXPECT_EQ(Str(c.ItemAt(info.Cab(), 0)), "crl one");
    EXPECT_EQ(Str(c.ItemAt(info.Cab(), 1)), "crl two");
    EXPECT_EQ(c.ItemAt(info.Cab(), 2).Size(), 0u);
    EXPECT_EQ(c.ItemAt(info.Cab(), -1).Size(), 0u);
    EXPECT_EQ(o.ItemCount(info.Cab()), 1);
    EXPECT_EQ(Str(o.ItemAt(info.Cab(), 0)), "ocsp one");
}

TEST_F(ValidationData, WritersCreateTheirListOnFirstUse) {
    HxUtil::CCab props;
    PutOCSPInVRI ocsp;
    PutCRLInVRI crl;
    PutCertInVRI cert;
    ocsp.Put(props, Bytes("first"));
    ASSERT_EQ(props.GetType("OCSP"), HxUtil::CCab::kCab);
    EXPECT_EQ(Str(props.GetCab("OCSP").GetBinary("0")), "first");
    ocsp.Put(props, Bytes("second"));
    EXPECT_EQ(Str(props.GetCab("OCSP").GetBinary("1")), "second");
    EXPECT_FALSE(props.KnownKey("CRL"));
    // A value of another type under the key gives way to a list.
    props.PutInt("CRL", 5);
    crl.Put(props, Bytes("a crl"));
    EXPECT_EQ(VerInfoListCount(props, "CRL"), 1);
    EXPECT_EQ(Str(props.GetCab("CRL").GetBinary("0")), "a crl");
    uint32_t keys = props.NumKeys();
    cert.Put(props, Bytes("cert"));
    EXPECT_EQ(props.NumKeys(), keys);
    // What the writers put, the PKI services read.
    HxPKI::CSigVerInfo info(props, nullptr);
    EXPECT_EQ(info.ocspCount(), 2u);
    EXPECT_EQ(info.crlCount(), 1u);
}

TEST_F(ValidationData, TimeAccessors) {
    HxUtil::CCab props;
    EXPECT_FALSE(HasTimeStampTime(props));
    EXPECT_EQ(VerificationTime(props).Size(), 0u);
    props.PutBinary("Time", Bytes("20260101120000Z"));
    EXPECT_EQ(Str(VerificationTime(props)), "20260101120000Z");
    props.PutBinary("TimeStamp", Bytes(""));
    EXPECT_TRUE(HasTimeStampTime(props));
    EXPECT_EQ(TypedEntry(props, "Missing"), nullptr);
    EXPECT_EQ(TypedEntry(props, "Time"), nullptr); // not a custom entry
}

} // namespace
