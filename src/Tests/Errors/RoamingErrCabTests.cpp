// The error texts of the roaming client's exceptions: the row of each class's table with its
// text from the bundle's string table, the server's own reason and its URL, and codes beyond
// the tables.
#include "ErrorCab.h"
#include "ResTestSupport.h"

#include <HxAuth/AuthException.h>
#include <RC/CapabilityMismatch.h>
#include <RC/SoapErrors.h>

#include <memory>

namespace {

// Builds exceptions by hand, turns each into its user text with FormatExceptionText and compares
// that text with the expected one. OneLine is the shared step: it formats the exception, copies
// the result to UTF-8 and frees it. Each test walks a table of exceptions and expected texts, with
// a trace that names the failing row. The fixtures derived from this one add no members; they give
// their tests a suite name of their own.
class RoamingErrCab : public restest::ResHost {
protected:
    std::string OneLine(const HxUtil::ChainedException& e) {
        TarvText t = FormatExceptionText(e, true);
        // A null result becomes "<null>", so a missing text fails the comparison with a readable
        // value instead of crashing. The copy into s has to come before DestroyText, since t is
        // gone afterwards.
        std::string s = t ? Utf8(t) : "<null>";
        if (t) tarv::host::text::DestroyText(t);
        return s;
    }
};

TEST_F(RoamingErrCab, EachClassGivesItsRow) {
    struct Case {
        const char* what;
        // The rows hold different exception classes, so each is kept through its base and passed
        // to OneLine by reference. A copy into the base type would lose the class that picks the
        // table.
        std::unique_ptr<HxUtil::ChainedException> e;
        const char* text;
    };
    // The server rows share one code string, so they show the precedence: without a reason the
    // table's row is used, with one the reason replaces it, and a URL adds a sentence after a
    // "\r". Codes past a table give the general text with the number in decimal, such as 77, while
    // CapabilityMismatch with 5 gives its heading without a number.
    Case cases[] = {
        {"soap kind 2", std::make_unique<RC::SoapExceptionImpl>(nullptr, 5, "Error:Code", "f", 1),
         "The server's answer does not match the expected format."},
        {"client code 2", std::make_unique<RC::RCClientExceptionImpl>(2, "f", 1),
         "The security token is not valid."},
        {"server code 15, no reason",
         std::make_unique<RC::RCServerExceptionImpl>("Tqrv:NotEnrolled", HxUtil::CText(), "", "f", 1),
         "You are not enrolled on this server."},
        {"server with its own reason",
         std::make_unique<RC::RCServerExceptionImpl>("Tqrv:NotEnrolled", HxUtil::CText("Enrol at the desk"), "", "f", 1),
         "Enrol at the desk"},
        {"server with a URL",
         std::make_unique<RC::RCServerExceptionImpl>("Tqrv:NotEnrolled", HxUtil::CText("Enrol"), "https://enrol/", "f", 1),
         "Enrol\rFor more information see https://enrol/."},
        {"enrollment reason 1", std::make_unique<RC::HTMLFormEnrollExceptionImpl>("f", 1, 1),
         "The enrollment status is not valid."},
        {"client code beyond the table", std::make_unique<RC::RCClientExceptionImpl>(77, "f", 1),
         "An unknown error occurred.; Error code: 77"},
        {"enrollment reason beyond the table", std::make_unique<RC::HTMLFormEnrollExceptionImpl>("f", 1, 9),
         "An unknown error occurred.; Error code: 9"},
        {"versions", std::make_unique<RC::CapabilityMismatchExceptionImpl>(0, 1.0f, 1.1f, 2.0f, 3.0f, "f", 1),
         "The server does not support this protocol version."},
        {"no signing", std::make_unique<RC::CapabilityMismatchExceptionImpl>(1, 0, 0, "f", 1),
         "The server does not support this protocol version."},
        {"enrollment protocol", std::make_unique<RC::CapabilityMismatchExceptionImpl>(2, 0, 0, "f", 1),
         "The server's enrollment protocol is not supported."},
        {"authentication", std::make_unique<RC::CapabilityMismatchExceptionImpl>(3, 0, 0, "f", 1),
         "The server's authentication protocol is not supported."},
        {"decryption", std::make_unique<RC::CapabilityMismatchExceptionImpl>(4, 0, 0, "f", 1),
         "The server's decryption protocol is not supported."},
        {"mismatch beyond the table", std::make_unique<RC::CapabilityMismatchExceptionImpl>(5, 0, 0, "f", 1),
         "CapabilityMismatch Error:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One exception with no cause gives a single bracketed part, such as "[ Enrol at the desk
        // ]". The comparison is exact, so a trailing blank or a second bracket would fail it.
        EXPECT_EQ(OneLine(*c.e), std::string("[ ") + c.text + " ]");
    }
}

} // namespace

namespace {

class AuthErrCab : public RoamingErrCab {};

// Makes an exception that carries a server's reason and no message of its own, by way of an
// AuthError. The table needs it for rows such as code 5 with "Token locked", where the reason is
// the text to show.
HxAuth::AuthException AuthFromServer(uint32_t code, const char* reason) {
    HxAuth::AuthError error;
    error.code = code;
    error.reason = HxUtil::CText(reason);
    return HxAuth::AuthException(error, "f", 1);
}

// A code of the table shows the exception's text (message, else the server's reason) or its row;
// other codes show the general text.
TEST_F(AuthErrCab, ATableCodeShowsItsTextOrItsRowOthersTheGeneralText) {
    struct Case {
        const char* what;
        HxAuth::AuthException e;
        const char* text;
    };
    // Membership in the table is decided before any text is looked at. 0x11000003 shows its own
    // message, but 0x44000001 does not show "my text": it gives the general text with the code in
    // decimal, 1140850689. In the same way code 4 hides the server's "Reissued", while code 5
    // shows "Token locked".
    const Case cases[] = {
        {"own message", HxAuth::AuthException(0x11000003, "QnA mechanism message missing challenge", "f", 1),
         "QnA mechanism message missing challenge"},
        {"own message, code outside the table", HxAuth::AuthException(0x44000001, "my text", "f", 1),
         "An unknown error occurred.; Error code: 1140850689"},
        {"server reason, no message", AuthFromServer(5, "Token locked"), "Token locked"},
        {"server reason, code 4 is not in the table", AuthFromServer(4, "Reissued"),
         "An unknown error occurred.; Error code: 4"},
        {"invalid credentials", HxAuth::AuthException(3, 0, "f", 1), "The user name or password is not correct."},
        {"internal error", HxAuth::AuthException(7, 0, "f", 1), "The server reported an internal error."},
        {"missing challenge, no message", HxAuth::AuthException(0x11000003, 0, "f", 1),
         "The authentication server sent an unexpected message."},
        {"missing ArcotID", HxAuth::AuthException(0x21000001, 0, "f", 1), "The ArcotID needed for this login is missing."},
        {"ArcotID not unique", HxAuth::AuthException(0x21000002, 0, "f", 1), "More than one ArcotID fits this login."},
        {"empty answer", HxAuth::AuthException(0x22000001, 2, "f", 1), "An answer to a security question is missing."},
        {"repeated question", HxAuth::AuthException(0x22000002, 0, "f", 1), "The server asked the same security question twice."},
        {"code 4 is not in the table", HxAuth::AuthException(4, 0, "f", 1), "An unknown error occurred.; Error code: 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OneLine(c.e), std::string("[ ") + c.text + " ]");
    }
}

} // namespace

#include <ArcotCrypto/ArcotCryptoException.h>

namespace {

class ArcotErrCab : public RoamingErrCab {};

// Each code of the soft-token store by its row; a wrong PIN keeps its text through a clone.
TEST_F(ArcotErrCab, TheCodesRow) {
    struct Case {
        uint32_t code;
        const char* text;
    };
    // 0x15000001 and 0x15000005 share one text. 0x1500000F still has a row and the next number,
    // 0x15000010, has none, so it falls to the general text with 352321552, its decimal value.
    const Case cases[] = {
        {0x15000001, "The ArcotID could not be imported."},
        {0x15000005, "The ArcotID could not be imported."},
        {0x15000006, "The ArcotID challenge could not be answered."},
        {0x15000009, "The ArcotID password is not correct."},
        {0x1500000C, "The ArcotID was not found."},
        {0x1500000D, "The ArcotID has no certificate."},
        {0x1500000E, "The ArcotID has no server address."},
        {0x1500000F, "A newer version of this ArcotID is already present."},
        {0x15000010, "An unknown error occurred.; Error code: 352321552"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The exception is a temporary; it lives until the end of this statement, which is long
        // enough for OneLine to read it by reference.
        EXPECT_EQ(OneLine(ArcotCrypto::ArcotCryptoException(c.code, "f", 1)),
                  std::string("[ ") + c.text + " ]");
    }
    // The caller owns what Clone returns, hence the unique_ptr. The source exception is destroyed
    // at the end of this statement, so the clone must give its text without it.
    std::unique_ptr<HxUtil::ChainedException> clone(
        ArcotCrypto::ArcotCryptoException(0x15000009, "f", 1).Clone());
    EXPECT_EQ(OneLine(*clone), "[ The ArcotID password is not correct. ]");
}

} // namespace
