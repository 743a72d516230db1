// The export's dialogs, handler choice, signing and FDF: presets from the request and the
// preferences, what a confirmed dialog stores and a cancelled one leaves, the mail service's
// absence, a handler that refuses to sign, and the FDF read back.
#include "RizOre/Export/ExportSteps.h"

#include "ExportDialogDoubles.h"
#include "ExportTestData.h"
#include "TelvorTestSupport.h"

#include "CFDF.h"
#include "CFDFEncoder.h"
#include "CPrefsCab.h"
#include "HostAccess.h"
#include "HostTestCore.h"
#include "HostTestViewer.h"
#include "StringTable.h"

#include <memory>

namespace {

using namespace sigtest;

// Drives the export's dialog, handler and FDF steps on a request whose cabinet, preferences and
// dialogs belong to the fixture. A test sets the recording double's answer, runs a step, and then
// reads what the dialog was shown, what the request holds and what the preferences stored. The
// mail service sits in the global gSendMailHFT, which a test can blank and TearDown puts back.
// Blocks inside one test build on the request and preferences left by the blocks before them, so
// their order matters.
uint32_t Id(const char* name) {
    return static_cast<uint32_t>(StringTableNumber(name));
}

class ExportOptionSteps : public RegisteredHandlerTest {
protected:
    void SetUp() override {
        RegisteredHandlerTest::SetUp();
        tarv::host::sig::LookForHandlers();
        // The cabinet has to exist before its handle goes into the request. Both then refer to the
        // same cabinet, so contacts added later through data are seen by the steps.
        data.EnsureCab();
        request = std::make_unique<CertExportRequest>();
        request->data = data.Cab();
        request->prefs = &prefs;
        // The host's mail service, as the plug-in acquires it at start-up.
        if (auto* table = tarv::host::Host::Get().Find("SendMail")) gSendMailHFT.hft = table->Hft();
        ASSERT_NE(gSendMailHFT.hft, nullptr);
        withMail = gSendMailHFT;
    }
    // The request goes before the base fixture is torn down, because ChooseExportHandler may have
    // left it pointing at the handler's record.
    void TearDown() override {
        gSendMailHFT = saved;
        request.reset();
        RegisteredHandlerTest::TearDown();
    }
    void AddContact(const std::string& der) { AddExportContact(data, {der}); }
    void WithoutMail() { gSendMailHFT.hft = nullptr; }

    RecordingExportDialogs dialogs;
    CPrefsCab prefs{"Security"};
    CHxCab data = CHxCab::Adopt(nullptr);
    std::unique_ptr<CertExportRequest> request;
    // saved is copied while the fixture is constructed, before SetUp touches the global; withMail
    // is filled at the end of SetUp, so that a test can bring the service back after WithoutMail.
    HostTable saved = gSendMailHFT, withMail;
};

TEST_F(ExportOptionSteps, TheRequestDialogIsPresetAndStoresWhatWasConfirmed) {
    struct Case {
        uint32_t destination;
        // Destination 5 presets e-mail and 1 and 4 preset saving, whatever the preference says;
        // with 0 the preference decides. So {5, true} shows false and {1, false} shows true.
        bool savePref, wantSave;
    } cases[] = {
        {5, true, false}, {1, false, true}, {4, false, true}, {0, true, true}, {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        prefs.PutBool("RizOre:FDFRequestSave", c.savePref);
        request->destination = c.destination;
        // Cancelling keeps the cases independent: a confirmed run would overwrite the destination
        // and the preference under test.
        dialogs.confirm = false;
        EXPECT_FALSE(RunRequestInfoStep(*request));
        EXPECT_EQ(dialogs.requestInfos.back().saveToFile, c.wantSave);
        EXPECT_TRUE(dialogs.requestInfos.back().includeCertificate);
        EXPECT_EQ(request->requestConfirmed, 0u); // cancelled: nothing changes
        EXPECT_EQ(request->destination, c.destination);
    }
    dialogs.confirm = true;
    // The double records the fields before it calls this, so requestInfos keeps the presets while
    // the step receives these edits.
    dialogs.onRequestInfo = [](RequestInfoFields& f) {
        f.includeCertificate = false;
        f.saveToFile = false;
        f.name = CHxText("Ann", TextEncoding::Viewer8Bit);
        f.email = CHxText("ann@example.org", TextEncoding::Viewer8Bit);
        f.contactInfo = CHxText("Room 4", TextEncoding::Viewer8Bit);
    };
    // Set to 1 beforehand so that the 0 found afterwards proves the step wrote it.
    request->dataKind = 1;
    ASSERT_TRUE(RunRequestInfoStep(*request));
    EXPECT_EQ(request->dataKind, 0u);
    EXPECT_EQ(request->requestConfirmed, 1u);
    EXPECT_EQ(request->destination, 5u);
    EXPECT_EQ(Utf8(request->email), "ann@example.org");
    EXPECT_EQ(Utf8(request->userName), "Ann");
    // The certificate choice is stored in the negative: includeCertificate false becomes true
    // here. The defaults passed to GetBool are the opposite of the expected values, so a key that
    // was not stored fails the check too.
    EXPECT_TRUE(prefs.GetBool("RizOre:FDFRequestExcludeCert", false));
    EXPECT_FALSE(prefs.GetBool("RizOre:FDFRequestSave", true));
    EXPECT_EQ(Utf8(CHxText(prefs.GetText("RizOre:ContactInfo"))), "Room 4");
    // The next request starts from what was stored.
    dialogs.onRequestInfo = nullptr;
    // The 5 left by the last run would preset e-mail by itself and hide whether the preference was
    // read.
    request->destination = 0;
    ASSERT_TRUE(RunRequestInfoStep(*request));
    EXPECT_FALSE(dialogs.requestInfos.back().includeCertificate);
    EXPECT_FALSE(dialogs.requestInfos.back().saveToFile);
}

TEST_F(ExportOptionSteps, ExportOptionsByKindAndTheMailService) {
    // The own contact with a destination, or without mail, asks nothing.
    request->dataKind = 1;
    request->destination = 3;
    EXPECT_TRUE(RunExportOptionsStep(*request));
    WithoutMail();
    EXPECT_TRUE(RunExportOptionsStep(*request));
    EXPECT_EQ(request->destination, 3u);
    // With no destination and no mail there is nothing to choose between, so the step settles on 1
    // without a dialog.
    request->destination = 0;
    EXPECT_TRUE(RunExportOptionsStep(*request));
    EXPECT_EQ(request->destination, 1u);
    EXPECT_TRUE(dialogs.options.empty());
    gSendMailHFT = withMail;

    // The own contact is not offered signing; contacts are, with their note.
    request->destination = 0;
    // Ticks sign even where it is not offered. For kind 1 the step drops the tick, leaving
    // request->sign at 0 and storing false; the same callback gives 1 for kind 2.
    dialogs.onOptions = [](ExportOptionsFields& f) { f.sign = true; };
    ASSERT_TRUE(RunExportOptionsStep(*request));
    EXPECT_FALSE(dialogs.options.back().offerSign);
    EXPECT_STREQ(dialogs.options.back().note1, "IDS_FDFExportOption_NoteMyContact");
    EXPECT_STREQ(dialogs.options.back().note2, "IDS_FDFExportOption_Note2MyContact");
    EXPECT_TRUE(dialogs.options.back().saveToFile); // no preference yet: save
    EXPECT_EQ(request->sign, 0u);
    EXPECT_FALSE(prefs.GetBool("RizOre:FDFExportSign", true));

    request->dataKind = 2;
    // Contacts are asked although a destination is set, unlike the own contact with destination 3
    // above.
    request->destination = 2;
    ASSERT_TRUE(RunExportOptionsStep(*request));
    EXPECT_TRUE(dialogs.options.back().offerSign);
    EXPECT_STREQ(dialogs.options.back().note1, "IDS_FDFExportOption_NoteContacts");
    EXPECT_EQ(request->destination, 2u); // a file kind already chosen stays
    EXPECT_EQ(request->sign, 1u);
    EXPECT_TRUE(prefs.GetBool("RizOre:FDFExportSign", false));
    request->dataKind = 3;
    ASSERT_TRUE(RunExportOptionsStep(*request));
    EXPECT_STREQ(dialogs.options.back().note1, "IDS_FDFExportOption_NoteDirSettings");
    EXPECT_TRUE(dialogs.options.back().sign); // the stored choice

    // Cancelled: nothing stored.
    dialogs.confirm = false;
    dialogs.onOptions = [](ExportOptionsFields& f) { f.saveToFile = false; };
    EXPECT_FALSE(RunExportOptionsStep(*request));
    // The confirmed runs stored true. With false as the default, only an intact stored value
    // passes, although the callback had cleared saveToFile before the cancel.
    EXPECT_TRUE(prefs.GetBool("RizOre:FDFExportSave", false));

    // E-mail chosen without the mail service: the choices are stored, then refused.
    dialogs.confirm = true;
    WithoutMail();
    // Kind 2 still asks without mail; kind 1 would return before the dialog.
    request->dataKind = 2;
    try {
        RunExportOptionsStep(*request);
        ADD_FAILURE() << "no mail service";
    } catch (const general_error& e) {
        EXPECT_EQ(e.MessageId(), Id("IDS_ErrNoSendMail"));
    }
    // The exception comes after the writes, so whoever catches it finds the request and the
    // preferences already changed.
    EXPECT_FALSE(prefs.GetBool("RizOre:FDFExportSave", true));
    EXPECT_EQ(request->destination, 5u);
}

TEST_F(ExportOptionSteps, TheHandlerForSigningAndForTheOwnContact) {
    request->dataKind = 2;
    AddContact(handler->signerDer);
    // A result of 1 means the export can go on, not that a handler was found, so request->handler
    // is checked separately. 0 means one is needed and none fits.
    EXPECT_EQ(ChooseExportHandler(*request), 1); // nothing needed
    EXPECT_EQ(request->handler, nullptr);
    request->sign = 1;
    EXPECT_EQ(ChooseExportHandler(*request), 1);
    EXPECT_EQ(request->handler, &handler->rec);
    EXPECT_EQ(ChooseExportHandler(*request), 1); // the chosen one still fits
    // No handler can sign FDFs: none is chosen.
    handler->opt.signFDF = false;
    request->handler = nullptr;
    EXPECT_EQ(ChooseExportHandler(*request), 0);
    // The own contact without a certificate needs a handler that exports contacts.
    handler->opt.signFDF = true;
    // Signing is off, so the need now comes from the data alone. The 0 below shows that a handler
    // able to sign FDFs does not meet it by that alone.
    request->sign = 0;
    request->dataKind = 1;
    data.RemoveKey("Contacts");
    EXPECT_EQ(ChooseExportHandler(*request), 0);
}

TEST_F(ExportOptionSteps, TheFdfIsBuiltSignedOrUnsignedWhenTheHandlerRefuses) {
    AddContact(handler->signerDer);
    AddContact(handler->rootDer);
    request->dataKind = 2;
    request->requestKind = 1;
    request->userName = CHxText("Ann", TextEncoding::Viewer8Bit);
    request->email = CHxText("ann@example.org", TextEncoding::Viewer8Bit);
    request->contactInfo = CHxText("Room 4", TextEncoding::Viewer8Bit);
    // Fills request->identifier, which the FDF carries as its packet id; it has to run before the
    // encoding.
    MakeCertExportID(*request);
    request->sign = 1;
    request->interactive = 0;
    handler->opt.subFilter = "orvq.pkcs7.detached";
    ASSERT_EQ(ChooseExportHandler(*request), 1);

    for (bool refuses : {true, false}) {
        SCOPED_TRACE(refuses);
        handler->opt.beginResult = refuses ? 0 : 1;
        // The refusal in the first round clears sign, so without this the second round would not
        // ask for a signature.
        request->sign = 1;
        std::string path = Path(refuses ? "unsigned.fdf" : "signed.fdf");
        CFDFEncoder fdf;
        // Signing comes first: it prepares the encoder, or clears request->sign on a refusal, and
        // the encoding then writes the file with or without a signature.
        SignExportFDF(*request, fdf);
        EXPECT_EQ(request->sign, refuses ? 0u : 1u);
        EncodeExportFDF(*request, fdf, CHxPathName(path.c_str(), true));
        CFDF read;
        read.OpenFDF(CHxPathName(path.c_str(), true));
        EXPECT_EQ(read.HasSignature(), !refuses);
        EXPECT_EQ(read.CountImports(), 2);
        // A signature names the sender: its signer, with the contact information signed.
        EXPECT_EQ(Utf8(read.GetString("Name")), refuses ? "Ann" : "Alice Signer");
        EXPECT_EQ(Utf8(request->contactInfo), "Room 4");
        EXPECT_EQ(Utf8(read.GetRequestEMail()), "ann@example.org");
        EXPECT_EQ(read.GetRequestSubtype(), QelAtom("CMS"));
        EXPECT_EQ(Utf8(read.ReadPacketID()), request->identifier);
        if (!refuses) {
            read.ValidateFDFSignature(false);
            EXPECT_EQ(read.ValidationResults().GetInt("status", -1), 4);
        }
    }
    // Directory settings without an entry "0", and contacts without any, are refused.
    for (uint32_t kind : {2u, 3u}) {
        data.RemoveKey("Contacts");
        request->dataKind = kind;
        // The signed round left sign at 1; clearing it makes the refusal come from the missing
        // contacts and not from signing.
        request->sign = 0;
        CFDFEncoder fdf;
        try {
            EncodeExportFDF(*request, fdf, CHxPathName(Path("none.fdf").c_str(), true));
            ADD_FAILURE() << kind;
        } catch (const general_error& e) {
            EXPECT_EQ(e.MessageId(), Id("IDS_ErrParameter"));
        }
    }
}

} // namespace
