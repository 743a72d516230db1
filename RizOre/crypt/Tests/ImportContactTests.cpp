// The contact import record: texts, certificates with trust, policies and policy names kept in
// step, and indexes outside the certificates refused with "IDS_ErrInternal".
#include "RizOre/CImportContact.h"

#include "CryptTestSupport.h"
#include "Errors.h"

#include <functional>

namespace {

using crypttest::Blob;
using crypttest::Str;

class ImportContact : public crypttest::CryptTest {};

// Gives the message number of the general_error that f throws, or 0 when f returns normally, so a
// call that is wrongly accepted fails the comparison with a nonzero number. An exception of
// another type passes through and fails the test.
uint32_t MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const general_error& e) {
        return e.MessageId();
    }
    return 0;
}

TEST_F(ImportContact, CertificatesKeepTheirTrustPoliciesAndNames) {
    CImportContactImpl c;
    EXPECT_TRUE(c.GetName()->IsEmpty());
    EXPECT_TRUE(c.GetEmail()->IsEmpty());
    EXPECT_EQ(c.GetCertificateCount(), 0);
    std::vector<HxUtil::CText> policies = {HxUtil::CText("1.2.3.4"), HxUtil::CText("2.5.29.32.0")};
    c.AddCertificate(Blob("first"), 0x20, {});
    c.AddCertificateWithName(Blob("second"), 0x24, policies,
                             CHxText("Policy two", TextEncoding::Viewer8Bit));
    ASSERT_EQ(c.GetCertificateCount(), 2);
    EXPECT_EQ(Str(c.GetCertificate(1)), "second");
    EXPECT_EQ(c.GetTrust(1), 0x24);
    std::vector<HxUtil::CText> got;
    PolicyList out(got);
    c.GetPolicies(1, out);
    EXPECT_EQ(got.size(), 2u);
    // The two entries from index 1 go first; otherwise they would still be in the list and hide
    // whether index 0 put nothing.
    got.clear();
    c.GetPolicies(0, out); // added with an empty policy list: nothing put
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(c.GetPolicyName(0).IsEmpty()); // filled later
    c.SetPolicyName(0, CHxText("Later", TextEncoding::Viewer8Bit));
    EXPECT_FALSE(c.GetPolicyName(0).IsEmpty());
    // The new trust replaces the old one instead of being combined with it: 0x20 with 4 added
    // would read back as 0x24.
    c.SetTrust(0, 4);
    EXPECT_EQ(c.GetTrust(0), 4);
    c.SetPolicies(0, policies);
    // The list is still empty from the check above, so both entries found here come from
    // SetPolicies.
    c.GetPolicies(0, out);
    EXPECT_EQ(got.size(), 2u);
}

TEST_F(ImportContact, IndexesOutsideTheCertificatesAreRefused) {
    constexpr uint32_t kInternal = 2001;
    CImportContactImpl empty;
    // With no certificates even index 0 is outside.
    EXPECT_EQ(MessageOf([&] { empty.GetCertificate(0); }), kInternal);
    CImportContactImpl c;
    c.AddCertificate(Blob("a"), 1, {});
    c.AddCertificate(Blob("b"), 2, {});
    std::vector<HxUtil::CText> sink;
    PolicyList out(sink);
    // 2 equals the count, the first index past the end; -1 needs a lower bound check of its own.
    for (int32_t bad : {2, -1}) {
        EXPECT_EQ(MessageOf([&] { c.GetCertificate(bad); }), kInternal) << bad;
        EXPECT_EQ(MessageOf([&] { c.GetTrust(bad); }), kInternal) << bad;
        EXPECT_EQ(MessageOf([&] { c.GetPolicies(bad, out); }), kInternal) << bad;
        EXPECT_EQ(MessageOf([&] { c.GetPolicyName(bad); }), kInternal) << bad;
        EXPECT_EQ(MessageOf([&] { c.SetTrust(bad, 9); }), kInternal) << bad;
        EXPECT_EQ(MessageOf([&] { c.SetPolicies(bad, {}); }), kInternal) << bad;
        EXPECT_EQ(MessageOf([&] { c.SetPolicyName(bad, CHxText()); }), kInternal) << bad;
    }
    // The refused setters must leave the record alone: the 9 passed to SetTrust shows up at
    // neither index.
    EXPECT_EQ(c.GetTrust(0), 1);
    EXPECT_EQ(c.GetTrust(1), 2);
    EXPECT_EQ(c.GetCertificateCount(), 2);
}

} // namespace
