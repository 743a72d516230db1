// The dialog and file utilities: digital-ID file names, key-usage texts and the basic profile
// over certificates made by openssl, the enrollment page, warnings with a suppression box, and
// the security folders of earlier layouts.
#include "DialogTestSupport.h"
#include <RizOreDialogs/DialogUtils.h>

#include "HostTestDialogs.h"
#include "HostTestViewer.h"
#include "StringTable.h"
#include "TestFiles.h"
#include "TextForms.h"

#include <HxUtil/MemBlob.h>

#include <filesystem>
#include <map>
#include <sstream>

using namespace dlgtest;
namespace fs = std::filesystem;

namespace {

// Checks the dialog utilities against literal tables, against what the openssl program prints of
// the same certificate, and against the string table's own texts. Certificates are read from a
// testdata folder beside this source. A test that raises alerts queues the expected alerts and
// their answers with Script, makes the calls, and then reads ui::Alerts() and, for web links, the
// viewer's list of opened links. The queue comes first because an alert is answered while the call
// under test is still running.
std::string Fixture(const std::string& name) {
    return (fs::path(__FILE__).parent_path() / "testdata" / name).string();
}

// The file is read in binary mode and handed over with its exact byte count, so the certificate is
// parsed from the bytes as stored.
HxCrypt::CCert Load(const std::string& name) {
    std::ifstream in(Fixture(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const std::string pem = s.str();
    return HxCrypt::CCert(HxUtil::CMemBlob(pem.data(), static_cast<uint32_t>(pem.size())));
}

std::string Utf8(const CHxText& text) {
    return Utf8OfText(text.Text());
}

// Expectations go from the string's name to its number to its text, so a reworded string does not
// break the tests.
std::string StringNamed(const char* name) {
    return Utf8(CHxText(static_cast<uint16_t>(StringTableNumber(name))));
}

using Utilities = DialogTest;

TEST_F(Utilities, DigitalIDFileNamesByExtensionInAnyCase) {
    struct Case {
        const char* name;
        bool pkcs12, profile, other;
    };
    // Only the last extension counts: "alice.pfx.bak" ends in "bak" and is an other ID file. A
    // name without an extension is none of the three, so "other" is not simply the negation of the
    // first two.
    const Case cases[] = {
        {"/tmp/ids/alice.pfx", true, false, false}, {"/tmp/ids/alice.PFX", true, false, false},
        {"/tmp/ids/alice.P12", true, false, false}, {"/tmp/ids/alice.p12", true, false, false},
        {"/tmp/ids/alice.tpf", false, true, false}, {"/tmp/ids/alice.TpF", false, true, false},
        {"/tmp/ids/alice.cer", false, false, true}, {"/tmp/ids/alice", false, false, false},
        {"/tmp/ids/alice.pfx.bak", false, false, true},
    };
    for (const Case& c : cases) {
        CHxPathName path(c.name, false);
        EXPECT_EQ(IsPKCS12FileName(path), c.pkcs12) << c.name;
        EXPECT_EQ(IsProfileFileName(path), c.profile) << c.name;
        EXPECT_EQ(IsOtherIDFileName(path), c.other) << c.name;
    }
}

TEST(ExtensionMatches, EightBitAndUtf16BigEndianFormsCompareWithoutCase) {
    // The explicit length of 8 is needed because the text holds zero bytes; without it the string
    // would end after FE FF. The bytes are the byte order mark, then 00 'P', 00 'F', 00 'x'.
    const std::string wide("\xFE\xFF\0P\0F\0x", 8);
    // The first unit is 0x0150, whose low byte equals 'P'. A comparison that dropped the high
    // bytes would wrongly match it.
    const std::string wideHigh("\xFE\xFF\x01P\0F\0x", 8);
    EXPECT_TRUE(ExtensionMatches(wide, "pfx"));
    EXPECT_FALSE(ExtensionMatches(wideHigh, "pfx"));
    // Six bytes are the mark and two units, "pf": a mere beginning of the extension must not
    // match. The 8-bit "p1" below checks the same.
    EXPECT_FALSE(ExtensionMatches(std::string("\xFE\xFF\0p\0f", 6), "pfx"));
    EXPECT_TRUE(ExtensionMatches("P12", "p12"));
    EXPECT_FALSE(ExtensionMatches("p1", "p12"));
}

// openssl's names of the key usages, in RFC 5280 bit order, with the string of each.
const std::pair<const char*, const char*> kOpensslUsages[] = {
    {"Digital Signature", "IDS_KeyUsage_digitalSignature"},
    {"Non Repudiation", "IDS_KeyUsage_nonRepudiation"},
    {"Key Encipherment", "IDS_KeyUsage_keyEncipherment"},
    {"Data Encipherment", "IDS_KeyUsage_dataEncipherment"},
    {"Key Agreement", "IDS_KeyUsage_keyAgreement"},
    {"Certificate Sign", "IDS_KeyUsage_keyCertSign"},
    {"CRL Sign", "IDS_KeyUsage_cRLSign"},
    {"Encipher Only", "IDS_KeyUsage_encipherOnly"},
    {"Decipher Only", "IDS_KeyUsage_decipherOnly"},
};

// The text expected from what openssl prints of the certificate's key usage.
std::string ExpectedUsageText(const std::string& name) {
    // The path stands in single quotes for the shell, so it may hold spaces but no single quote.
    // Output without the "Key Usage" heading means that the certificate has no such extension.
    auto r = tarv::testing::Shell("openssl x509 -noout -ext keyUsage -in '" + Fixture(name) + "'");
    if (r.out.find("Key Usage") == std::string::npos) return StringNamed("IDS_KeyUsage_none");
    std::string text;
    // The order of the expected text comes from the table, not from the order in which openssl
    // prints the usages.
    for (const auto& [printed, string] : kOpensslUsages)
        if (r.out.find(printed) != std::string::npos) {
            if (!text.empty()) text += StringNamed("IDS_KeyUsage_separator");
            text += StringNamed(string);
        }
    return text;
}

TEST_F(Utilities, KeyUsageTextFollowsTheBitOrderWithTheSeparator) {
    for (const char* name : {"usage-sign-certsign.pem", "no-usage-2048.pem", "dns-1024.pem"}) {
        // The text starts out filled, which shows that BuildKeyUsageText replaces the old content
        // and does not append to it.
        CHxText text("stale", TextEncoding::PDFText);
        BuildKeyUsageText(Load(name), text);
        EXPECT_EQ(Utf8(text), ExpectedUsageText(name)) << name;
    }
    // The same certificate once more with its two usages written out, so that one check does not
    // depend on openssl's wording.
    CHxText text;
    BuildKeyUsageText(Load("usage-sign-certsign.pem"), text);
    EXPECT_EQ(Utf8(text), StringNamed("IDS_KeyUsage_digitalSignature") +
                              StringNamed("IDS_KeyUsage_separator") +
                              StringNamed("IDS_KeyUsage_keyCertSign"));
}

TEST_F(Utilities, BasicProfileNeedsASmallKeyPlainNamesAndNoEmail) {
    const std::pair<const char*, bool> cases[] = {
        {"usage-sign-certsign.pem", true}, {"dns-1024.pem", true},
        {"no-usage-2048.pem", false},      {"email-1024.pem", false},
        {"othername-1024.pem", false},
    };
    // The file name is printed with a failure, as the loop would otherwise not tell which
    // certificate gave the wrong answer.
    for (const auto& [name, basic] : cases)
        EXPECT_EQ(IsBasicProfileCertificate(Load(name)), basic) << name;
    // The address is looked for in the certificate's subject; a subject without one gives an empty
    // text, as the second check shows.
    EXPECT_EQ(std::string(HxUtil::ToString(GetEmailAttributeText(Load("email-1024.pem").getSubject()))
                              .c_str()),
              "person@example.invalid");
    EXPECT_TRUE(HxUtil::IsEmpty(GetEmailAttributeText(Load("dns-1024.pem").getSubject())));
}

TEST_F(Utilities, EnrollmentPageOpensWebAddressesOnlyAndExplainsTheRest) {
    namespace view = tarv::host::view;
    // Two alerts are queued for four calls: the web address and the empty address must open
    // without one.
    Script(ui::Script().Alert("FILE://", true).Button(1).Alert("ftp", true).Button(1));
    // Links are counted from here, so entries already in the list do not disturb the checks.
    const size_t opened = view::WebLinksOpened().size();
    CAlertOwner owner;
    EXPECT_TRUE(OpenEnrollmentPage(owner, "https://ca.example.invalid/enroll"));
    // This must be an ASSERT, since back() on an empty list is undefined.
    ASSERT_EQ(view::WebLinksOpened().size(), opened + 1);
    EXPECT_EQ(view::WebLinksOpened().back().url, "https://ca.example.invalid/enroll");
    EXPECT_EQ(view::WebLinksOpened().back().target, "_blank");

    // An empty address falls back to the one kept in the string table.
    EXPECT_TRUE(OpenEnrollmentPage(owner, ""));
    EXPECT_EQ(view::WebLinksOpened().back().url, StringNamed("IDS_URL_MARKETING_CertEnroll"));

    EXPECT_FALSE(OpenEnrollmentPage(owner, "FILE:///etc/passwd"));
    // Still two more than at the start, the given address and the default one: the refused address
    // never reached the viewer.
    EXPECT_EQ(view::WebLinksOpened().size(), opened + 2);
    ASSERT_FALSE(ui::Alerts().empty());
    EXPECT_EQ(ui::Alerts().back().message,
              StringNamed("IDS_CAEnrollmentErr") + "\r" + "FILE:///etc/passwd");
    EXPECT_EQ(ui::Alerts().back().icon, 1);

    // The viewer is made to refuse links for this one call and set back right after, so that later
    // tests do not meet a refusing viewer.
    view::SetWebLinkAnswer(false);
    EXPECT_FALSE(OpenEnrollmentPage(owner, "ftp://ca.example.invalid/"));
    view::SetWebLinkAnswer(true);
    EXPECT_NE(ui::Alerts().back().message.find("ftp://ca.example.invalid/"), std::string::npos);
}

TEST_F(Utilities, ASuppressedWarningIsNotShownAgain) {
    // Both answers tick the box and differ only in the button, so the button alone explains why
    // the second call still shows an alert and the third does not.
    Script(ui::Script().Alert("Careful").Button(2).TickBox().Alert("Careful").Button(1).TickBox());
    CAlertOwner owner;
    CHxText message("Careful now", TextEncoding::PDFText);
    ShowWarningAlert(owner, message.Text(), "CarefulWarning");
    ASSERT_EQ(ui::Alerts().size(), 1u);
    EXPECT_TRUE(ui::Alerts()[0].hasCheckBox);
    EXPECT_EQ(ui::Alerts()[0].icon, 2);
    // Cancel with the box ticked suppresses nothing; OK with it does.
    ShowWarningAlertOnce(owner, message.Text(), "CarefulWarning");
    ASSERT_EQ(ui::Alerts().size(), 2u);
    ShowWarningAlert(owner, message.Text(), "CarefulWarning");
    EXPECT_EQ(ui::Alerts().size(), 2u) << Failures();
    // The suppression is kept under "RizOre:" followed by the name given to the call, here
    // "CarefulWarning".
    EXPECT_EQ(ui::Ui::Get().answers.count("RizOre:CarefulWarning"), 1u);
}

TEST_F(Utilities, ConfirmAnswersTheFirstButton) {
    Script(ui::Script().Alert("Proceed?").Button(1).Alert("Proceed?").Button(2));
    CHxText message("Proceed?", TextEncoding::PDFText);
    EXPECT_TRUE(ConfirmAlert(message.Text()));
    EXPECT_FALSE(ConfirmAlert(message.Text()));
    EXPECT_EQ(ui::Alerts().back().icon, 2);
}

TEST_F(Utilities, EarlierSecurityFoldersCountOnlyAsFolders) {
    CHxPathName current;
    ASSERT_TRUE(GetUserSecurityFolder(current));
    ASSERT_TRUE(current.IsFolder());
    const char* home = std::getenv("TARVIX_HOME");
    // Stops the test here, because building a path from a null pointer is undefined.
    ASSERT_NE(home, nullptr);
    const fs::path top = fs::path(home);
    struct Case {
        const char* what;
        bool (*get)(CHxPathName&);
        fs::path where;
    };
    const Case cases[] = {
        {"legacy", &GetLegacySecurityFolder, top / "Security"},
        {"7.0", &GetSecurityFolderV7, top / "7.0" / "Security"},
        {"8.0", &GetSecurityFolderV8, top / "8.0" / "Security"},
    };
    // Each location passes through three states in turn: missing, a plain file, a folder. Only the
    // last may be accepted.
    for (const Case& c : cases) {
        CHxPathName folder;
        EXPECT_FALSE(c.get(folder)) << c.what << ": missing";
        // The versioned parent, such as "7.0", must exist first, or the stream below could not
        // create its file.
        fs::create_directories(c.where.parent_path());
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // the next check.
        std::ofstream(c.where) << "not a folder";
        EXPECT_FALSE(c.get(folder)) << c.what << ": a file";
        // The file has to go first, as create_directories cannot make a folder where a plain file
        // stands.
        fs::remove(c.where);
        fs::create_directories(c.where);
        EXPECT_TRUE(c.get(folder)) << c.what;
        EXPECT_TRUE(folder.IsFolder()) << c.what;
    }
}

} // namespace
