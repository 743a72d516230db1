// Error texts of the crypto, PKI and transport exceptions: each link alone, through
// DescribeException and FormatExceptionText.
#include "ErrorCab.h"
#include "ResTestSupport.h"

#include <HxUtil/Visitor.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds one exception per table row and compares its one-line text and its number of links with
// what the row expects. Cases() returns factories, not exceptions; the first test calls each one
// and passes the result to Describe, which formats the exception and separately counts the keys of
// its cabinet. TestCRL stands in for a CRL exception, so a row can choose the code and the three
// texts freely. The last test puts two exceptions in a chain and checks the order and the
// separator of their texts.
class ErrCabPKI : public restest::ResHost {
protected:
    // Consumes the text: the characters are copied into the string before DestroyText, so the
    // caller must not use t afterwards. A null text becomes "<null>", so a failed format shows up
    // as a plain mismatch in the comparison.
    std::string TextOf(TarvText t) {
        std::string s = t ? Utf8(t) : "<null>";
        if (t) tarv::host::text::DestroyText(t);
        return s;
    }
    // The one-line text and the number of link cabinets.
    std::pair<std::string, int32_t> Describe(const HxUtil::ChainedException& e) {
        // The cabinet serves only for the count. FormatExceptionText starts again from the
        // exception, so the two results come from separate calls.
        CHxCab cab = CHxCab::Adopt(DescribeException(e));
        return {TextOf(FormatExceptionText(e, true)), cab.NumKeys()};
    }
};

// A CRL exception with the texts a test gives it, visited as the interface class.
class TestCRL : public HxCrypt::CRLException {
public:
    // The three texts are kept as bare pointers and must outlive the exception and its clones. The
    // rows pass string literals, which last for the whole program.
    TestCRL(int32_t code, const char* issuer, const char* thisUpdate, const char* nextUpdate)
        : HxCrypt::CRLException("TestCRL.cpp", 1), code_(code), issuer_(issuer), this_(thisUpdate),
          next_(nextUpdate) {}
    // The cast makes the static type CRLException, so AcceptAs is given the interface class and
    // not TestCRL. The const overload has to do the same.
    void Accept(HxUtil::BaseVisitor& v) override {
        HxUtil::AcceptAs(static_cast<const HxCrypt::CRLException&>(*this), v);
    }
    void Accept(HxUtil::BaseVisitor& v) const override {
        HxUtil::AcceptAs(static_cast<const HxCrypt::CRLException&>(*this), v);
    }
    // Copies the code and the pointers, not the characters behind them.
    HxUtil::ChainedException* Clone() const override { return new TestCRL(*this); }
    int32_t GetCode() const override { return code_; }
    HxUtil::CText GetIssuer() const override { return Text(issuer_); }
    HxUtil::CText GetThisUpdate() const override { return Text(this_); }
    HxUtil::CText GetNextUpdate() const override { return Text(next_); }

private:
    static HxUtil::CText Text(const char* s) { return HxUtil::CText(s); }
    int32_t code_;
    const char *issuer_, *this_, *next_;
};

// The row holds a function because unique_ptr cannot be copied, while the braced list that fills
// the vector copies its elements.
struct Case {
    std::string what;
    std::function<std::unique_ptr<HxUtil::ChainedException>()> make;
    std::string text; // one line
};

// Arguments are taken by value, so a literal such as "CB.cpp" arrives as const char*, and the
// lambda keeps its own copies. Each call builds a new exception from them. Integer types are
// deduced as written, which is why the rows spell out 0x1Fu or CK_RV(0xE0).
template <class T, class... A>
std::function<std::unique_ptr<HxUtil::ChainedException>()> Make(A... a) {
    return [=] { return std::make_unique<T>(a...); };
}

// A std::string, so that "[ " + kCRL + ... concatenates; two literals could not be added.
const std::string kCRL = "The CRL is not valid.";
// Indexed by the value of GetCode(), 0 to 5, so the order matters. Codes outside that range, such
// as 6 and -1, add no sentence to the link.
const char* const kCRLKinds[] = {"The CRL is not valid at this time.",
                                 "The CRL issuer does not match the certificate issuer.",
                                 "The CRL does not cover this certificate.",
                                 "The signature of the CRL is not valid.",
                                 "The CRL has a critical extension that is not recognized.",
                                 "Delta CRLs are not supported."};
// Entry k - 1 belongs to network kind -k: kind -5 reads entry 4, "The server did not answer in
// time."
const char* const kNetwork[] = {"The transfer was cancelled.",
                                "The transfer failed.",
                                "The server refused access.",
                                "There is not enough memory for the transfer.",
                                "The server did not answer in time.",
                                "The server was not found.",
                                "The proxy server failed.",
                                "Could not connect to the server.",
                                "The server's answer is not valid.",
                                "The connection to the server was lost.",
                                "The server's certificate is not valid.",
                                "The server redirected too many times."};

std::vector<Case> Cases() {
    using HxCrypt::BSafeException;
    using Qvkline::EFSErrorException;
    // An empty text leaves out its whole entry: code -1 with only thisUpdate "x" gives the CRL
    // sentence and "This update: x". For network failures the status counts only when the kind is
    // 0: 404 then means not found and 401 refused, while kind 1 with 404 is just a failed
    // transfer.
    std::vector<Case> cases = {
        {"BSafe status", Make<BSafeException>(0x1Fu, "CB.cpp", 1),
         "[ The cryptographic library reported an error.; Error code: 0x1F ]"},
        {"BSafe large status", Make<BSafeException>(0xDEADBEEFu, "CB.cpp", 1),
         "[ The cryptographic library reported an error.; Error code: 0xDEADBEEF ]"},
        {"CRL with every text", Make<TestCRL>(0, "CN=CA", "2024-01-01", "2024-02-01"),
         "[ " + kCRL + "; CRL issuer: CN=CA; This update: 2024-01-01; Next update: 2024-02-01; " +
             kCRLKinds[0] + " ]"},
        {"CRL kind outside the table", Make<TestCRL>(6, "", "", ""), "[ " + kCRL + " ]"},
        {"CRL negative kind", Make<TestCRL>(-1, "", "x", ""), "[ " + kCRL + "; This update: x ]"},
        {"CRL thrown as its implementation",
         [] { return std::make_unique<HxCrypt::CRLExceptionImpl>(nullptr, 3, "CR.cpp", 1); },
         "[ " + kCRL + "; " + kCRLKinds[3] + " ]"},
        {"CRL download, no transport",
         [] {
             // The second argument picks the closing sentence: 0 gives the one about the missing
             // transport.
             return std::make_unique<HxCrypt::CRLDownloadExceptionImpl>(
                 HxUtil::CText("http://127.0.0.1/ca.crl"), 0, "CD.cpp", 1);
         },
         "[ The CRL could not be downloaded.; CRL location: http://127.0.0.1/ca.crl; No "
         "transport is available for this location. ]"},
        {"CRL download, no directory server",
         [] {
             return std::make_unique<HxCrypt::CRLDownloadExceptionImpl>(
                 HxUtil::CText("ldap:///cn=CA"), 1, "CD.cpp", 1);
         },
         "[ The CRL could not be downloaded.; CRL location: ldap:///cn=CA; No LDAP server is "
         "configured for CRLs. ]"},
        {"CRL download, other kind",
         [] {
             // Kind 2 has no sentence of its own, so the link ends after the location.
             return std::make_unique<HxCrypt::CRLDownloadExceptionImpl>(HxUtil::CText("u"), 2,
                                                                        "CD.cpp", 1);
         },
         "[ The CRL could not be downloaded.; CRL location: u ]"},
        {"PKCS#11 token not present", Make<PKCS11::Exception>(CK_RV(0xE0), "CP.cpp", 1),
         "[ The PKCS#11 device reported an error.; Error code: 0xE0 - The token is not present. "
         "]"},
        {"PKCS#11 other value", Make<PKCS11::Exception>(CK_RV(0x101), "CP.cpp", 1),
         "[ The PKCS#11 device reported an error.; Error code: 0x101 ]"},
        {"cancel", Make<HxPKI::CancelException>("CC.cpp", 1), "[ The operation was cancelled. ]"},
        {"network kind 0, status 404", Make<EFSErrorException>(0, 404, "CH.cpp", 1),
         "[ The server was not found. ]"},
        {"network kind 0, status 401", Make<EFSErrorException>(0, 401, "CH.cpp", 1),
         "[ The server refused access. ]"},
        {"network kind 0, status 500", Make<EFSErrorException>(0, 500, "CH.cpp", 1),
         "[ The transfer failed. ]"},
        {"network kind 0, status 200", Make<EFSErrorException>(0, 200, "CH.cpp", 1),
         "[ The transfer failed. ]"},
        {"network kind 0, status 301", Make<EFSErrorException>(0, 301, "CH.cpp", 1),
         "[ The transfer failed. ]"},
        {"network kind 1", Make<EFSErrorException>(1, 404, "CH.cpp", 1),
         "[ The transfer failed. ]"},
        {"network kind -13", Make<EFSErrorException>(-13, 0, "CH.cpp", 1),
         "[ The transfer failed. ]"},
    };
    // The bound 12 must equal the length of kNetwork. The row for -13 above covers the first kind
    // past its end.
    for (int k = 1; k <= 12; ++k)
        cases.push_back({"network kind -" + std::to_string(k),
                         Make<EFSErrorException>(-k, 0, "CH.cpp", 1),
                         std::string("[ ") + kNetwork[k - 1] + " ]"});
    // Starts at 1 because the row with every text already covers code 0. With empty texts only the
    // kind's sentence follows kCRL.
    for (int k = 1; k <= 5; ++k)
        cases.push_back({"CRL kind " + std::to_string(k), Make<TestCRL>(k, "", "", ""),
                         "[ " + kCRL + "; " + kCRLKinds[k] + " ]"});
    return cases;
}

TEST_F(ErrCabPKI, EachClassHasItsOwnLink) {
    for (const Case& c : Cases()) {
        // The EXPECT checks below let the loop go on after a mismatch, so the trace is what tells
        // which row failed.
        SCOPED_TRACE(c.what);
        std::unique_ptr<HxUtil::ChainedException> e = c.make();
        auto [text, links] = Describe(*e);
        EXPECT_EQ(text, c.text);
        // No row sets a cause, so exactly one link is expected.
        EXPECT_EQ(links, 1);
    }
}

TEST_F(ErrCabPKI, ALinkBelowAnotherKeepsItsText) {
    general_error top(CHxText("Timestamp failed", TextEncoding::PDFText), "CTS", 1);
    // The cause is a temporary that ends with this statement; the text expected below therefore
    // relies on top holding its own copy.
    top.SetCause(Qvkline::EFSErrorException(-5, 0, "CH.cpp", 1));
    EXPECT_EQ(Describe(top).first,
              "[ Timestamp failed ] -> [ The server did not answer in time. ]");
}

} // namespace
