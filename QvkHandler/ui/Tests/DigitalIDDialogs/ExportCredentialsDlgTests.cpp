// The export-credentials dialog under the scripted user, over certificates made by openssl:
// no dialog for an empty range, OK only with a selection, the selected certificates in order,
// Cancel putting nothing; and the engine's contact export asking through it.
#include "PromptTestSupport.h"

#include "QvkHandler/Engine.h"
#include "QvkHandler/EngineGlobal.h"
#include "QvkHandler/ExportCredentialsDlg.h"

#include "HandlerRecords.h"
#include "Jq_PrefsImpl.h"

#include <QvkHandler/ContactExportChooser.h>

#include <HxCrypt/Certificates/CertParty.h>
#include <HxUtil/MemBlob.h>

#include <list>

using namespace prompttest;
using ui::ItemRef;

namespace {

const char* const kTitle = "Export Digital IDs";
using CertIt = HxUtil::CSTLIterator<HxCrypt::CCert, std::list<HxCrypt::CCert>::iterator>;

// Certificates are compared by common name, which SetUp builds as the file's name plus " Export",
// for instance "Ann Export".
std::string CN(const HxCrypt::CCert& cert) {
    HxUtil::STLBasicString s = HxUtil::ToString(HxCrypt::getPartyCommonName(cert, true));
    return std::string(s.data(), s.size());
}

// The dialog writes its result to an output iterator, and this one turns each certificate into its
// name. It holds the caller's vector by reference, so the vector must outlive the sink and its
// clones.
struct Names : HxUtil::IOutputIterator<HxCrypt::CCert> {
    explicit Names(std::vector<std::string>& out) : out(out) {}
    // A clone appends to the same vector, so certificates put through a copy of the sink still
    // reach the test.
    HxUtil::IOutputIterator<HxCrypt::CCert>* Clone() const override { return new Names(out); }
    void Put(const HxCrypt::CCert& c) override { out.push_back(CN(c)); }
    std::vector<std::string>& out;
};

// The fixture holds three certificates in a fixed order, and Choose() runs the dialog over any
// list of them. Most checks need only these certificates; the engine test at the end also loads
// the .p12 files that SetUp leaves behind.
class ExportDialog : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        for (const char* who : {"Ann", "Ben", "Cid"}) {
            ASSERT_EQ(MakeP12(who, std::string("/CN=") + who + " Export", who, "pw-export"), "");
            const std::string pem = tarv::testing::ReadFile(Path(std::string(who) + ".pem"));
            // The certificate is built from the PEM text as raw bytes with an explicit length.
            certs.emplace_back(HxUtil::CMemBlob(reinterpret_cast<const uint8_t*>(pem.data()),
                                                static_cast<uint32_t>(pem.size())));
        }
    }
    // Returns the dialog's own answer, while the names of the certificates it handed on are added
    // to put. The two are checked separately, since Cancel must give false and also leave put
    // empty.
    bool Choose(std::list<HxCrypt::CCert>& range, const ui::Script& script,
                std::vector<std::string>& put) {
        ui::SetScript(script);
        CUIContext context;
        Names sink(put);
        return ChooseExportCredentials(context, "Choose what to export.", CertIt(range.begin()),
                                       CertIt(range.end()), sink);
    }
    std::list<HxCrypt::CCert> certs;
};

TEST_F(ExportDialog, AnEmptyRangeShowsNothing) {
    std::list<HxCrypt::CCert> none;
    std::vector<std::string> put;
    // The script has no steps, so there is nothing in it to answer a dialog; the call has to
    // return false by itself.
    EXPECT_FALSE(Choose(none, ui::Script(), put));
    EXPECT_TRUE(put.empty());
    EXPECT_EQ(Failures(), "") << "no dialog";
}

TEST_F(ExportDialog, OkWaitsForARowAndTheSelectedCertificatesArePutInOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> select; // the first selects, the others also-select
        bool ok;
        std::vector<std::string> put;
    } cases[] = {
        {"three rows", {"Ann Export", "Ben Export", "Cid Export"}, true,
         {"Ann Export", "Ben Export", "Cid Export"}},
        {"three rows selected backwards, put in list order",
         {"Cid Export", "Ann Export", "Ben Export"}, true,
         {"Ann Export", "Ben Export", "Cid Export"}},
        {"one row", {"Ben Export"}, true, {"Ben Export"}},
        {"cancel after selecting", {"Ann Export", "Cid Export"}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Script s;
        s.Dialog(kTitle).Snapshot();
        // The first name makes a fresh selection and the later ones extend it. Using Select
        // throughout would not build up a selection of several rows.
        for (size_t i = 0; i < c.select.size(); ++i)
            i == 0 ? s.Select(ItemRef::Code("cred"), c.select[i])
                   : s.AlsoSelect(ItemRef::Code("cred"), c.select[i]);
        s.Snapshot().Press(c.ok ? ItemRef::Default() : ItemRef::Cancel());
        // Snapshots and failures are counted before the run, so this case's own pictures can be
        // found by position: shots is the dialog as opened, shots + 1 the one after selecting.
        const size_t shots = ui::Snapshots().size(), failures = ui::Failures().size();
        std::vector<std::string> put;
        EXPECT_EQ(Choose(certs, s, put), c.ok);
        EXPECT_EQ(put, c.put);
        EXPECT_EQ(ui::Failures().size(), failures) << Failures();
        // This must stop the test on a mismatch, because the lines below index the two snapshots
        // directly.
        ASSERT_EQ(ui::Snapshots().size(), shots + 2);
        const std::string& opened = ui::Snapshots()[shots].svg;
        EXPECT_TRUE(Disabled(opened, "1")) << "nothing selected at first";
        EXPECT_EQ(ShownText(opened, "reas"), "Choose what to export.");
        // OK is enabled once rows are selected, in the cancel case too, where false comes from the
        // button pressed and not from a disabled OK.
        EXPECT_FALSE(Disabled(ui::Snapshots()[shots + 1].svg, "1"));
    }
    // Every row deselected again: OK is disabled again.
    std::vector<std::string> put;
    const size_t failures = ui::Failures().size();
    EXPECT_FALSE(Choose(certs,
                        ui::Script()
                            .Dialog(kTitle)
                            .Select(ItemRef::Code("cred"), "Ben Export")
                            .AlsoSelect(ItemRef::Code("cred"), "Cid Export")
                            .Deselect(ItemRef::Code("cred"), "Ben Export")
                            .Snapshot()
                            .Deselect(ItemRef::Code("cred"), "Cid Export")
                            .Snapshot()
                            .Press(ItemRef::Cancel()),
                        put));
    EXPECT_EQ(ui::Failures().size(), failures) << Failures();
    // Only the last two snapshots belong to this run: n - 2 was taken with Cid still selected, n -
    // 1 after the last row was deselected.
    const size_t n = ui::Snapshots().size();
    ASSERT_GE(n, 2u);
    EXPECT_FALSE(Disabled(ui::Snapshots()[n - 2].svg, "1")) << "one row left";
    EXPECT_TRUE(Disabled(ui::Snapshots()[n - 1].svg, "1")) << "none left";
    EXPECT_TRUE(put.empty());
}

// A sink that cannot take the second certificate: OK is no choice, and the user is told.
TEST_F(ExportDialog, ACertificateThatCannotBeHandedOnIsShownAndNothingIsChosen) {
    struct Full : Names {
        using Names::Names;
        // Without this override a clone would be a plain Names, which accepts every certificate,
        // and the failure would vanish whenever the dialog works on a copy.
        HxUtil::IOutputIterator<HxCrypt::CCert>* Clone() const override { return new Full(out); }
        void Put(const HxCrypt::CCert& c) override {
            // The test looks at the shared vector: Ann finds it empty and is taken, then Ben finds
            // one entry and the exception is thrown. The failure thus comes in the middle of
            // handing over, not at its start.
            if (!out.empty()) throw HxUtil::SimpleException(0x22000034, "test", __LINE__);
            Names::Put(c);
        }
    };
    std::vector<std::string> put;
    Full sink(put);
    ui::SetScript(ui::Script()
                      .Dialog(kTitle)
                      .Select(ItemRef::Code("cred"), "Ann Export")
                      .AlsoSelect(ItemRef::Code("cred"), "Ben Export")
                      .Press(ItemRef::Default())
                      .Alert("The digital ID was not found on the server.")
                      .Button(1));
    const size_t alerts = ui::Alerts().size();
    CUIContext context;
    // The answer is false although Ann had already been put before the failure, so a caller must
    // go by the return value and not by what its sink received.
    EXPECT_FALSE(ChooseExportCredentials(context, "Choose what to export.", CertIt(certs.begin()),
                                         CertIt(certs.end()), sink));
    EXPECT_EQ(ui::Alerts().size(), alerts + 1) << "the failure is shown";
    EXPECT_EQ(Failures(), "");
    // No answer may be left over, which shows that the scripted reply to the alert was really
    // used.
    EXPECT_TRUE(ui::UnusedAnswers().empty());
}

// The engine's export with a dialog allowed asks which of the user's IDs to export.
TEST_F(ExportDialog, TheContactExportExportsWhatTheUserChose) {
    ResetHandlerRecords();
    auto engine = std::make_unique<CQvkHandlerEngineImpl>(1);
    // Only Ann and Ben are loaded into the engine, so the choice here is between the engine's IDs
    // and not the fixture's three certificates.
    for (const char* who : {"Ann", "Ben"})
        ASSERT_TRUE(QvkHandler::AddDigitalIDFile(Path(std::string(who) + ".p12"),
                                                 osutil::SecretBytes(std::string("pw-export"))));
    // This connects the engine's export to the dialog. The chooser is set globally, so it is taken
    // out again at the end of the test with SetContactExportChooser(nullptr).
    QvkHandler::InstallExportCredentialsChooser();
    struct Case {
        const char* what;
        ui::Script script;
        int32_t answer;
        size_t exported;
    } cases[] = {
        {"Ben chosen",
         ui::Script().Dialog(kTitle).Select(ItemRef::Code("cred"), "Ben Export").Press(
             ItemRef::Default()),
         1, 1},
        {"cancel", ui::Script().Dialog(kTitle).Press(ItemRef::Cancel()), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::SetScript(c.script);
        CHxCab out;
        EXPECT_EQ(engine->GetContactExportData(1, out.Cab(), 1), c.answer);
        EXPECT_EQ(Failures(), "");
        // After Cancel the answer is 0 and the cabinet must not even hold an empty "Contacts"
        // entry.
        if (!c.exported) {
            EXPECT_FALSE(out.HasKey("Contacts"));
            continue;
        }
        CHxCab contacts = out.GetCab("Contacts");
        // Contacts are stored under their number as text, starting at "0", so a single chosen ID
        // is found there.
        CHxCab contact = contacts.GetCab("0");
        CHxText cn(contact.GetTextRef("cn"));
        int32_t n = 0;
        // The length comes back through n, and the string is built from it without relying on a
        // terminator.
        const char* b = cn.GetBytesRef(&n, TextEncoding::Viewer8Bit);
        EXPECT_EQ(std::string(b, static_cast<size_t>(n)), "Ben Export");
    }
    QvkHandler::SetContactExportChooser(nullptr);
    engine.reset();
    QvkHandler::ShutdownProviders();
    QvkHandler::ForgetDigitalIDFiles();
    Jq_PrefsRelease();
}

} // namespace
