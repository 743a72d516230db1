// The cabinet behind the host's "SigInfo" objects: what the signer is trusted for is always an
// integer, the state's own word when the signature layer left one there.
#include "CabTestHost.h"
#include "cab/Cabinets.h"
#include "script/SigInfoCab.h"

#include <gtest/gtest.h>

using namespace tarv::host;

namespace {

using SigInfoCab = cabtest::CabHostTest;

cab::Value Int(int32_t i) {
    cab::Value v;
    v.type = kTarvCabInt;
    v.i = i;
    return v;
}

TEST_F(SigInfoCab, TrustFlagsAreTheStatesWordOrNone) {
    struct Case {
        const char* name;
        bool stated;
        int32_t flags, expect;
    } cases[] = {
        {"the state tells the flags", true, 0x2010, 0x2010},
        {"the state tells none", false, 0, 0},
        {"every flag of an own ID", true, 0xFFFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        cab::Cab* state = cab::NewCab();
        cab::Value certs;
        certs.type = kTarvCabCab;
        certs.cab = cab::NewCab(); // the certificates known: the document is not read
        cab::Put(*state, "certificates", certs);
        if (c.stated) cab::Put(*state, "trustFlags", Int(c.flags));
        sig::FieldValidation v;
        v.validity = 4;
        v.stateCab = cab::Handle(state);
        cab::Cab* info = script::SignatureInfoCab(nullptr, "Signature1", v);
        const cab::Entry* e = cab::Find(*info, "trustFlags");
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->value.type, kTarvCabInt) << c.name;
        EXPECT_EQ(e->value.i, c.expect) << c.name;
        EXPECT_EQ(cab::Find(*info, "status")->value.i, 4) << c.name;
        cab::DestroyCab(info);
        cab::DestroyCab(state);
    }
}

} // namespace
