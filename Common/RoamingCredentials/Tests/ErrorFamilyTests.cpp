// The roaming error family: kinds from gSOAP codes, fault names to codes, comparisons, clones
// and ThrowSoapError.
#include "RCSoapTestSupport.h"

#include <RC/Error.h>

#include "Transport/TransportRecords.h"

namespace {

using namespace rctest;

class ErrorFamilyTest : public SoapTest {};

TEST_F(ErrorFamilyTest, KindsAndFaultCodes) {
    struct Kind {
        int code;
        int32_t kind;
    } kinds[] = {{SOAP_NO_METHOD, 0}, {SOAP_EOM, 1}, {SOAP_SYNTAX_ERROR, 2}, {SOAP_TCP_ERROR, 3},
                 {SOAP_HTTP_ERROR, 4}, {SOAP_SSL_ERROR, 5}, {SOAP_VERSIONMISMATCH, 6}, {SOAP_NULL, 7}};
    for (const Kind& k : kinds) {
        RC::SoapExceptionImpl e(ctx, k.code, "t", "f", 1);
        EXPECT_EQ(e.GetKind(), k.kind) << k.code;
    }
    struct Fault {
        const char* name;
        int32_t code;
    } faults[] = {{"Tqrv:MalformedRequest", 0}, {"Tqrv:InvalidSessionId", 4}, {"Tqrv:NotEnrolled", 15},
                  {"Tqrv:InternalError", 25}, {"InvalidSessionId", 25}, {"tqrv:invalidsessionid", 25},
                  {"TQRV:INVALIDSESSIONID", 25}, {"", 25}};
    for (const Fault& f : faults) EXPECT_EQ(RC::RCServerExceptionImpl::CodeOf(f.name), f.code) << f.name;
}

TEST_F(ErrorFamilyTest, MessagesOfSoapExceptions) {
    EXPECT_EQ(MessageOf(RC::SoapExceptionImpl(ctx, 5, "A", "B", "C", "f", 1)), "A B C");
    EXPECT_EQ(MessageOf(RC::SoapExceptionImpl(ctx, 5, "Error:Code", "f", 1)), "Error:Code  ");
    ctx->error = SOAP_TCP_ERROR;
    EXPECT_EQ(MessageOf(RC::SoapExceptionImpl(ctx, SOAP_TCP_ERROR, "f", 1)), "gSOAP Error code :28");
    EXPECT_EQ(MessageOf(RC::SoapExceptionImpl(nullptr, SOAP_TCP_ERROR, "f", 1)), "");
    ctx->error = SOAP_OK;
}

TEST_F(ErrorFamilyTest, MatchesAndClones) {
    RC::SoapExceptionImpl a(ctx, 5, "x", "f", 1), b(ctx, 5, "x", "g", 2), c(ctx, 5, "y", "f", 1),
        d(ctx, 28, "x", "f", 1);
    EXPECT_TRUE(a.Matches(&b));
    EXPECT_FALSE(a.Matches(&c)) << "same kind, another message";
    EXPECT_FALSE(a.Matches(&d));
    RC::RCServerExceptionImpl s1("Tqrv:NotEnrolled", HxUtil::CText("r"), "http://a/", "f", 1);
    RC::RCServerExceptionImpl s2("Tqrv:NotEnrolled", HxUtil::CText("r"), "http://b/", "f", 1);
    RC::RCServerExceptionImpl s3("Tqrv:NotEnrolled", HxUtil::CText("other"), "http://a/", "f", 1);
    EXPECT_TRUE(s1.Matches(&s2)) << "other URLs still match";
    EXPECT_FALSE(s1.Matches(&s3));
    RC::RCClientExceptionImpl k1(2, "f", 1), k2(3, "f", 1);
    RC::HTMLFormEnrollExceptionImpl h1("f", 1, 1), h2("f", 1, 2);
    EXPECT_FALSE(k1.Matches(&k2));
    EXPECT_FALSE(h1.Matches(&h2));
    EXPECT_FALSE(k1.Matches(&h1));
    for (const HxUtil::ChainedException* e :
         std::initializer_list<const HxUtil::ChainedException*>{&a, &s1, &k1, &h1}) {
        std::unique_ptr<HxUtil::ChainedException> clone(e->Clone());
        EXPECT_TRUE(clone->Matches(e));
        EXPECT_TRUE(e->Matches(clone.get()));
    }
}

TEST_F(ErrorFamilyTest, ThrowSoapErrorPaths) {
    // A version mismatch from a call is the server's: kind 6 only through the constructor.
    EXPECT_THROW(RC::ThrowSoapError(ctx, SOAP_VERSIONMISMATCH, "f", 1), RC::RCServerException);
    EXPECT_EQ(RC::SoapExceptionImpl(ctx, SOAP_VERSIONMISMATCH, "f", 1).GetKind(), 6);
    for (int code : {SOAP_TCP_ERROR, SOAP_HTTP_ERROR}) {
        try {
            RC::ThrowSoapError(ctx, code, "f", 1);
        } catch (const RC::SoapException& e) {
            EXPECT_EQ(e.GetKind(), code == SOAP_TCP_ERROR ? 3 : 4);
        }
    }
    // 300 with a stored cause rethrows it.
    HxUtil::SimpleException stored(0x3000010c, "f", 1);
    pki->AddSession("Orvane_HxPKI_CErr", new RC::CErrDerivedFromVirtualDestructor(stored));
    try {
        RC::ThrowSoapError(ctx, RC::kTransportFailure, "f", 1);
        ADD_FAILURE();
    } catch (const HxUtil::SimpleException& e) {
        EXPECT_EQ(e.Code(), 0x3000010cu);
    }
    // An error element read from a fault.
    _tqrv__Error element;
    element.Code = "Tqrv:FreshAuthenticationRequired";
    RC::Error error(ctx, &element);
    RC::RCServerExceptionImpl fromError(error, "f", 1);
    EXPECT_EQ(fromError.GetCode(), 9);
    RC::RCServerExceptionImpl noFault(ctx, "f", 1);
    EXPECT_EQ(noFault.GetCode(), 25);
    EXPECT_TRUE(HxUtil::IsEmpty(noFault.GetReason()));
}

} // namespace
