// The viewer's certificate texts: usage order, trouble flags, dates, monetary values, and the
// display functions over values written here, over the certificates of
// testdata/viewer/make_viewer_certs.sh, and over hostile values (error rows, never a crash).
#include "PromptTestSupport.h"

#include "QvkHandler/CertTexts.h"

#include <HxCrypt/Extensions/PolicyExtensions.h>
#include <HxPKI/CertGraphImpl.h>

#include <algorithm>
#include <functional>

namespace {

// Checks the functions that turn certificate contents into the viewer's texts, mostly against
// strings from the same string table, so the expectations follow that table. Certificates are
// loaded through Holder, while single values are written as hexadecimal text and turned into DER
// by Bytes. Rows finds the display function of an identifier in the extension or attribute map and
// returns the rows it produces. The tests go from plain text functions over single values to whole
// certificates and attribute sets. Values that cannot be decoded either give an error row or
// raise, depending on the display function, and both outcomes are pinned down.
std::string S(const char* name) {
    return CertViewer_String(name);
}

// Reads two digits at a time and steps over blanks one by one, so "0A 1B FF" gives three bytes and
// "" an empty blob. The loop needs two characters to go on: a single character left at the end
// adds nothing. Text that does not start a hexadecimal number makes stoul throw.
HxUtil::CMemBlob Bytes(const std::string& hex) {
    HxUtil::CMemBlob out;
    for (size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.Append(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

std::string Fixture(const std::string& name) {
    return std::string(QVKUI_TESTDATA) + "/viewer/" + name;
}

HxUtil::CMemBlob FileBytes(const std::string& path) {
    const std::string data = sigtest::ReadFile(path);
    return HxUtil::CMemBlob(data.data(), static_cast<uint32_t>(data.size()));
}

// The helpers are static and keep no state, so each test depends only on the certificates and
// values it loads itself.
class CertTexts : public prompttest::PromptTest {
protected:
    static CertHolder Holder(const std::string& file) {
        // The file's ending decides the kind: "ac.der" becomes an attribute certificate,
        // "rich.pem" a public key certificate. The length test comes first because size() - 4
        // would wrap around for a shorter name and substr would throw. A new fixture has to follow
        // this naming.
        const bool ac = file.size() > 4 && file.substr(file.size() - 4) == ".der";
        return CertHolder(ac ? "AC" : "PKC", FileBytes(Fixture(file)));
    }
    // The DER value of the certificate's extension.
    static HxUtil::CMemBlob Extension(const CertHolder& holder, const char* oid) {
        // Returns the first extension with this identifier, encoded again from the parsed object
        // and not cut out of the file.
        const HxCrypt::IExtensions& list = holder.Cert().getExtensions();
        for (auto it = list.begin(); !(it == list.end()); ++it)
            if (it->getType().toDotted() == oid) return HxCrypt::EncodeToBlob(*it->getValue());
        // Records the failure without leaving the function, since the fatal assertions cannot be
        // used where a value is returned. The caller goes on with an empty blob.
        ADD_FAILURE() << oid;
        return HxUtil::CMemBlob();
    }
    // The rows of one display function of the certificate map.
    static std::vector<ExtensionRow> Rows(const CertHolder& holder, const char* oid,
                                          const HxUtil::CMemBlob& der, bool attribute = false) {
        const ExtensionDisplayMap map =
            attribute ? CertViewer_AttributeMap() : CertViewer_ExtensionMap();
        // The iterator points into the local map, so the map has to live until the function has
        // been called.
        const auto at = map.find(HxCrypt::COID::fromDotted(oid));
        // Not fatal, for the same reason as in Extension, so the call below has its own test for
        // an unknown identifier. Exceptions of the display function are not caught here; the tests
        // that expect a throw rely on that.
        EXPECT_NE(at, map.end()) << oid;
        std::vector<ExtensionRow> rows;
        if (at != map.end()) at->second(holder, der, rows);
        return rows;
    }
};

TEST_F(CertTexts, UsagesComeInTheViewersOrder) {
    // The expected order is the viewer's own and not that of the bits: decipherOnly is the last
    // bit of the X.509 key usage, yet it comes second here, before keyAgreement and keyCertSign.
    const std::string sep = ", ";
    // digitalSignature, keyCertSign, keyAgreement and decipherOnly set.
    EXPECT_EQ(CertViewer_KeyUsageText(Holder("rich.pem"), sep),
              S("IDS_KeyUsage_digitalSignature") + sep + S("IDS_KeyUsage_decipherOnly") + sep +
                  S("IDS_KeyUsage_keyAgreement") + sep + S("IDS_KeyUsage_keyCertSign"));
    // The text function gives an empty string here and not the none text, which the display row
    // further down does show.
    EXPECT_EQ(CertViewer_KeyUsageText(Holder("v1.pem"), sep), "");
    // The known purpose by its text, the unknown one by its dotted identifier.
    EXPECT_EQ(CertViewer_ExtKeyUsageText(Holder("rich.pem"), "\r"),
              S("IDS_ExtKeyUsage_ClientAuth") + "\r1.2.3.99.1");
    EXPECT_EQ(CertViewer_ExtKeyUsageText(Holder("rich-noncrit.pem"), "\r"), "");

    // A key usage without bits shows the none text in both columns.
    const auto none = Rows(Holder("v1.pem"), "2.5.29.15", Bytes("03 01 00"));
    // The value 03 01 00 is a BIT STRING whose only content byte is the count of unused bits, so
    // it holds no bits at all. The holder is v1.pem, but the usage comes from the bytes passed in.
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].value, S("IDS_KeyUsage_none"));
    EXPECT_EQ(none[0].details, S("IDS_KeyUsage_none"));
}

// A hexadecimal text shows at most kCertViewerHexBytes bytes; a longer value ends in the cut mark.
TEST_F(CertTexts, HexTextsOfLargeValuesAreCutWithAMark) {
    const std::string mark = kCertViewerHexCut;
    const uint32_t most = kCertViewerHexBytes;
    // The lengths stand around the limit: nothing, one byte, exactly the limit, one byte more and
    // three times as much. Only the last two may carry the mark; a comparison off by one in the
    // cut would show at the third or fourth.
    for (const uint32_t n : {0u, 1u, most, most + 1, 3 * most}) {
        HxUtil::CMemBlob bytes;
        bytes.ResizeFill(n, 0xA5);
        const uint32_t shown = std::min(n, kCertViewerHexBytes);
        std::string spaced, plain;
        // The expected text is built independently of the functions: blanks stand between bytes
        // only, so two bytes read "A5 A5" in one form and "A5A5" in the other.
        for (uint32_t i = 0; i < shown; ++i) {
            spaced += i ? " A5" : "A5";
            plain += "A5";
        }
        if (shown < n) {
            spaced += mark;
            plain += mark.substr(1); // the mark's blank goes with the others
        }
        EXPECT_EQ(CertViewer_SpacedHex(bytes), spaced) << n;
        EXPECT_EQ(CertViewer_PlainHex(bytes), plain) << n;
    }
}

TEST_F(CertTexts, TroubleFlagsDatesAndMonetaryTexts) {
    const std::string sep = S("IDS_CV_CTF_ErrorSeparator");
    // No flags and an unknown bit both give an empty text. The order is not that of the bits:
    // 0x40000 is common to the third and fourth rows and so is the not-AA text, which stands
    // before the path length text of the lower bit 0x40.
    struct {
        uint32_t flags;
        std::string text;
    } flags[] = {
        {0, ""},
        {0x80000000u, ""},
        {0x20 | 0x40000, S("IDS_CV_CTF_CertNotCA") + sep + S("IDS_CV_CTF_CertNotAA")},
        {0x40 | 0x40000, S("IDS_CV_CTF_CertNotAA") + sep + S("IDS_CV_CTF_ExceededMaxPathLen")},
        {0x10000 | 0x1, S("IDS_CV_CTF_UnexpectedError") + sep +
                            S("IDS_CV_CTF_NotValidForIdentrusUsage")},
    };
    // The flags are printed in hexadecimal on failure, so that a row can be found by the way it is
    // written in the table.
    for (const auto& c : flags)
        EXPECT_EQ(CertViewer_TroubleFlagsText(c.flags), c.text) << std::hex << c.flags;

    // Only a text longer than 11 bytes gets the day's separators.
    EXPECT_EQ(CertViewer_SlashDate("2026-12-28 "), "2026-12-28 ");
    // The length decides, not the content: ten characters of date and a blank make 11 bytes and
    // stay as they are, while one more character makes 12 and turns both dashes into slashes.
    EXPECT_EQ(CertViewer_SlashDate("2026-12-28 1"), "2026/12/28 1");
    EXPECT_EQ(CertViewer_DateText(nullptr), S("IDS_UNKNOWN"));
    // Must be set before the date is formatted, because the text ends in the offset of the local
    // time zone and the check below expects that of UTC.
    setenv("TZ", "UTC", 1);
    tzset();
    const HxCrypt::CCert rich(FileBytes(Fixture("rich.pem")));
    const HxUtil::CTime from = rich.getNotBefore();
    const std::string date = CertViewer_DateText(&from);
    // 19 characters of date and time plus the 7 of " +00:00" make 26. The check is fatal because
    // substr(19) throws on a shorter text.
    ASSERT_EQ(date.size(), 26u) << date;
    EXPECT_EQ(date.substr(4, 1) + date.substr(7, 1), "//");
    EXPECT_EQ(date.substr(19), " +00:00");

    // The value is the amount times ten to the exponent, with two decimals: 250 and 2 give
    // 25000.00, 5 and -1 give 0.50. Ten to the 300 still fits a double but is refused, as is ten
    // to the 400, which does not fit, with either sign. The last row is the largest unsigned
    // 32-bit number and must come out without rounding.
    struct {
        double amount;
        int32_t exponent;
        const char* text; // null: refused
    } money[] = {
        {100, 0, "100.00 EUR"}, {250, 2, "25000.00 EUR"}, {5, -1, "0.50 EUR"},
        {1, 300, nullptr},      {1, 400, nullptr},        {-1, 400, nullptr},
        {4294967295.0, 0, "4294967295.00 EUR"},
    };
    for (const auto& c : money) {
        if (!c.text) {
            EXPECT_ANY_THROW(CertViewer_MonetaryValueText(c.amount, c.exponent, "EUR"))
                << c.exponent;
            continue;
        }
        EXPECT_EQ(CertViewer_MonetaryValueText(c.amount, c.exponent, "EUR"), c.text);
    }
    // The detail text gives amount and exponent as they are stored, 100 and -2, and does not work
    // them out to 1.00. Each of the three parts ends in its own carriage return.
    EXPECT_EQ(CertViewer_MonetaryDetailText(100, -2, "EUR"),
              S("IDS_CV_CERT_DETAILS_MONETARY_AMOUNT") + "100\r" +
                  S("IDS_CV_CERT_DETAILS_MONETARY_EXPONENT") + "-2\r" +
                  S("IDS_CV_CERT_DETAILS_MONETARY_CURRENCY") + "EUR\r");
    // The first byte is the most significant one: 01 00 00 00 is 0x01000000 and not 1. No bytes at
    // all count as zero.
    EXPECT_EQ(CertViewer_UnsignedFromBytes(Bytes("01 00 00 00")), 0x01000000u);
    EXPECT_EQ(CertViewer_UnsignedFromBytes(Bytes("")), 0u);
}

TEST_F(CertTexts, DisplayFunctionsOverValues) {
    // One certificate serves all rows, because these display functions are tested on the bytes
    // passed to them and not on its own extensions.
    const CertHolder holder = Holder("rich.pem");
    const std::string uri = S("IDS_CV_CERT_DETAILS_URI");
    const std::string address = S("IDS_CV_CERT_DETAILS_IPADDRESS_ADDRESS");
    const std::string mask = S("IDS_CV_CERT_DETAILS_IPADDRESS_NETMASK");
    const std::string error = S("IDS_CV_CERT_DETAILS_ERROR");
    // Each case must give exactly one row. Where the value cannot be decoded, the value column
    // holds the error text and the details repeat the whole input as spaced hexadecimal. The
    // truncated statement list is such a case: its outer length says 8 while only 6 bytes follow.
    // So is the monetary limit whose exponent 01 90 is 400, a number the monetary text refuses.
    struct Case {
        const char* what;
        const char* oid;
        std::string der;
        // Long contents put a see-below text in the value column and the real text in the details;
        // short ones, such as the restriction 13 02 4F 4B, show "OK" in both. A retention of 1
        // year takes the singular text, 10 years the plural one with its number filled in. The
        // OCSP no-check has a name only.
        std::string name, value, details;
    } cases[] = {
        {"basic constraints without a path length", "2.5.29.19", "30 03 01 01 FF",
         S("IDS_CV_CERT_DETAILS_BASICCONSTRAINTS"), S("IDS_CV_CERT_DETAILS_SEEBELOW"),
         CertViewer_Replace(CertViewer_Replace(S("IDS_CV_CERT_DETAILS_BASICCONSTRAINTS_FMT"),
                                               "%BOOL%", S("IDS_Yes")),
                            "%LENGTH%", S("IDS_NONE"))},
        {"two CRL points with one address each", "2.5.29.31",
         "30 1C 30 0C A0 0A A0 08 86 06 68 74 74 70 3A 41 30 0C A0 0A A0 08 86 06 68 74 74 70 3A 42",
         S("IDS_CV_CERT_DETAILS_CRLDP"), S("IDS_CV_CERT_DETAILS_SEEBELOW"),
         uri + "http:A\r\r\r" + uri + "http:B\r\r\r"},
        {"two IP subtrees", "2.5.29.30",
         "30 1A A0 18 30 0A 87 08 C0 A8 00 00 FF FF 00 00 30 0A 87 08 0A 00 00 00 FF 00 00 00",
         S("IDS_CV_CERT_DETAILS_NAMECONSTRAINTS"), S("IDS_CV_CERT_DETAILS_SEEBELOW"),
         S("IDS_CV_CERT_DETAILS_PERMITTED_VALUES") + "\r" + address + "192.168.0.0\r" + mask +
             "255.255.0.0\r" + address + "10.0.0.0\r" + mask + "255.0.0.0\r\r"},
        {"retention 1 and 10 years", "1.3.6.1.5.5.7.1.3",
         "30 1A 30 0B 06 06 04 00 8E 46 01 03 02 01 01 30 0B 06 06 04 00 8E 46 01 03 02 01 0A",
         S("IDS_OID_QCStatements"), S("IDS_CV_CERT_DETAILS_SEEBELOW"),
         S("IDS_OID_QcRetentionPeriod") + ": " + S("IDS_DURATION_YEAR") + "\r" +
             S("IDS_OID_QcRetentionPeriod") + ": " +
             CertViewer_Replace(S("IDS_DURATION_YEARS"), "%sNUM%", "10") + "\r"},
        {"a limit value with a 5-byte amount", "1.3.6.1.5.5.7.1.3",
         "30 1B 30 19 06 06 04 00 8E 46 01 02 30 0F 13 03 45 55 52 02 05 01 00 00 00 00 02 01 00",
         S("IDS_OID_QCStatements"), S("IDS_CV_CERT_DETAILS_SEEBELOW"),
         S("IDS_OID_QcEuLimitValue") +
             ": 30 0F 13 03 45 55 52 02 05 01 00 00 00 00 02 01 00\r"},
        {"a limit value that fits", "1.3.6.1.5.5.7.1.3",
         "30 17 30 15 06 06 04 00 8E 46 01 02 30 0B 13 03 45 55 52 02 01 64 02 01 00",
         S("IDS_OID_QCStatements"), S("IDS_CV_CERT_DETAILS_SEEBELOW"),
         S("IDS_OID_QcEuLimitValue") + ": 100.00 EUR(" + S("IDS_CV_CERT_DETAILS_MONETARY_AMOUNT") +
             "100, " + S("IDS_CV_CERT_DETAILS_MONETARY_EXPONENT") + "0, " +
             S("IDS_CV_CERT_DETAILS_MONETARY_CURRENCY") + "EUR)\r"},
        {"a truncated statement list", "1.3.6.1.5.5.7.1.3", "30 08 30 06 06 04 04 00",
         S("IDS_OID_QCStatements"), error, "30 08 30 06 06 04 04 00"},
        {"a monetary limit with exponent 400", "1.3.36.8.3.4",
         "30 0C 13 03 45 55 52 02 01 01 02 02 01 90", S("IDS_OID_MonetaryLimit"), error,
         "30 0C 13 03 45 55 52 02 01 01 02 02 01 90"},
        {"a restriction of the wrong type", "1.3.36.8.3.8", "02 01 05", S("IDS_OID_Restriction"),
         error, "02 01 05"},
        {"a restriction in PrintableString", "1.3.36.8.3.8", "13 02 4F 4B",
         S("IDS_OID_Restriction"), "OK", "OK"},
        {"an access list with a wrong tag", "1.3.6.1.5.5.7.1.1", "31 03 02 01 01",
         S("IDS_CV_CERT_DETAILS_AIA"), error, "31 03 02 01 01"},
        {"a liability flag", "0.2.262.1.10.12.0", "01 01 00", S("IDS_OID_LiabilityLimit"),
         S("IDS_No"), S("IDS_No")},
        {"a truncated liability flag", "0.2.262.1.10.12.0", "01 02 00", S("IDS_OID_LiabilityLimit"),
         error, "01 02 00"},
        {"an unknown validity model", "1.3.6.1.4.1.8301.3.5", "30 05 06 03 2A 03 04",
         S("IDS_OID_ValidityModel"), S("IDS_UNKNOWN"), "30 05 06 03 2A 03 04"},
        {"an OCSP no-check", "1.3.6.1.5.5.7.48.1.5", "05 00", S("IDS_CV_CERT_DETAILS_OCSPNOCHECK"),
         "", ""},
        {"a subject key identifier", "2.5.29.14", "04 03 0A 1B FF", S("IDS_CV_CERT_DETAILS_SKI"),
         S("IDS_CV_CERT_DETAILS_SEEBELOW"), "0A 1B FF"},
        {"an authority key identifier without one", "2.5.29.35", "30 00",
         S("IDS_CV_CERT_DETAILS_AKI"), S("IDS_CV_CERT_DETAILS_SEEBELOW"),
         S("IDS_CV_CERT_DETAILS_UNHANDLED_EXTENSION")},
    };
    for (const Case& c : cases) {
        const auto rows = Rows(holder, c.oid, Bytes(c.der));
        // Fatal, so that rows[0] is never read from an empty list.
        ASSERT_EQ(rows.size(), 1u) << c.what;
        EXPECT_EQ(rows[0].name, c.name) << c.what;
        EXPECT_EQ(rows[0].value, c.value) << c.what;
        EXPECT_EQ(rows[0].details, c.details) << c.what;
    }
    // An amount of 300 decimal digits (125 bytes): the monetary limit gives the error row, the
    // limit-value statement its hexadecimal form.
    const auto tlv = [](const char* tag, const std::string& body) {
        // Counts the bytes the text stands for, not its characters, since each byte takes two
        // digits and usually a blank.
        const size_t n = Bytes(body).Size();
        char length[16];
        // DER writes lengths below 128 in one byte and larger ones with a leading 81, which covers
        // up to 255. Both forms occur here: the 125-byte amount gets 7D, and the limit around it,
        // 5 + 127 + 3 = 135 bytes, gets 81 87.
        std::snprintf(length, sizeof length, n < 0x80 ? "%02zX" : "81 %02zX", n);
        return std::string(tag) + " " + length + " " + body;
    };
    // The leading 7F keeps the sign bit clear, so the INTEGER is positive. With the 124 bytes
    // added below it has 999 bits, which a double can still hold in size, so the refusal does not
    // come from an overflow to infinity.
    std::string digits = "7F";
    for (int i = 0; i < 124; ++i)
        digits += " FF";
    const std::string limit = tlv("30", "13 03 45 55 52 " + tlv("02", digits) + " 02 01 00");
    const auto huge = Rows(holder, "1.3.36.8.3.4", Bytes(limit));
    ASSERT_EQ(huge.size(), 1u);
    EXPECT_EQ(huge[0].value, error);
    // The expected side goes through the same hexadecimal function, so the limit on shown bytes
    // applies equally to both sides.
    EXPECT_EQ(huge[0].details, CertViewer_SpacedHex(Bytes(limit)));
    const std::string statements = tlv("30", tlv("30", "06 06 04 00 8E 46 01 02 " + limit));
    const auto qc = Rows(holder, "1.3.6.1.5.5.7.1.3", Bytes(statements));
    ASSERT_EQ(qc.size(), 1u);
    // Only the limit inside the statement is shown as hexadecimal; the statement's identifier is
    // replaced by its name. One oversized amount does not turn the whole list into an error row.
    EXPECT_EQ(qc[0].details,
              S("IDS_OID_QcEuLimitValue") + ": " + CertViewer_SpacedHex(Bytes(limit)) + "\r");
    // Values no function of its own decodes without fallback raise to the caller.
    EXPECT_ANY_THROW(Rows(holder, "2.5.29.19", Bytes("30 03 01 01")));
    // Policy mappings are a SEQUENCE, and 04 00 is an empty OCTET STRING. The line before fails
    // differently: its tag is right, but the content is shorter than the stated 3 bytes.
    EXPECT_ANY_THROW(Rows(holder, "2.5.29.33", Bytes("04 00")));
}

TEST_F(CertTexts, AlternativeNamesAndPolicies) {
    const CertHolder holder = Holder("rich.pem");
    // The DER passed in is empty and three rows still come back, so this display function takes
    // the names from the certificate in the holder. The order is fixed: the directory name, then
    // all names together, then the e-mail address.
    const auto rows = Rows(holder, "2.5.29.17", HxUtil::CMemBlob());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, S("IDS_CV_CERT_DETAILS_ALTSUBJECT_TARV"));
    EXPECT_EQ(rows[0].value, "o=Alt Org, cn=Alt Name");
    // The same name in two forms: parts joined by a comma for the value column, one part to a line
    // in the details.
    EXPECT_EQ(rows[0].details, "o=Alt Org\rcn=Alt Name");
    // The names are listed together, each followed by an empty line. The directory name and the
    // mail address of the other two rows appear here again.
    EXPECT_EQ(rows[1].details, S("IDS_CV_CERT_DETAILS_IPADDRESS_ADDRESS") + "192.0.2.7\r\r" +
                                   S("IDS_CV_CERT_DETAILS_DNS_NAME") + "rich.example.org\r\r" +
                                   S("IDS_CV_CERT_DETAILS_RFC822_NAME") + "san@example.org\r\r" +
                                   S("IDS_CV_CERT_DETAILS_URI") +
                                   "https://rich.example.org/\r\ro=Alt Org\rcn=Alt Name\r\r");
    EXPECT_EQ(rows[2].name, S("IDS_CV_CERT_DETAILS_EMAIL"));
    EXPECT_EQ(rows[2].value, "san@example.org");
    // No alternative-name rows for an attribute certificate; none without the extension.
    EXPECT_TRUE(Rows(Holder("ac.der"), "2.5.29.17", HxUtil::CMemBlob()).empty());
    EXPECT_TRUE(Rows(Holder("v1.pem"), "2.5.29.18", HxUtil::CMemBlob()).empty());

    // The certificate's policies: the CPS address and the notice, then a bare policy.
    const auto policies = Rows(holder, "2.5.29.32", Extension(holder, "2.5.29.32"));
    // Unlike the alternative names, the policies are read from the bytes passed in, which is why
    // Extension supplies them here and the bare case below can use its own.
    ASSERT_EQ(policies.size(), 1u);
    const auto policyLine = [](const char* oid) {
        return CertViewer_Replace(S("IDS_CV_CERT_DETAILS_POLICYOIDFMT"), "%POLICY_OID%", oid);
    };
    // For each policy the identifier comes first, then the address, then the notice, and two
    // carriage returns close it. The second policy has no qualifiers and so consists of the
    // identifier line and the closing alone.
    EXPECT_EQ(policies[0].details,
              policyLine("1.2.3.76") +
                  CertViewer_Replace(S("IDS_CV_CERT_DETAILS_POLICYURLFMT"), "%URL%",
                                     "http://127.0.0.1:1/cps") +
                  CertViewer_Replace(S("IDS_CV_CERT_DETAILS_POLICYNOTICEFMT"), "%NOTICE%",
                                     "Test notice") +
                  "\r\r" + policyLine("1.2.3.77") + "\r\r");
    // A CPS qualifier that holds no value adds no address line.
    const auto bare = Rows(holder, "2.5.29.32",
                           Bytes("30 15 30 13 06 03 2A 03 04 30 0C 30 0A 06 08 2B 06 01 05 05 07 02 01"));
    // The inner 30 0A holds ten bytes, and the CPS identifier 06 08 with its eight bytes fills
    // them, so nothing is left for an address. The policy itself must still be shown.
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].details, policyLine("1.2.3.4") + "\r\r");
}

// Every extension of the German certificate and every attribute of the attribute
// certificates through the maps; the hostile certificate's values give error rows.
TEST_F(CertTexts, GermanValuesAndAttributes) {
    // Collects the rows of a whole certificate under the dotted identifier of each extension.
    const auto all = [](const CertHolder& holder) {
        std::map<std::string, std::vector<ExtensionRow>> out;
        const ExtensionDisplayMap map = CertViewer_ExtensionMap();
        const HxCrypt::IExtensions& list = holder.Cert().getExtensions();
        for (auto it = list.begin(); !(it == list.end()); ++it) {
            const auto fn = map.find(it->getType());
            // Extensions without a display function are passed over, so the result covers only
            // what the map knows.
            if (fn == map.end()) continue;
            // The index creates the entry before the call, so a function that adds no row leaves
            // an empty list under its identifier.
            fn->second(holder, HxCrypt::EncodeToBlob(*it->getValue()), out[it->getType().toDotted()]);
        }
        return out;
    };
    auto rows = all(Holder("german.pem"));
    // Holds rows by reference: once rows is assigned again for the hostile certificate, the same
    // lambda reads the new results. An identifier that was not found counts as zero rows, fails
    // the check and yields an empty row, so that [0] is not read from an empty list.
    const auto one = [&](const char* oid) {
        EXPECT_EQ(rows[oid].size(), 1u) << oid;
        return rows[oid].empty() ? ExtensionRow{} : rows[oid][0];
    };
    EXPECT_EQ(one("1.3.36.8.3.2").value,
              CertViewer_Replace(S("IDS_CV_CERT_DETAILS_SIGNING_FOR"), "%SIGNINGFOR%",
                                 "cn=Erika Mustermann"));
    // The details begin with the line of the value column and add the kind of substitution and the
    // country below it.
    EXPECT_EQ(one("1.3.36.8.3.2").details,
              one("1.3.36.8.3.2").value + "\r" + S("IDS_CV_CERT_DETAILS_SUBSTITUTION_TYPE") +
                  "Prokura\r" + S("IDS_CV_CERT_DETAILS_COUNTRY") + "DE");
    EXPECT_EQ(one("1.3.36.8.3.3").value, "Rechtsanwalt, Notar");
    EXPECT_EQ(one("1.3.36.8.3.4").value, "25000.00 EUR");
    EXPECT_EQ(one("1.3.36.8.3.8").value, "Only for tests");
    EXPECT_EQ(one("1.3.36.8.3.15").value, "Zusatz");
    EXPECT_EQ(one("1.3.6.1.4.1.8301.3.5").value, S("IDS_OID_ValidityModel_Chain"));
    EXPECT_EQ(one("0.2.262.1.10.12.0").value, S("IDS_Yes"));
    EXPECT_EQ(one("1.3.36.8.3.5").value, S("IDS_CV_CERT_DETAILS_NOT_YOUNGER") + "18");
    const std::string qc = one("1.3.6.1.5.5.7.1.3").details;
    // Searches for single statements, since the list also holds others. The carriage return in the
    // pattern makes sure that nothing follows the name on its line.
    EXPECT_NE(qc.find(S("IDS_OID_QcCompliance") + "\r"), std::string::npos) << qc;
    EXPECT_NE(qc.find(S("IDS_OID_QcSSCD") + "\r"), std::string::npos) << qc;
    // The amount 01 00 00 00 00 does not fit 32 bits, so this limit appears as hexadecimal here
    // too, without spoiling the statements around it.
    EXPECT_NE(qc.find("02 05 01 00 00 00 00"), std::string::npos) << qc;

    rows = all(Holder("hostile.pem"));
    for (const char* oid : {"1.3.6.1.5.5.7.1.3", "1.3.36.8.3.4", "1.3.36.8.3.8", "1.3.6.1.5.5.7.1.1"})
        EXPECT_EQ(one(oid).value, S("IDS_CV_CERT_DETAILS_ERROR")) << oid;

    // The attribute certificate's attributes, each by its own function.
    const CertHolder ac = Holder("ac.der");
    // Fatal, because the next line dereferences the attribute certificate.
    ASSERT_TRUE(ac.IsAttributeCert());
    const HxCrypt::CAttrCert& cert = *ac.AttributeCert();
    const ExtensionDisplayMap map = CertViewer_AttributeMap();
    std::map<std::string, std::vector<ExtensionRow>> attrs;
    for (size_t i = 0; i < cert.attributeCount(); ++i) {
        const auto fn = map.find(cert.getAttributeType(i));
        // Stricter than for extensions: an attribute type without a display function ends the
        // test. It also keeps the next line from calling through end().
        ASSERT_NE(fn, map.end()) << cert.getAttributeType(i).toDotted();
        // Passes the whole SET of values and not a single one; how many rows come out is decided
        // by the display function.
        fn->second(ac, cert.getAttributeValues(i), attrs[cert.getAttributeType(i).toDotted()]);
    }
    // Has to stand before the lookups below, because the index operator of a map adds an entry for
    // an identifier it does not find and would change the count. The at(0) calls then throw if an
    // attribute gave no row.
    ASSERT_EQ(attrs.size(), 7u);
    EXPECT_EQ(attrs["1.3.36.8.3.4"].at(0).value, "25000.00 EUR");
    EXPECT_EQ(attrs["1.3.36.8.3.8"].at(0).value, "Only for tests");
    EXPECT_EQ(attrs["0.4.0.1862.1.2"].at(0).value, "5000.00 USD");
    EXPECT_EQ(attrs["0.4.0.1862.1.2"].at(0).name, S("IDS_OID_ETSIQcsLimitValue"));
    EXPECT_EQ(attrs["1.3.36.8.3.3"].at(0).value, "Rechtsanwalt, Notar");
    ASSERT_EQ(attrs["1.3.36.8.3.5"].size(), 1u);
    EXPECT_EQ(attrs["1.3.36.8.3.5"][0].value, S("IDS_CV_CERT_DETAILS_NOT_YOUNGER") + "18");
    // The declaration of majority is single-valued: an empty set or a second declaration is
    // one error row, not a row per value.
    for (const char* set : {"31 00", "31 06 80 01 12 80 01 15"}) {
        // A new list for each set, so the count below belongs to that set alone. The second set
        // holds two well-formed values, 12 and 15, which are 18 and 21; it is their number that
        // must be refused.
        std::vector<ExtensionRow> majority;
        map.at(HxCrypt::COID::fromDotted("1.3.36.8.3.5"))(ac, Bytes(set), majority);
        ASSERT_EQ(majority.size(), 1u) << set;
        EXPECT_EQ(majority[0].name, S("IDS_OID_DeclarationOfMajority")) << set;
        EXPECT_EQ(majority[0].value, S("IDS_CV_CERT_DETAILS_ERROR")) << set;
    }
    const CertHolder ref = Holder("ac-ref.der");
    std::vector<ExtensionRow> byRef;
    // Value set 0 is taken without looking at its type, so this attribute has to stay the first
    // one in ac-ref.der.
    map.at(HxCrypt::COID::fromDotted("1.3.36.8.3.2"))(ref, ref.AttributeCert()->getAttributeValues(0),
                                                      byRef);
    ASSERT_EQ(byRef.size(), 1u);
    // This certificate names the person represented by a reference to another certificate, so the
    // text shows a serial number where the German one shows a name.
    EXPECT_EQ(byRef[0].value,
              CertViewer_Replace(S("IDS_CV_CERT_DETAILS_SIGNING_FOR"), "%SIGNINGFOR%",
                                 S("IDS_CV_CERT_DETAILS_SERIAL") + " = 0A 1B"));
    // A value set that is not a SET gives one error row named after the attribute.
    std::vector<ExtensionRow> bad;
    // The content 13 01 41 is a good PrintableString, and only the outer tag is wrong: 30 is a
    // SEQUENCE, a SET would be 31.
    map.at(HxCrypt::COID::fromDotted("1.3.36.8.3.8"))(ac, Bytes("30 03 13 01 41"), bad);
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0].name, S("IDS_OID_Restriction"));
    EXPECT_EQ(bad[0].value, S("IDS_CV_CERT_DETAILS_ERROR"));
    // Value sets read by their attribute classes: a single-valued one with two values is one
    // error row; a multi-valued one shows each value in the set's order; an empty set fails.
    const std::string limit = "30 0B 13 03 45 55 52 02 01 01 02 01 00";
    const struct {
        const char* oid;
        std::string set;
        // The value column of the rows expected, in order; an error counts as one entry.
        std::vector<std::string> values;
    } sets[] = {
        {"1.3.36.8.3.4", "31 0D " + limit, {"1.00 EUR"}},
        {"1.3.36.8.3.4", "31 1A " + limit + " " + limit, {S("IDS_CV_CERT_DETAILS_ERROR")}},
        {"1.3.36.8.3.8", "31 06 13 01 41 13 01 42", {"A", "B"}},
        {"1.3.36.8.3.15", "31 00", {S("IDS_CV_CERT_DETAILS_ERROR")}},
        {"1.3.36.8.3.5", "31 00", {S("IDS_CV_CERT_DETAILS_ERROR")}},
    };
    for (const auto& c : sets) {
        std::vector<ExtensionRow> out;
        map.at(HxCrypt::COID::fromDotted(c.oid))(ac, Bytes(c.set), out);
        std::vector<std::string> values;
        for (const ExtensionRow& row : out)
            values.push_back(row.value);
        // Comparing whole lists checks number and order together, so an extra row after an error
        // would fail as well.
        EXPECT_EQ(values, c.values) << c.oid << " " << c.set;
    }
}

} // namespace
