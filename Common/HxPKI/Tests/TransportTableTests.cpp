// The transport table: pairs of scheme and kind found whatever their letter case, made with
// the texts they were registered with; the first registration stays.
#include "PkiTestSupport.h"

#include <HxPKI/Errors.h>
#include <HxPKI/Library.h>
#include <HxUtil/Exception.h>

#include <memory>
#include <string>

namespace {

struct NamedTransport : HxPKI::ITransport {
    NamedTransport(const char* s, const char* k, int f) : scheme(s), kind(k), factory(f) {}
    ITransport* Clone() const override { return new NamedTransport(*this); }
    HxUtil::STLBasicString GetScheme() const override { return scheme; }
    HxUtil::STLBasicString GetKind() const override { return kind; }
    void Send(HxPKI::Context&, const HxPKI::URL&, const HxUtil::IConstMem&, Output&,
              uint32_t) override {}
    HxUtil::STLBasicString scheme, kind;
    int factory;
};

HxPKI::ITransport* First(const char* s, const char* k) {
    return new NamedTransport(s, k, 1);
}
HxPKI::ITransport* Second(const char* s, const char* k) {
    return new NamedTransport(s, k, 2);
}

uint32_t CodeOf(const char* scheme, const char* kind) {
    try {
        delete HxPKI::CreateTransport(scheme, kind);
    } catch (const HxUtil::SimpleException& e) {
        return e.Code();
    }
    return 0;
}

class TransportTable : public pkitest::PkiTest {};

TEST_F(TransportTable, PairsAreFoundByTextIgnoringCase) {
    for (const char* kind : {"CRL", "OCSP", "TSP", "CERT", "SOAP"}) {
        HxPKI::RegisterTransport("http", kind, &First);
        HxPKI::RegisterTransport("https", kind, &First);
    }
    HxPKI::RegisterTransport("ldap", "CRL", &First);
    HxPKI::RegisterTransport("ldap", "CERT", &First);
    HxPKI::RegisterTransport("http", "CRL", &Second); // the first one stays

    std::unique_ptr<HxPKI::ITransport> t(HxPKI::CreateTransport("HTTPS", "ocsp"));
    EXPECT_EQ(t->GetScheme(), "https");
    EXPECT_EQ(t->GetKind(), "OCSP");
    std::unique_ptr<HxPKI::ITransport> crl(HxPKI::CreateTransport("http", "crl"));
    EXPECT_EQ(dynamic_cast<NamedTransport&>(*crl).factory, 1);
    std::unique_ptr<HxPKI::ITransport> tsp(HxPKI::CreateTransport("http", "TSP"));
    std::unique_ptr<HxPKI::ITransport> copy(tsp->Clone());
    EXPECT_EQ(copy->GetScheme(), "http");
    EXPECT_EQ(copy->GetKind(), "TSP");
    for (auto [scheme, kind] : {std::pair{"ldap", "OCSP"}, {"ftp", "CRL"}, {"ldaps", "CRL"}})
        EXPECT_EQ(CodeOf(scheme, kind), HxPKI::kErrNoTransport) << scheme << " " << kind;
}

} // namespace
