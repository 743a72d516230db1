// The identity card of the chosen ID: with no template anywhere the text card is drawn into
// "idH1" through its draw procedure, with the subject and issuer openssl reads from the
// certificate and the key usages in RFC 5280 order; the templates a card is drawn from, and a
// card that cannot be shown.
#include "SigningTestSupport.h"

#include "GetSigningParamsDlg.h"

#include "HostTestForms.h"
#include "ScopedEnv.h"
#include <RizOreDialogs/DialogUtils.h>
#include "StringTable.h"

#include <RizOre/AddressBook/CQvkAddressBook.h>
#include <RizOre/Directory/NzbDirectory.h>
#include <RizOre/SigDict/SigningParamsRun.h>

#include <HxPKI/Library.h>
#include <HxPKI/Providers/ChainBuilderProvider.h>

#include <HxCrypt/Algorithms/DERValue.h>

#include <algorithm>
#include <optional>
#include <regex>

using namespace signtest;
using ui::ItemRef;

namespace {

std::string Resource(const char* name) {
    return Utf8(CHxText(static_cast<uint16_t>(StringTableNumber(name))));
}

// What openssl prints of the test handler's signer: its subject's and issuer's common names.
std::pair<std::string, std::string> OpensslNames() {
    auto r = Shell("openssl x509 -noout -subject -issuer -inform DER -in '" +
                   std::string(SIGTEST_DATA) + "/signer.der'");
    std::smatch m;
    std::string subject, issuer;
    const std::regex s("subject=.*CN ?= ?([^,\n]+)"), i("issuer=.*CN ?= ?([^,\n]+)");
    if (std::regex_search(r.out, m, s)) subject = m[1];
    if (std::regex_search(r.out, m, i)) issuer = m[1];
    return {subject, issuer};
}

// The templates these cases install go into a profile of their own, not into the one the
// signing dialog's other tests in the same process draw their cards from.
class IdCards : public SigningTest {
protected:
    void SetUp() override {
        profile_.emplace("TARVIX_HOME", folder_.Path().string());
        SigningTest::SetUp();
    }
    void TearDown() override {
        SigningTest::TearDown();
        profile_.reset();
    }

private:
    tarv::testing::TempDir folder_;
    std::optional<tarv::testing::ScopedEnv> profile_;
};

TEST_F(IdCards, WithoutATemplateTheTextCardIsDrawnIntoTheCardItem) {
    const size_t before = tarv::host::ui::TextDrawings().size();
    ui::SetScript(ui::Script().Dialog("rtkGetSigningParams").Press(ItemRef::Id(1)));
    SigningWorkflow workflow = Workflow();
    SigningChoices choices(workflow);
    CGetSigningParamsDlg dialog(workflow, choices);
    ASSERT_TRUE(RunGetSigningParams(dialog)) << Failures();
    std::vector<std::string> drawn;
    for (size_t k = before; k < tarv::host::ui::TextDrawings().size(); ++k)
        drawn.push_back(tarv::host::ui::TextDrawings()[k].text);
    auto has = [&](const std::string& t) {
        return std::find(drawn.begin(), drawn.end(), t) != drawn.end();
    };
    const auto [subject, issuer] = OpensslNames();
    ASSERT_FALSE(subject.empty());
    EXPECT_TRUE(has(subject)) << subject;
    EXPECT_TRUE(has(issuer)) << issuer;
    EXPECT_TRUE(has(Resource("IDS_GSP_DefaultIdCard_Issuer")));
    EXPECT_TRUE(has(Resource("IDS_GSP_DefaultIdCard_Usage")));
    // The usage line is the key-usage text of the certificate.
    CHxText usage;
    BuildKeyUsageText(dialog.Cards().front().id.certificate, usage);
    EXPECT_TRUE(has(Utf8(usage))) << Utf8(usage);
    EXPECT_TRUE(dialog.Cards().front().cardFile.IsEmpty());
}

} // namespace

namespace {

// The value of a text field of the document ("" when it has none).
std::string FieldValue(CPDDoc doc, const char* name) {
    CQelObj field = FindField(doc, name);
    if (field.IsNull() || !field.DictKnown(QelAtom("V"))) return {};
    return Utf8(CHxText(field.DictGet(QelAtom("V")).Value(), TextEncoding::PDFText));
}

// What openssl prints of a certificate of the test data.
std::string OpensslText(const std::string& der) {
    return Shell("openssl x509 -noout -text -subject -inform DER -in '" + std::string(SIGTEST_DATA) +
                 "/" + der + "'")
        .out;
}

// The templates folder beside the security resources (made when missing) with the named
// templates that testdata/make-idcard.py writes (with scripts of their own for those in
// scripted); empty when a step fails.
std::string TemplatesWith(std::initializer_list<const char*> names,
                          std::initializer_list<const char*> scripted = {}) {
    CHxPathName resources;
    if (resources.SetToStandardFolder(1, TarvStandardFolder::kSecurityResources, true) != 0) return {};
    CHxPathName folder = resources.GetParent();
    folder.AppendName("IDTemplates");
    if (!folder.CreateFolder(0) && !folder.IsFolder()) return {};
    const std::string dir = Utf8(CHxText::Adopt(folder.GetText(3)));
    const std::string maker =
        (std::filesystem::path(__FILE__).parent_path() / "testdata" / "make-idcard.py").string();
    for (const char* name : names)
        if (Shell("/usr/bin/python3 '" + maker + "' '" + dir + "/" + name + "'").status != 0) return {};
    for (const char* name : scripted)
        if (Shell("/usr/bin/python3 '" + maker + "' '" + dir + "/" + name + "' --scripts").status != 0)
            return {};
    return dir;
}

// Records the template under "IdCard" in the certificate's own information (own) or in its
// issuer's.
void RecordCard(const std::string& path, const HxCrypt::CCert& cert, bool own) {
    CHxCab info;
    info.EnsureCab();
    info.PutPathName("IdCard", CHxPathName(path.c_str(), false));
    TarvCab given = info.Handover();
    if (own)
        SetExtendedCertInfo(cert.getEncoded(), given);
    else
        SetCertIssuerInfo(HxCrypt::EncodeToBlob(cert.getIssuer()), given);
}

// The name of the template the signing dialog shows for the workflow's one ID ("" for the
// text card), with the template's "note" field when asked; a filled template names the signer.
std::string ShownCard(SigningWorkflow workflow, std::string* note = nullptr) {
    ui::SetScript(ui::Script().Dialog("rtkGetSigningParams").Press(ItemRef::Id(1)));
    SigningChoices choices(workflow);
    CGetSigningParamsDlg dialog(workflow, choices);
    EXPECT_TRUE(RunGetSigningParams(dialog));
    const IdCard& card = dialog.Cards().front();
    if (note && card.Filled()) *note = FieldValue(*card.Filled(), "note");
    if (card.Filled()) {
        EXPECT_EQ(FieldValue(*card.Filled(), "idcard.subject.cn"), "Alice Signer");
    }
    return card.cardFile.IsEmpty() ? std::string() : card.cardFile.GetName();
}

// The "DefaultID.pdf" of the test data in the templates folder; false when a step fails.
bool InstallDefaultTemplate() {
    CHxPathName resources;
    if (resources.SetToStandardFolder(1, TarvStandardFolder::kSecurityResources, true) != 0)
        return false;
    CHxPathName folder = resources.GetParent();
    folder.AppendName("IDTemplates");
    if (!folder.CreateFolder(0) && !folder.IsFolder()) return false;
    CHxPathName card = folder;
    card.AppendName("DefaultID.pdf");
    WriteFile(
        Utf8(CHxText::Adopt(card.GetText(3))),
        ReadFile(std::filesystem::path(__FILE__).parent_path() / "testdata" / "DefaultID.pdf"));
    return true;
}

// The dialog lists the templates folder's PDF files when it is made, whatever the case of
// their extension.
TEST_F(IdCards, TheDialogListsTheTemplatesFolderWhenItIsMade) {
    ASSERT_TRUE(InstallDefaultTemplate());
    CHxPathName resources;
    ASSERT_EQ(resources.SetToStandardFolder(1, TarvStandardFolder::kSecurityResources, true), 0);
    CHxPathName folder = resources.GetParent();
    folder.AppendName("IDTemplates");
    const std::string base = Utf8(CHxText::Adopt(folder.GetText(3)));
    for (const char* name : {"Other.PDF", "notes.txt", "old.pdf.bak"})
        WriteFile(base + "/" + name, "%PDF-1.4\n");
    SigningWorkflow workflow = Workflow();
    SigningChoices choices(workflow);
    CGetSigningParamsDlg dialog(workflow, choices);
    std::vector<std::string> names;
    for (const CHxPathName& p : dialog.CardTemplates())
        names.push_back(p.GetName());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"DefaultID.pdf", "Other.PDF"}));
}

// A "DefaultID.pdf" template in the templates folder gets the certificate's texts in its
// "idcard." fields; a certificate without an organisational unit leaves that field's own text.
TEST_F(IdCards, TheTemplateFieldsGetTheCertificatesTexts) {
    ASSERT_TRUE(InstallDefaultTemplate());
    struct Case {
        const char* der;
        const char* cn;
        const char* ou; // the field's text afterwards
    };
    for (const Case& c : {Case{"signer.der", "Alice Signer", "Signing"},
                          Case{"root.der", "Qvkline Test Root", "Template Unit"}}) {
        SCOPED_TRACE(c.der);
        const std::string der = ReadFile(std::string(SIGTEST_DATA) + "/" + c.der);
        certificates->PutBinary("0", der.data(), static_cast<int32_t>(der.size()));
        const std::string printed = OpensslText(c.der);
        ASSERT_NE(printed.find(std::string("CN = ") + c.cn), std::string::npos) << printed;
        ui::SetScript(ui::Script().Dialog("rtkGetSigningParams").Press(ItemRef::Id(1)));
        SigningWorkflow workflow = Workflow();
        SigningChoices choices(workflow);
        CGetSigningParamsDlg dialog(workflow, choices);
        ASSERT_TRUE(RunGetSigningParams(dialog)) << Failures();
        const IdCard& shown = dialog.Cards().front();
        ASSERT_TRUE(shown.Filled());
        EXPECT_EQ(FieldValue(*shown.Filled(), "idcard.subject.cn"), c.cn);
        EXPECT_EQ(FieldValue(*shown.Filled(), "idcard.subject.ou"), c.ou);
        const std::string bits = FieldValue(*shown.Filled(), "idcard.keybits");
        EXPECT_NE(printed.find("Public-Key: (" + bits + " bit)"), std::string::npos) << bits;
        EXPECT_EQ(FieldValue(*shown.Filled(), "idcard.keyusage"), shown.text.usage);
        // The issuer's name and the years of the validity period as openssl prints them.
        const std::string dates =
            Shell("openssl x509 -noout -issuer -dates -nameopt multiline,-esc_msb -inform DER -in '" +
                  std::string(SIGTEST_DATA) + "/" + c.der + "'")
                .out;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(dates, m, std::regex("commonName *= *([^\n]+)"))) << dates;
        EXPECT_EQ(FieldValue(*shown.Filled(), "idcard.issuer.cn"), m[1].str());
        for (const char* key : {"notBefore", "notAfter"}) {
            ASSERT_TRUE(std::regex_search(
                dates, m, std::regex(std::string(key) + "=.* ([0-9]{4}) GMT")))
                << dates;
            const char* field = std::string(key) == "notBefore" ? "idcard.begins" : "idcard.ends";
            EXPECT_NE(FieldValue(*shown.Filled(), field).find(m[1].str()), std::string::npos)
                << field << " " << FieldValue(*shown.Filled(), field) << " / " << dates;
        }
    }
}

// The name fields show the name as the certificate writes it, even where its alternative
// names carry another form: a subject "Juergen Gross" whose subjectAltName has an otherName
// commonName outside the printable repertoire.
TEST_F(IdCards, TheNameFieldsShowTheNameNotItsAlternativeForms) {
    ASSERT_TRUE(InstallDefaultTemplate());
    const tarv::testing::TempDir dir;
    const auto made =
        Shell("openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + (dir / "key.pem") +
              "' -subj '/CN=Juergen Gross/O=Acme' -days 30 -outform DER -out '" +
              (dir / "alt.der") + "' -addext 'subjectAltName=otherName:2.5.4.3;UTF8:Jürgen Groß'");
    ASSERT_EQ(made.status, 0) << made.out;
    const std::string der = ReadFile(dir / "alt.der");
    certificates->PutBinary("0", der.data(), static_cast<int32_t>(der.size()));
    ui::SetScript(ui::Script().Dialog("rtkGetSigningParams").Press(ItemRef::Id(1)));
    SigningWorkflow workflow = Workflow();
    SigningChoices choices(workflow);
    CGetSigningParamsDlg dialog(workflow, choices);
    ASSERT_TRUE(RunGetSigningParams(dialog)) << Failures();
    const IdCard& shown = dialog.Cards().front();
    ASSERT_TRUE(shown.Filled());
    EXPECT_EQ(FieldValue(*shown.Filled(), "idcard.subject"), "cn=Juergen Gross, o=Acme");
    EXPECT_EQ(FieldValue(*shown.Filled(), "idcard.issuer"), "cn=Juergen Gross, o=Acme");
    EXPECT_EQ(FieldValue(*shown.Filled(), "idcard.subject.cn"), "Juergen Gross");
}

// A template that cannot be opened: the card is not shown, the user is asked to choose
// another ID, and the issuer line stays without a name.
TEST_F(IdCards, ACardThatCannotBeShownAsksForAnotherID) {
    const std::string dir = TemplatesWith({});
    ASSERT_FALSE(dir.empty());
    WriteFile(dir + "/DefaultID.pdf", "no document at all\n");
    ui::SetScript(ui::Script()
                      .Dialog("rtkGetSigningParams")
                      .Snapshot()
                      .Press(ItemRef::Cancel())
                      .Alert("The viewer reported an error.", true)
                      .Button(1)
                      .Alert("Select a different digital ID.", true)
                      .Button(1));
    SigningWorkflow workflow = Workflow();
    SigningChoices choices(workflow);
    CGetSigningParamsDlg dialog(workflow, choices);
    EXPECT_FALSE(RunGetSigningParams(dialog));
    EXPECT_TRUE(ui::Failures().empty()) << Failures();
    // The failure is reported, then the request to choose another ID.
    ASSERT_FALSE(ui::Alerts().empty());
    EXPECT_EQ(ui::Alerts().back().message, Resource("IDS_SC_SelectDifferentID"));
    ASSERT_FALSE(ui::Snapshots().empty());
    const std::string& svg = ui::Snapshots().back().svg;
    const size_t at = svg.find("data-id=\"&apos;id_C&apos;\"");
    ASSERT_NE(at, std::string::npos);
    const std::string line = svg.substr(at, svg.find("</g>", at) - at);
    EXPECT_NE(line.find("Issued by:"), std::string::npos) << line;
    EXPECT_EQ(line.find(OpensslNames().second), std::string::npos) << line;
}

// The template recorded for the certificate wins over its issuer's, which wins over
// "DefaultID.pdf"; the template's own scripts never run while its fields are filled.
TEST_F(IdCards, ACertificatesOwnTemplateThenItsIssuersThenTheDefault) {
    const std::string dir = TemplatesWith({"DefaultID.pdf", "Issuer.pdf"}, {"Own.pdf"});
    ASSERT_FALSE(dir.empty());
    const std::string der = ReadFile(std::string(SIGTEST_DATA) + "/signer.der");
    const HxCrypt::CCert cert(HxUtil::CMemBlob(reinterpret_cast<const uint8_t*>(der.data()),
                                               static_cast<uint32_t>(der.size())));
    auto record = [&](const char* name, bool own) { RecordCard(dir + "/" + name, cert, own); };
    auto shown = [&](std::string* note = nullptr) { return ShownCard(Workflow(), note); };
    EXPECT_EQ(shown(), "DefaultID.pdf");
    record("Issuer.pdf", false);
    EXPECT_EQ(shown(), "Issuer.pdf");
    record("Own.pdf", true);
    std::string note = "unread";
    EXPECT_EQ(shown(&note), "Own.pdf");
    EXPECT_EQ(note, "") << "the template's scripts ran";
    record("Missing.pdf", true);
    EXPECT_EQ(shown(), "Issuer.pdf") << "a recorded file that is not there is passed over";
}

// A template recorded in a folder whose name is outside ASCII is found there.
TEST_F(IdCards, ATemplateRecordedInAFolderOutsideAsciiIsFound) {
    const std::string dir = TemplatesWith({"DefaultID.pdf"});
    ASSERT_FALSE(dir.empty());
    std::filesystem::create_directories(dir + "/Prüfung");
    ASSERT_FALSE(TemplatesWith({"Prüfung/Own.pdf"}).empty());
    const std::string der = ReadFile(std::string(SIGTEST_DATA) + "/signer.der");
    RecordCard(dir + "/Prüfung/Own.pdf",
               HxCrypt::CCert(HxUtil::CMemBlob(reinterpret_cast<const uint8_t*>(der.data()),
                                               static_cast<uint32_t>(der.size()))),
               true);
    EXPECT_EQ(ShownCard(Workflow()), "Own.pdf");
}

// Above the issuer: the root of the ID's chain is a trusted identity of a fresh profile's
// address book, which the PKI layer's chain builder reads through the book's directory
// provider, as in the plug-in; a template recorded for the root's own certificate is found
// through the chain the signature layer builds.
class IdCardsOfTheChain : public SigningTest {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "idcards-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        const std::filesystem::path security = home_ / "User" / "Security";
        std::filesystem::create_directories(security);
        WriteFile((home_ / "root.der").string(), ReadFile(std::string(SIGTEST_DATA) + "/root.der"));
        WriteFile((home_ / "book.json").string(),
                  R"({"entries": [{"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1}]})");
        const std::string maker = (std::filesystem::path(__FILE__).parent_path() /
                                   "../../../core/Tests/Directory/testdata/make_book.py")
                                      .string();
        ASSERT_EQ(Shell("/usr/bin/python3 '" + maker + "' '" + (home_ / "book.json").string() + "' '" +
                        (security / "addressbook.tarvdata").string() + "'")
                      .status,
                  0);
        profile_.emplace("TARVIX_HOME", home_.string());
        SigningTest::SetUp();
        InstallAddressBook();
        if (!HxPKI::IsInitialized()) HxPKI::Initialize();
        builder_ = HxPKI::NewChainBuilder();
        builder_->Register();
        CreateNzbDirProvider();
    }
    void TearDown() override {
        DestroyNzbDirProvider();
        builder_.reset();
        SetAddressBookFiles(nullptr);
        SigningTest::TearDown();
        profile_.reset();
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }

    std::filesystem::path home_;
    std::optional<tarv::testing::ScopedEnv> profile_;
    std::unique_ptr<HxPKI::SPI> builder_;
};

TEST_F(IdCardsOfTheChain, ATemplateRecordedForTheRootIsFound) {
    const std::string dir = TemplatesWith({"DefaultID.pdf", "Root.pdf"});
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(ShownCard(Workflow()), "DefaultID.pdf") << "nothing recorded yet";
    const std::string root = ReadFile(std::string(SIGTEST_DATA) + "/root.der");
    RecordCard(dir + "/Root.pdf",
               HxCrypt::CCert(HxUtil::CMemBlob(reinterpret_cast<const uint8_t*>(root.data()),
                                               static_cast<uint32_t>(root.size()))),
               true);
    EXPECT_EQ(ShownCard(Workflow()), "Root.pdf");
}

} // namespace
