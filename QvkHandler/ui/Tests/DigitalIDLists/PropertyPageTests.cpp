// The detail pages of the digital-ID lists over certificates made by
// testdata/make_page_certs.sh (openssl): names with markup and placeholders shown literally,
// missing names, private-key usage periods before, during and after, usage texts, the
// right-to-left head; the module page's versions and the one-pass placeholder fill.
#include "PromptTestSupport.h"

#include "QvkHandler/PropertyPages.h"

#include "RevocationPKI.h"
#include "StringTable.h"

#include <HxCrypt/Certificates/Cert.h>
#include <RizOre/SigDict/SigVerSessionQueries.h>

using namespace QvkHandler;

namespace {

// Looks a text up by its name in the string table, so the tests follow the table's wording rather
// than repeat it. A null result becomes an empty string, since std::string may not be built from a
// null pointer.
std::string Str(const char* name) {
    const CHxText text(static_cast<uint16_t>(StringTableNumber(name)));
    int32_t n = 0;
    const char* bytes = text.GetBytesRef(&n, TextEncoding::Viewer8Bit);
    return bytes ? std::string(bytes, static_cast<size_t>(n)) : "";
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Runs the certificate script anew for each test, and the tests then name a certificate by its
// file name without ".der". SubjectRow and Row spell out the page's table rows, so a change to the
// page's markup has to be followed there.
class PropertyPages : public prompttest::PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        // Both paths are quoted for the shell, so a blank in the source or the temporary folder
        // does not split the command.
        tarv::testing::RunShell(
            "sh " + tarv::testing::ShellQuote(std::string(QVKUI_TESTDATA) + "/make_page_certs.sh") +
            " " + tarv::testing::ShellQuote(Path("certs")));
    }
    HxCrypt::CCert Cert(const std::string& name) {
        const std::string der = sigtest::ReadFile(Path("certs/" + name + ".der"));
        return HxCrypt::CCert(HxUtil::CMemBlob(der.data(), static_cast<uint32_t>(der.size())));
    }
    // The time handed over is a default-made CTime, the same source the whole-page test takes its
    // year from, so the page and its expected rows agree on what is current.
    std::string Page(const std::string& name, bool rtl = false) {
        return CredentialPage(Cert(name), rtl, HxUtil::CTime());
    }
    // The label cell is empty and the text is inserted as it stands, so a caller passes a name
    // already in its escaped form.
    static std::string SubjectRow(const std::string& text) {
        return "<tr> <td></td> <td align=left valign=middle><b>" + text + "</b></td></tr>";
    }
    // Matches the page byte for byte, blanks between the cells included. Only the label is bold,
    // and neither argument is escaped here.
    static std::string Row(const std::string& label, const std::string& value) {
        return "<tr> <td align=right valign=middle><b>" + label +
               "</b></td> <td align=left valign=middle>" + value + "</td> </tr>";
    }
};

TEST_F(PropertyPages, NamesAreShownAsTextAndMissingOnesAsUnknown) {
    const std::string unknown = Str("IDS_UNKNOWN");
    struct Case {
        const char* cert;
        // The expected HTML, not the name in the certificate: markup in the name appears here as
        // entities.
        std::string firstLine;
    } cases[] = {
        {"markup", "&lt;b&gt;bold&lt;/b&gt;"},
        // A value holding a later placeholder is not filled in again.
        {"token", "Name %ISSUERNAME% here"},
        {"orgonly", "Only An Org"},
        {"nameless", unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cert);
        const std::string page = Page(c.cert);
        EXPECT_NE(page.find(SubjectRow(c.firstLine)), std::string::npos) << page;
        // Both unlabelled rows leave their first cell empty. A third one, such as an organisation
        // line for the subject, would go unseen by the row searches but raises this count.
        EXPECT_EQ(Count(page, "<td></td>"), 2u) << "the subject line and the issuer's organisation";
        // The page sets the name in bold itself, giving "<b>&lt;b&gt;bold", which does not contain
        // "<b>bold". A match therefore means that the name's own tag got through unescaped
        // somewhere on the page.
        EXPECT_EQ(page.find("<b>bold"), std::string::npos);
        EXPECT_NE(page.find(Row(Str("IDS_CERT_Issuer"), "Page Test CA")), std::string::npos);
        EXPECT_NE(page.find("<tr> <td></td> <td align=left valign=middle>Page Tests</td> </tr>"),
                  std::string::npos)
            << "the issuer's organisation line";
    }
}

// Before the period only its start is shown, after it only its end. During the period, and for the
// certificate with key usages only, neither row appears.
TEST_F(PropertyPages, TheKeyUsagePeriodShowsOnlyWhenItIsNotCurrent) {
    const std::string start = Str("IDS_CERT_PKU_ValidStart"), end = Str("IDS_CERT_PKU_ValidEnd");
    struct Case {
        const char* cert;
        bool startRow, endRow;
    } cases[] = {{"pkubefore", true, false}, {"pkuduring", false, false}, {"pkuafter", false, true},
                 {"kuonly", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cert);
        const std::string page = Page(c.cert);
        // Comparing the search's outcome with the expected flag checks presence and absence in one
        // line. The bold tags tie the match to a row's label.
        EXPECT_EQ(page.find("<b>" + start + "</b>") != std::string::npos, c.startRow);
        EXPECT_EQ(page.find("<b>" + end + "</b>") != std::string::npos, c.endRow);
    }
    // The period's dates are written like the validity dates: "2027/01/01 ...".
    const std::string later = Page("pkubefore");
    // The validity rows come earlier on the page, so the date is searched for from this label on;
    // otherwise one of their dates could satisfy the check. The year is left out because it
    // depends on the day of the run.
    const size_t row = later.find(start);
    ASSERT_NE(row, std::string::npos);
    EXPECT_NE(later.find("/01/01", row), std::string::npos) << later.substr(row);
}

// Key usages come first and extended ones after them, all joined by the same separator. With
// extended usages alone the text is the one for no usage, and none of the extended ones is named.
TEST_F(PropertyPages, UsagesAndExtendedUsages) {
    const std::string sep = Str("IDS_KeyUsage_separator");
    const std::string sign = Str("IDS_KeyUsage_digitalSignature");
    struct Case {
        const char* cert;
        std::string usage;
    } cases[] = {
        {"kuonly", sign + sep + Str("IDS_KeyUsage_keyEncipherment")},
        {"kueku", sign + sep + Str("IDS_ExtKeyUsage_ClientAuth") + sep +
                      Str("IDS_ExtKeyUsage_EmailProtection")},
        {"ekuonly", Str("IDS_KeyUsage_none")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cert);
        // The text is checked by itself and then in its row, so a failure tells a wrong text from
        // a wrong placement.
        EXPECT_EQ(UsageText(Cert(c.cert)), c.usage);
        EXPECT_NE(Page(c.cert).find(Row(Str("IDS_CERT_Usages"), c.usage)), std::string::npos);
    }
}

TEST_F(PropertyPages, TheHeadFollowsTheDirection) {
    const std::string head =
        "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"></head>";
    // A backward search limited to position 0 can match only at the start, so a result of 0 means
    // that the page begins with this text.
    EXPECT_EQ(Page("kuonly").rfind("<html>" + head + "<center> <table> <tbody>", 0), 0u);
    EXPECT_EQ(Page("kuonly", true).rfind("<html dir=RTL>" + head, 0), 0u);
    EXPECT_EQ(Page("kuonly").find("<body>"), std::string::npos) << "the ID page has no body";
    EXPECT_EQ(WrapPage("note", true), "<html dir=RTL>" + head + "<body>note</body></html>");
    EXPECT_EQ(WrapPage("note", false), "<html>" + head + "<body>note</body></html>");
}

// The whole page, written out from its fragments for each certificate of the script: the
// validity dates as openssl prints them, in the host's date text.
TEST_F(PropertyPages, EachPageIsExactlyItsRowsInOrder) {
    const std::string dir = Path("certs");
    // The expected dates go through the host's own formatter instead of a fixed pattern. The
    // record starts zeroed, so fields not set here hold no leftovers.
    auto hostDate = [](int year, int month, int day, int hour, int minute, int second) {
        TarvDateRec d{};
        d.year = static_cast<int16_t>(year);
        d.month = static_cast<int16_t>(month);
        d.day = static_cast<int16_t>(day);
        d.hour = static_cast<int16_t>(hour);
        d.minute = static_cast<int16_t>(minute);
        d.second = static_cast<int16_t>(second);
        return CSign_FormatDate(&d);
    };
    // "notBefore=2026-12-29 06:27:08Z" -> the date text.
    auto opensslDate = [&](const std::string& cert, const char* which) {
        const std::string line = tarv::testing::RunShell(
            "openssl x509 -inform DER -in " + tarv::testing::ShellQuote(dir + "/" + cert + ".der") +
            " -noout -dateopt iso_8601 -" + which);
        // Cuts off "notBefore=" and reads fixed columns: "2026-12-29 06:27:08Z" gives 2026, 12,
        // 29, 6, 27 and 8. The closing Z is not read.
        const std::string t = line.substr(line.find('=') + 1);
        return hostDate(std::stoi(t.substr(0, 4)), std::stoi(t.substr(5, 2)),
                        std::stoi(t.substr(8, 2)), std::stoi(t.substr(11, 2)),
                        std::stoi(t.substr(14, 2)), std::stoi(t.substr(17, 2)));
    };
    // The usage periods are expected relative to the current year. In a run in 2030 the later key
    // starts on 2031/01/01 and the ended one stopped on 2029/01/01, so neither can be current.
    const int year = HxUtil::CTime().Date()->GetRecord().year;
    const std::string sep = Str("IDS_KeyUsage_separator"), sign = Str("IDS_KeyUsage_digitalSignature");
    const std::string head =
        "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"></head>";
    struct Case {
        const char* cert;
        bool rtl;
        std::string subject;
        int pkuStartYear, pkuEndYear; // 0: no such row
        std::string usage;
    } cases[] = {
        {"markup", false, "&lt;b&gt;bold&lt;/b&gt;", 0, 0, sign},
        {"token", false, "Name %ISSUERNAME% here", 0, 0, sign},
        {"orgonly", false, "Only An Org", 0, 0, sign},
        {"nameless", false, Str("IDS_UNKNOWN"), 0, 0, sign},
        {"pkubefore", false, "Key Later", year + 1, 0, sign},
        {"pkuduring", false, "Key Now", 0, 0, sign},
        {"pkuafter", false, "Key Ended", 0, year - 1, sign},
        {"kuonly", true, "Usages", 0, 0, sign + sep + Str("IDS_KeyUsage_keyEncipherment")},
        {"kueku", false, "Usages And More", 0, 0,
         sign + sep + Str("IDS_ExtKeyUsage_ClientAuth") + sep + Str("IDS_ExtKeyUsage_EmailProtection")},
        {"ekuonly", false, "Purposes Only", 0, 0, Str("IDS_KeyUsage_none")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cert);
        // The full text is compared, so a row that is extra, missing or out of order fails here
        // even if the searches of the other tests would still find theirs.
        std::string expected = std::string(c.rtl ? "<html dir=RTL>" : "<html>") + head +
                               "<center> <table> <tbody>" + SubjectRow(c.subject) +
                               Row(Str("IDS_CERT_Issuer"), "Page Test CA") +
                               "<tr> <td></td> <td align=left valign=middle>Page Tests</td> </tr>" +
                               Row(Str("IDS_CERT_ValidityStart"), opensslDate(c.cert, "startdate")) +
                               Row(Str("IDS_CERT_ValidityEnd"), opensslDate(c.cert, "enddate"));
        // The usage-period rows stand between the validity dates and the usages, with the start
        // ahead of the end. A year of 0 adds no row.
        if (c.pkuStartYear)
            expected += Row(Str("IDS_CERT_PKU_ValidStart"), hostDate(c.pkuStartYear, 1, 1, 0, 0, 0));
        if (c.pkuEndYear)
            expected += Row(Str("IDS_CERT_PKU_ValidEnd"), hostDate(c.pkuEndYear, 1, 1, 0, 0, 0));
        expected += Row(Str("IDS_CERT_Usages"), c.usage) + "</tbody> </table> </center> </html>";
        EXPECT_EQ(Page(c.cert, c.rtl), expected);
    }
}

TEST(PropertyPageText, PlaceholdersAreFilledInOnePassAndValuesEscaped) {
    // The value of %A% brings in a new "%B%", which has to stay as it is. Replacing one name after
    // the other over the whole text would give "xy-y-xy" instead.
    EXPECT_EQ(ReplacePlaceholders("%A%-%B%-%A%", {{"%A%", "x%B%"}, {"%B%", "y"}}), "x%B%-y-x%B%");
    // A lone percent sign and a name without its closing one match no placeholder and are kept.
    EXPECT_EQ(ReplacePlaceholders("100% %A", {{"%A%", "no"}}), "100% %A");
    // Quotation marks are escaped along with the angle brackets and the ampersand.
    EXPECT_EQ(EscapeHTML("<a href=\"x\">&</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;");
    // The second number is written as a plain integer: 20 keeps its zero, and 1 is not padded to
    // "01".
    EXPECT_EQ(VersionText({2, 20}), "2.20");
    EXPECT_EQ(VersionText({2, 1}), "2.1");
}

} // namespace
