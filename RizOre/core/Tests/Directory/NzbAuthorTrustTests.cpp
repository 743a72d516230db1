// The document-author trust handler over the address book: the author named when one of the
// author signature's certificates is a trusted identity, and the author trusted for dynamic
// content (the book read back with pikepdf).  The signature information comes from a double
// of the scripting layer; the author field is the certified fixture's.
#include "DirectoryTestSupport.h"
#include "AddressBook/BookTestSupport.h"

#include "RizOre/DocAuthorTrust.h"
#include "RizOre/Directory/NzbDirectory.h"

#include "HostAccess.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertParty.h>
#include <HxUtil/Exception.h>

#include <gtest/gtest.h>

namespace {

using booktest::Blob;

class NzbAuthorTrust : public DirectoryTest {
protected:
    void SetUp() override {
        DirectoryTest::SetUp();
        if (HasFatalFailure()) return;
        held = gRizOreHFT;
        gRizOreHFT.hft = rizore;
        doc = Open(Copy("cert-p1.pdf", "doc.pdf"));
        SetAuthorTrustAdder(&NzbTrustAuthor);
        SetAuthorSignatureReader([this](TarvPDDoc, const CQelObj&, bool, AuthorSignatureInfo& i) {
            i.status = 4;
            i.trustFlags = flags;
            for (const char* name : {"ann", "int", "root"})
                i.certificates.push_back(Blob(Der(name)));
        });
    }
    void TearDown() override {
        SetAuthorSignatureReader(nullptr);
        SetAuthorTrustAdder(nullptr);
        gRizOreHFT = held;
        DirectoryTest::TearDown();
    }
    std::string Name() {
        TarvTrustRequest r{};
        r.doc = doc.Doc();
        r.kind = 0;
        DocAuthorTrust_Query(&r);
        EXPECT_EQ(r.answer, (flags & 4) ? 0 : 1);
        return r.authorName ? booktest::Utf8(CHxText::Adopt(r.authorName)) : "(none)";
    }
    // "name trust" of the book's certificates of the fixture.
    std::string Trusts() {
        CRizOreGlobal* g = GetRizOreGlobal();
        auto* book = dynamic_cast<CQvkAddressBook*>(g->GetAddressBook());
        std::string out;
        for (const char* name : {"ann", "root"}) {
            auto c = book->FindCertificate(Blob(Der(name)));
            out += std::string(name) + " " + (c ? std::to_string(c->GetTrust()) : "-") + "; ";
        }
        g->ReleaseAddressBook();
        return out;
    }
    HostTable held{};
    CPDDoc doc;
    uint32_t flags = 0;
};

TEST_F(NzbAuthorTrust, KindZeroNamesTheSignerOnceACertificateIsATrustedIdentity) {
    WriteBook(R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 64})");
    EXPECT_EQ(Name(), "(none)"); // a root without 0x20
    WriteBook(R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 96})");
    GetRizOreGlobal()->GetAddressBook(); // the book is read afresh from here
    GetRizOreGlobal()->ReleaseAddressBook();
    const std::string dn = booktest::Utf8(
        CHxText(HxCrypt::getPartyDN(HxCrypt::CCert(Blob(Der("ann"))), true).GetText()));
    EXPECT_FALSE(dn.empty());
    EXPECT_EQ(Name(), dn);
    flags = 4; // trusted for the question already: no name
    EXPECT_EQ(Name(), "(none)");
}

TEST_F(NzbAuthorTrust, TrustingTheAuthorAddsDynamicContentAndNeverTheAnchorBit) {
    WriteBook(R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 98, "usage": 1})");
    DocAuthorTrust_TrustAuthor(nullptr, doc.Doc());
    EXPECT_EQ(Trusts(), "ann 38; root 98; "); // 0x22 from the root, with 0x04
    WriteBook(R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1},
                 {"type": 1, "id": 1002, "cert": "ann.der", "trust": 4130})");
    DocAuthorTrust_TrustAuthor(nullptr, doc.Doc());
    EXPECT_EQ(Trusts(), "ann 4134; root 96; "); // its other flags kept
    int status = 0;
    const std::string read = booktest::Python(certs, R"(
import pikepdf, sys
e = pikepdf.open(sys.argv[1]).Root.Qvk.User.AddressBook.Entries
print(sorted(int(x.Trust) for x in e if int(x.ABEType) == 1 and int(x.Trust) & 4))
)",
                                              {BookPath()}, &status);
    EXPECT_EQ(read, "[4134]\n") << status;
}

TEST_F(NzbAuthorTrust, AReadThatFailsPartwayTrustsTheSignerItRead) {
    WriteBook(R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 98, "usage": 1})");
    SetAuthorSignatureReader([this](TarvPDDoc, const CQelObj&, bool, AuthorSignatureInfo& i) {
        i.status = 4;
        i.certificates.push_back(Blob(Der("ann")));
        throw HxUtil::CErr("test", 1); // the rest of the chain could not be read
    });
    flags = 0;
    EXPECT_EQ(Name(), "(none)"); // ann alone is no trusted identity
    DocAuthorTrust_TrustAuthor(nullptr, doc.Doc());
    EXPECT_EQ(Trusts(), "ann 4; root 98; "); // no chain above it: only the author's bit
}

} // namespace
