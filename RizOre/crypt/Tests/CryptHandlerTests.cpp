// The crypt handler's callbacks: the batch sequence (a cancelled choice marks the results
// cabinet, a customised security data is taken out of the parameters once, Cancel on the
// warning that the user is no recipient ends the preparation), what the main block answers
// for documents with only named crypt filters, and the envelope opener's choice between a
// handler's two envelope callbacks by the size of its record.
#include "RizOre/CRizOreCrypt.h"

#include "CryptTestSupport.h"
#include "HostAccess.h"
#include "HostMemory.h"
#include "HostTestCore.h"
#include "HostTestUser.h"
#include "HostTestViewer.h"
#include "SecurityHandler.h"

#include "CHxPathName.h"
#include "HostFrame.h"
#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/DSS/DSSig.h"
#include "RizOre/Callbacks/SigDocRecords.h"

#include <HxCrypt/Certificates/Cert.h>
#include <TarvCryptDocHFT.h>
#include <TarvEnvelopeOpen.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

namespace {

using crypttest::Blob;
using crypttest::CryptTest;
using crypttest::ReadFile;
using crypttest::Str;
using crypttest::WriteFile;
using namespace TarvCryptProcs;
namespace ui = tarv::host::ui;

class CryptHandlerTest : public CryptTest {
protected:
    void SetUp() override {
        CryptTest::SetUp();
        InstallRizOreCrypt();
        rec = BuildRizOreCryptHandler();
    }
    void TearDown() override {
        SetCertificatePolicyWizard(nullptr);
        CryptTest::TearDown();
    }
    template <class F> F Batch(int n) { return reinterpret_cast<F>(rec->ext1->procs[n - 1]); }
    // Batch parameters naming alice (every permission) and bob (copy only) as recipients.
    void RecipientParams(CHxCab& params) {
        params.PutInt("BatchParamsVersion", 1);
        params.PutInt("V", 2);
        params.PutInt("Length", 128);
        params.PutInt("EncryptionAlgorithm", 1);
        CHxCab list = AliceAndBobGroups();
        params.PutCab("RecipientList", list.Handover());
    }
    void* Pointer(CHxCab& cab, const char* key, const char* type) {
        return HostEntry<TarvCabEntry::GetPointerProc>(gHxExtraHFT, TarvCabEntry::kGetPointer)(
            cab.Cab(), key, type);
    }
    void PutPointer(CHxCab& cab, const char* key, const char* type, void* p) {
        HostEntry<TarvCabEntry::PutPointerProc>(gHxExtraHFT, TarvCabEntry::kPutPointer)(
            cab.Cab(), key, type, p, nullptr);
    }

    TarvCryptHandlerRec* rec = nullptr;
};

TEST_F(CryptHandlerTest, ACancelledChoiceMarksTheResultsAndStoresNothing) {
    CHxCab params, results;
    PutPointer(params, "SP_HandlerResults", "HxCab", results.Cab());
    EXPECT_EQ(Batch<BatchChooseProc>(1)(params.Cab()), 0); // no wizard: cancelled
    EXPECT_TRUE(results.GetBool("SP_UserAborted", false));
    EXPECT_FALSE(params.HasKey("SecurityData"));

    // A confirming wizard: its handler data become the parameters and "SecurityData".
    SetCertificatePolicyWizard([&](CHxCab& policy) {
        EXPECT_EQ(policy.GetAtom("SP_Handler", kTarvNullAtom), QelAtom("Orvane.RizOre"));
        EXPECT_TRUE(policy.GetBool("SP_IsTemporary", false));
        CHxCab data;
        RecipientParams(data);
        policy.PutCab("SP_HandlerData", data.Handover());
        return true;
    });
    CHxCab chosen;
    EXPECT_EQ(Batch<BatchChooseProc>(1)(chosen.Cab()), 1);
    EXPECT_NE(Pointer(chosen, "SecurityData", "SecurityData*"), nullptr);
    EXPECT_TRUE(chosen.HasKey("RecipientList"));
    CHxCab summary;
    Batch<BatchDescribeProc>(2)(chosen.Cab(), summary.Cab());
    EXPECT_EQ(summary.NumKeys(), 2); // the recipients, named by their certificates
    Batch<BatchFinishProc>(8)(chosen.Cab());
    EXPECT_FALSE(chosen.HasKey("SecurityData"));
}

TEST_F(CryptHandlerTest, TheCustomisedSecurityDataIsTakenOutOnce) {
    WriteFile(Path("plain.pdf"), ReadFile(crypttest::PlainFixture()));
    CPDDoc doc = Open(Path("plain.pdf"));
    CHxCab params;
    RecipientParams(params);
    ASSERT_EQ(Batch<BatchPrepareProc>(7)(params.Cab()), 1);
    auto* stored = static_cast<CSecurityData*>(Pointer(params, "SecurityData", "SecurityData*"));
    ASSERT_NE(stored, nullptr);
    SetCertificatePolicyWizard([](CHxCab&) { return true; });
    ASSERT_EQ(Batch<BatchChooseProc>(1)(params.Cab()), 1);
    void* customised = Pointer(params, "CustomizedSecurityData", "SecurityData*");
    ASSERT_NE(customised, nullptr);

    void* first = nullptr;
    ASSERT_EQ(Batch<BatchApplyProc>(6)(params.Cab(), doc.Doc(), nullptr, &first), 1);
    EXPECT_EQ(first, customised);
    EXPECT_FALSE(params.HasKey("CustomizedSecurityData"));
    void* second = nullptr;
    ASSERT_EQ(Batch<BatchApplyProc>(6)(params.Cab(), doc.Doc(), nullptr, &second), 1);
    EXPECT_NE(second, stored); // a copy of "SecurityData"
    auto* copy = static_cast<CSecurityData*>(second);
    EXPECT_EQ(Str(copy->defaultFilter->recipients.GetSeed().getData()),
              Str(stored->defaultFilter->recipients.GetSeed().getData()));
    auto release = reinterpret_cast<ReleaseSecurityDataProc>(rec->proc40);
    release(doc.Doc(), first);
    release(doc.Doc(), second);
    Batch<BatchFinishProc>(8)(params.Cab());
}

// The built-in certificate policy as the policy store hands out its copy.
CHxCab StoredDefaultPolicy() {
    CHxCab policy;
    policy.PutString("SP_Id", "SP_PKI_default");
    policy.PutText("SP_Name", CHxText("Certificate Security", TextEncoding::PDFText).Text());
    policy.PutBool("SP_IsTemporary", false);
    policy.PutAtom("SP_Handler", QelAtom("Orvane.RizOre"));
    return policy;
}

// Preparing a batch whose parameters hold no security starts the wizard from a copy of the
// stored default certificate policy (temporary, immediate) that edits a new security data in
// place; without the policy subsystem from a policy of this handler alone.
TEST_F(CryptHandlerTest, APreparationWithoutSecurityStartsFromTheStoredDefaultPolicy) {
    struct Case {
        DefaultCertificatePolicyProc stored;
        const char* id; // the "SP_Id" the wizard is given, "" none
    } cases[] = {{&StoredDefaultPolicy, "SP_PKI_default"}, {nullptr, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SetDefaultCertificatePolicy(c.stored);
        std::string id;
        bool temporary = false, immediate = false, live = false;
        SetCertificatePolicyWizard([&](CHxCab& policy) {
            id = policy.HasKey("SP_Id") ? std::string(policy.GetString("SP_Id")) : "";
            temporary = policy.GetBool("SP_IsTemporary", false);
            immediate = policy.GetBool("SP_IsImmediate", false);
            EXPECT_EQ(policy.GetAtom("SP_Handler", kTarvNullAtom), QelAtom("Orvane.RizOre"));
            CHxCab data = policy.GetCab("SP_HandlerData");
            live = Pointer(data, "LiveSecurityData", "SecurityData*") != nullptr;
            return false; // cancelled
        });
        CHxCab params;
        EXPECT_EQ(Batch<BatchPrepareProc>(7)(params.Cab()), 0);
        SetDefaultCertificatePolicy(nullptr);
        EXPECT_EQ(id, c.id);
        EXPECT_TRUE(temporary);
        EXPECT_TRUE(immediate);
        EXPECT_TRUE(live);
        EXPECT_FALSE(params.HasKey("SecurityData"));
    }
}

TEST_F(CryptHandlerTest, CancelOnTheNoOwnCredentialWarningEndsThePreparation) {
    ui::Script script = ui::ParseScript("alert \"not among the recipients\"\n    press 1\n");
    ui::SetScript(script);
    CHxCab params, results;
    params.PutInt("BatchParamsVersion", 1);
    params.PutInt("V", 2);
    params.PutInt("Length", 128);
    PutPointer(params, "SP_HandlerResults", "HxCab", results.Cab());
    bool dialogShown = false;
    SetRecipientsDialog([&](RecipientList&) { return dialogShown = true; });
    EXPECT_EQ(Batch<BatchPrepareProc>(7)(params.Cab()), 0);
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(results.GetBool("SP_UserAborted", false));
    EXPECT_FALSE(params.HasKey("SecurityData"));
    EXPECT_TRUE(ui::Failures().empty());
    ASSERT_EQ(ui::Alerts().size(), 1u);
    SetRecipientsDialog(nullptr);
}

// The user's IDs as a handler's listing hands them over: DER under "0", "1", ...
struct ListedIDs {
    std::vector<std::string> der;
    int32_t answer = 1;
    static int32_t List(void* engine, TarvCab out, uint16_t) {
        auto& ids = *static_cast<ListedIDs*>(engine);
        CHxCab cab = CHxCab::Borrow(out);
        for (size_t i = 0; i < ids.der.size(); ++i)
            cab.PutBinary(std::to_string(i).c_str(), Blob(ids.der[i]));
        return ids.answer;
    }
};

TEST_F(CryptHandlerTest, TheOwnCertificatesComeWithEveryPermissionOrAfterTheWarning) {
    ListedIDs ids;
    TarvSecurityHandlerRec h{};
    h.size = sizeof h;
    h.engine = &ids;
    h.forEachCredential = reinterpret_cast<TarvCallback>(&ListedIDs::List);
    Permissions all;
    all.PermissionsFromCode(kPermissionCodeAll);

    ids.der = {CertDer("alice"), CertDer("bob")};
    std::unique_ptr<RecipientList> own = CRizOreCrypt_CollectOwnCertificates(&h, true);
    ASSERT_TRUE(own);
    ASSERT_EQ(own->size(), 2u);
    for (size_t i = 0; i < own->size(); ++i) {
        ASSERT_TRUE(own->at(i).HasPermissions());
        EXPECT_TRUE(own->at(i).GetPermissions() == all);
    }
    EXPECT_TRUE(ui::Alerts().empty());

    // No ID: silently an empty list; with the warning, Cancel drops it and Continue keeps it.
    ids.der.clear();
    own = CRizOreCrypt_CollectOwnCertificates(&h, false);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->size(), 0u);
    ui::SetScript(ui::ParseScript("alert \"not among the recipients\"\n    press 1\n"
                                  "alert \"not among the recipients\"\n    press 2\n"));
    EXPECT_FALSE(CRizOreCrypt_CollectOwnCertificates(&h, true));
    own = CRizOreCrypt_CollectOwnCertificates(&h, true);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->size(), 0u);
    EXPECT_EQ(ui::Alerts().size(), 2u);
    EXPECT_TRUE(ui::Failures().empty());

    // A listing that fails is an error, not an empty list.
    ids.der = {CertDer("alice")};
    ids.answer = 0;
    EXPECT_THROW(CRizOreCrypt_CollectOwnCertificates(&h, false), HxUtil::CErr);
}

TEST_F(CryptHandlerTest, ABatchLeftWithoutRecipientsIsRefused) {
    ui::SetScript(ui::ParseScript("alert \"not among the recipients\"\n    press 2\n"
                                  "alert \"at least one recipient\"\n    press 1\n"));
    CHxCab params;
    params.PutInt("BatchParamsVersion", 2);
    params.PutInt("V", 2);
    params.PutInt("Length", 128);
    bool dialogShown = false;
    SetRecipientsDialog([&](RecipientList&) { return dialogShown = true; }); // confirmed empty
    EXPECT_EQ(Batch<BatchPrepareProc>(7)(params.Cab()), 0);
    EXPECT_TRUE(dialogShown);
    EXPECT_FALSE(params.HasKey("SecurityData"));
    EXPECT_TRUE(ui::Failures().empty());
    ASSERT_EQ(ui::Alerts().size(), 2u);
    EXPECT_NE(ui::Alerts()[1].message.find("Please add at least one recipient."),
              std::string::npos);
    SetRecipientsDialog(nullptr);
}

TEST_F(CryptHandlerTest, ApplyingSecurityToOneDocumentRunsTheWizard) {
    WriteFile(Path("plain.pdf"), ReadFile(crypttest::PlainFixture()));
    CPDDoc doc = Open(Path("plain.pdf"));
    auto change = reinterpret_cast<ChangeSecurityProc>(rec->proc24);
    void* sd = nullptr;
    EXPECT_EQ(change(doc.Doc(), nullptr, &sd), 0); // the wizard cancelled
    EXPECT_EQ(sd, nullptr);
    SetCertificatePolicyWizard([&](CHxCab& policy) {
        CHxCab data;
        RecipientParams(data);
        policy.PutCab("SP_HandlerData", data.Handover());
        return true;
    });
    ASSERT_EQ(change(doc.Doc(), nullptr, &sd), 1);
    auto* made = static_cast<CSecurityData*>(sd);
    ASSERT_TRUE(made->defaultFilter);
    EXPECT_TRUE(made->defaultFilter->createdForEncryption);
    EXPECT_EQ(made->defaultFilter->recipients.size(), 2u);
    // Security being applied now grants everything.
    int16_t table[290] = {};
    int32_t version = 0;
    EXPECT_EQ(CRizOreCrypt_PermissionStatus(made, doc.Doc(), TarvPerm::kDocument, TarvPerm::kPrint,
                                            false),
              0);
    reinterpret_cast<FillPermissionTableProc>(rec->proc84)(doc.Doc(), table, &version);
    EXPECT_EQ(version, 3); // the document has no pending security of this handler: unchanged
    EXPECT_EQ(table[29 + 11], 0);
    reinterpret_cast<ReleaseSecurityDataProc>(rec->proc40)(doc.Doc(), sd);
}

// Editing security asks first when it is of the earlier format (Continue, or the host's
// second button) and when its recipients cannot be edited (Yes or No); only the first button
// of each goes on to the wizard.
TEST_F(CryptHandlerTest, EditingAsksFirstForTheEarlierFormatAndForFixedRecipients) {
    CryptFilterData eff(kAlgorithmAES256);
    eff.recipients.Insert(UserEntity::FromCertificate(HxCrypt::CCert(Blob(CertDer("alice")))));
    CSecurityData namedOnly(QelAtom("StdCF"), eff);
    const struct {
        const char* name;
        bool earlierFormat; // else the named filter only
        int press;
    } cases[] = {
        {"earlier format, Continue", true, 1},
        {"earlier format, declined", true, 2},
        {"fixed recipients, Yes", false, 1},
        {"fixed recipients, No", false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char* seen = c.earlierFormat ? "earlier format" : "cannot be changed";
        ui::SetScript(ui::ParseScript(std::string("alert \"") + seen + "\"\n    press " +
                                      std::to_string(c.press) + "\n"));
        bool wizardRan = false;
        SetCertificatePolicyWizard([&](CHxCab&) { return wizardRan = true; });
        CHxCab params;
        if (c.earlierFormat) {
            RecipientParams(params);
            params.PutInt("BatchParamsVersion", 0);
        } else {
            PutPointer(params, "SecurityData", "SecurityData*", &namedOnly);
        }
        const size_t alerts = ui::Alerts().size();
        EXPECT_EQ(Batch<BatchChooseProc>(1)(params.Cab()), c.press == 1 ? 1 : 0);
        EXPECT_EQ(wizardRan, c.press == 1);
        EXPECT_TRUE(ui::Failures().empty());
        ASSERT_EQ(ui::Alerts().size(), alerts + 1);
        const ui::AlertShown& alert = ui::Alerts().back();
        if (c.earlierFormat) {
            EXPECT_EQ(alert.title, "Only the chosen recipients will be able to open the document.");
            EXPECT_EQ(alert.icon, 2);
            EXPECT_EQ(alert.buttons[0], "Continue");
        } else {
            EXPECT_EQ(alert.title, "Recipients Cannot Be Changed");
            EXPECT_EQ(alert.buttons[0], "Yes");
            EXPECT_EQ(alert.buttons[1], "No");
        }
        PutPointer(params, "SecurityData", "SecurityData*", nullptr);
        Batch<BatchFinishProc>(8)(params.Cab());
    }
}

TEST_F(CryptHandlerTest, OnlyNamedFiltersGiveNoDocumentKey) {
    CryptFilterData eff(kAlgorithmAES256);
    eff.recipients.Insert(UserEntity::FromCertificate(HxCrypt::CCert(Blob(CertDer("alice")))));
    CSecurityData only(QelAtom("DefEmbeddedFile"), eff);
    EXPECT_FALSE(CRizOreCrypt_HasEmptyRecipientList(only));
    // Permission status without a default filter: granted, except what the host decides.
    EXPECT_EQ(
        CRizOreCrypt_PermissionStatus(&only, nullptr, TarvPerm::kDocument, TarvPerm::kPrint, false),
        0);
    EXPECT_EQ(CRizOreCrypt_PermissionStatus(&only, nullptr, 0, TarvPerm::kPrint, false), 3);
    CSecurityData perms(DocumentPermissionBits{0x03});
    EXPECT_EQ(CRizOreCrypt_PermissionStatus(&perms, nullptr, TarvPerm::kDocument, TarvPerm::kPrint,
                                            false),
              -1);
    EXPECT_EQ(
        CRizOreCrypt_PermissionStatus(&perms, nullptr, TarvPerm::kDocument, TarvPerm::kCopy, false),
        0);
    CryptFilterData none(kAlgorithmAES128);
    CSecurityData empty(QelAtom("DefEmbeddedFile"), none);
    EXPECT_TRUE(CRizOreCrypt_HasEmptyRecipientList(empty));
    // Changing the security of such a document is the host's call: its documents allow it.
    WriteFile(Path("plain.pdf"), ReadFile(crypttest::PlainFixture()));
    CPDDoc doc = Open(Path("plain.pdf"));
    EXPECT_EQ(CRizOreCrypt_PermissionStatus(&only, doc.Doc(), TarvPerm::kDocument,
                                            TarvPerm::kChangeSecurity, false),
              0);
    auto text = reinterpret_cast<GetStatusTextProc>(rec->proc96);
    // The status tip: the handler's own text; the document refuses nothing, so nothing is added.
    CHxText tip = CHxText::Adopt(text(doc.Doc(), 2));
    EXPECT_EQ(sigtest::Utf8(tip), "This document is encrypted with certificates.");
    tip.Release(false);
    CHxText other = CHxText::Adopt(text(doc.Doc(), 7));
    EXPECT_EQ(sigtest::Utf8(other), "");
    other.Release(false);
}

// Permission requests answered from a set of granted (object, operation) pairs.
std::set<std::pair<int32_t, int32_t>> gGranted;
int32_t GrantedRequest(TarvPDDoc, int32_t object, int32_t operation, void*) {
    return gGranted.count({object, operation}) ? 0 : kTarvPDPermDenied;
}

// The tip names what is refused; changing is refused only when none of the editing requests
// (pages, annotations, forms, ...) is granted, whatever the document-level answers say.
TEST_F(CryptHandlerTest, TheStatusTipSaysWhatTheDocumentRefuses) {
    tarv::host::Host::Get().Define<&GrantedRequest>("PDModel", TarvPDModel::kPermRequest);
    auto text = reinterpret_cast<GetStatusTextProc>(rec->proc96);
    const std::string tip = "This document is encrypted with certificates.";
    const std::pair<int32_t, int32_t> print{TarvPerm::kDocument, TarvPerm::kPrint},
        copy{TarvPerm::kDocument, TarvPerm::kCopy}, lastEdit{9, 20}, formFill{7, 12};
    struct Case {
        std::set<std::pair<int32_t, int32_t>> granted;
        std::string shown;
    } cases[] = {
        {{print, copy, lastEdit}, tip},
        {{print, copy, formFill}, tip},
        {{print, copy, {1, 19}}, tip + "\r\rChanging this document is not allowed."},
        {{copy, {2, 2}}, tip + "\r\rPrinting this document is not allowed."},
        {{}, tip + "\r\rChanging, printing and copying this document are not allowed."},
    };
    for (const Case& c : cases) {
        gGranted = c.granted;
        CHxText shown = CHxText::Adopt(text(nullptr, 3));
        EXPECT_EQ(sigtest::Utf8(shown), c.shown);
        shown.Release(false);
    }
}

std::vector<std::pair<int32_t, int32_t>> gAskedPermissions;
int32_t RefuseAndRecord(TarvPDDoc, int32_t object, int32_t operation, void*) {
    gAskedPermissions.emplace_back(object, operation);
    return kTarvPDPermDenied;
}

TEST_F(CryptHandlerTest, TheStatusTipAsksPrintingCopyingAndEveryKindOfEdit) {
    WriteFile(Path("plain.pdf"), ReadFile(crypttest::PlainFixture()));
    CPDDoc doc = Open(Path("plain.pdf"));
    tarv::host::Host::Get().Define<&RefuseAndRecord>("PDModel", TarvPDModel::kPermRequest);
    gAskedPermissions.clear();
    auto text = reinterpret_cast<GetStatusTextProc>(rec->proc96);
    CHxText tip = CHxText::Adopt(text(doc.Doc(), 3));
    tip.Release(false);
    // Printing (high and low), copying, then the editing requests: page, annotation, form,
    // signature and document edits, down to the last (9, 20).
    using P = std::pair<int32_t, int32_t>;
    ASSERT_EQ(gAskedPermissions.size(), 3u + 39u);
    EXPECT_EQ(gAskedPermissions[0], P(TarvPerm::kDocument, TarvPerm::kPrintHigh));
    EXPECT_EQ(gAskedPermissions[1], P(TarvPerm::kDocument, TarvPerm::kPrint));
    EXPECT_EQ(gAskedPermissions[2], P(TarvPerm::kDocument, TarvPerm::kCopy));
    EXPECT_EQ(gAskedPermissions[3], P(2, 2));
    EXPECT_EQ(gAskedPermissions.back(), P(9, 20));
}

// A handler record whose envelope callbacks count their calls.
struct CountingHandler {
    static inline int modern = 0, older = 0;
    static int32_t Modern(void*, TarvEnvelopeOpenRequest* r, uint16_t) {
        ++modern;
        EXPECT_EQ(r->size, sizeof(TarvEnvelopeOpenRequest));
        EXPECT_EQ(r->mode, 2u);
        r->content = static_cast<uint8_t*>(MemCallocOrThrow(1, 20));
        r->contentLength = 20;
        return 1;
    }
    static int32_t Older(void*, const uint8_t*, uint32_t, uint8_t** content, uint32_t* length,
                         uint16_t) {
        ++older;
        *content = static_cast<uint8_t*>(MemCallocOrThrow(1, 24));
        *length = 24;
        return 1;
    }
};

TEST_F(CryptHandlerTest, TheOpenerChoosesTheEnvelopeCallbackByRecordSize) {
    TarvSecurityHandlerRec h{};
    int engine = 0;
    h.engine = &engine;
    h.openCMSEnvelope = reinterpret_cast<TarvCallback>(&CountingHandler::Modern);
    h.reserved112 = reinterpret_cast<TarvCallback>(&CountingHandler::Older);
    HxUtil::CMemBlob envelope = Blob("envelope");
    constexpr size_t gate =
        offsetof(TarvSecurityHandlerRec, openCMSEnvelope) + sizeof(TarvCallback);
    struct Row {
        uint32_t size;
        bool modern;
        size_t content;
    } rows[] = {{static_cast<uint32_t>(gate - 1), false, 24},
                {static_cast<uint32_t>(gate), true, 20},
                {static_cast<uint32_t>(sizeof h), true, 20}};
    for (const Row& r : rows) {
        CountingHandler::modern = CountingHandler::older = 0;
        h.size = r.size;
        RecipientList::CMSOpenerResults results;
        EXPECT_TRUE(PSHandlerCMSOpener(nullptr, &h, 0, 2)(envelope, results));
        EXPECT_EQ(CountingHandler::modern, r.modern ? 1 : 0) << r.size;
        EXPECT_EQ(CountingHandler::older, r.modern ? 0 : 1) << r.size;
        EXPECT_EQ(results.content.Size(), r.content);
    }
    h.size = sizeof h;
    h.openCMSEnvelope = nullptr;
    h.reserved112 = nullptr;
    RecipientList::CMSOpenerResults results;
    EXPECT_FALSE(PSHandlerCMSOpener(nullptr, &h, 0, 1)(envelope, results));
}

// Certificate security for a document: the wizard's handler data with recipients (or none).
class DocumentSecurityTest : public CryptHandlerTest {
protected:
    void SetUp() override {
        CryptHandlerTest::SetUp();
        WithHostFrame( // registered already when the plug-in started in this host
            [&] {
                HostEntry<TarvCryptHandlers::RegisterProc>(gPDModelHFT, TarvCryptHandlers::kRegister)(
                    rec, "Orvane.RizOre", "Certificate Security");
            },
            [](uint32_t) {});
        WriteFile(Path("plain.pdf"), ReadFile(crypttest::PlainFixture()));
        doc = Open(Path("plain.pdf"));
    }
    void TearDown() override {
        SetDocumentHandlerKeeper(nullptr);
        CryptHandlerTest::TearDown();
    }
    // A wizard that confirms with alice and bob, or with no recipient at all.
    void Confirming(bool recipients) {
        SetCertificatePolicyWizard([this, recipients](CHxCab& policy) {
            CHxCab data;
            if (recipients) {
                RecipientParams(data);
            } else {
                data.PutInt("BatchParamsVersion", 2);
                data.PutInt("V", 2);
                data.PutInt("Length", 128);
            }
            policy.PutCab("SP_HandlerData", data.Handover());
            return true;
        });
    }
    int32_t Change(void** sd) {
        return reinterpret_cast<ChangeSecurityProc>(rec->proc24)(doc.Doc(), nullptr, sd);
    }
    bool Shown(const std::string& text) {
        for (const ui::AlertShown& a : ui::Alerts())
            if (a.message.find(text) != std::string::npos) return true;
        return false;
    }
    // Saves doc to path; the host's raise code, 0 when it saved.
    uint32_t Save(const std::string& path) {
        try {
            doc.Save(CHxPathName(path.c_str(), false), kTarvPDSaveFull);
        } catch (const asraise_error& e) {
            return e.Code();
        }
        return 0;
    }
    void SetNewSecurity(void* sd) {
        WithHostFrame(
            [&] {
                HostEntry<TarvPDSecurity::SetNewCryptHandlerProc>(
                    gPDModelHFT, TarvPDSecurity::kSetNewCryptHandler)(doc.Doc(),
                                                                     HostAtom("Orvane.RizOre"));
                HostEntry<TarvPDSecurity::SetNewSecurityDataProc>(
                    gPDModelHFT, TarvPDSecurity::kSetNewSecurityData)(doc.Doc(), sd);
            },
            [](uint32_t) {});
    }
    CPDDoc doc;
};

TEST_F(DocumentSecurityTest, NoRecipientIsRefusedAndTheMustSaveWarningShowsUntilSilenced) {
    ui::SetScript(ui::ParseScript("alert \"at least one recipient\"\n    press 1\n"
                                  "alert \"take effect when the document is saved\"\n    tick\n"
                                  "    press 1\n"));
    void* sd = nullptr;
    Confirming(false);
    EXPECT_EQ(Change(&sd), 0);
    EXPECT_EQ(sd, nullptr);
    EXPECT_TRUE(Shown("Please add at least one recipient."));
    EXPECT_FALSE(Shown("take effect"));

    Confirming(true);
    ASSERT_EQ(Change(&sd), 1);
    ASSERT_NE(sd, nullptr);
    EXPECT_TRUE(Shown("The security settings take effect when the document is saved."));
    EXPECT_EQ(ui::StoredAnswer("wySecurityMustSaveWarning"), 1);
    EXPECT_TRUE(ui::Failures().empty());
    SetNewSecurity(sd);

    // The ticked box silences it: editing the pending security shows nothing more.
    size_t alerts = ui::Alerts().size();
    void* again = nullptr;
    ASSERT_EQ(Change(&again), 1);
    EXPECT_EQ(again, sd); // edited in place
    EXPECT_EQ(ui::Alerts().size(), alerts);
    EXPECT_TRUE(ui::Failures().empty());

    // Emptied in the wizard, the pending security is refused and stays as it was.
    ui::SetScript(ui::ParseScript("alert \"at least one recipient\"\n    press 1\n"));
    SetCertificatePolicyWizard([](CHxCab& policy) {
        CHxCab data = policy.GetCab("SP_HandlerData"); // borrowed
        auto* live = static_cast<CSecurityData*>(
            HostEntry<TarvCabEntry::GetPointerProc>(gHxExtraHFT, TarvCabEntry::kGetPointer)(
                data.Cab(), "LiveSecurityData", "SecurityData*"));
        live->defaultFilter->recipients = RecipientList();
        return true;
    });
    EXPECT_EQ(Change(&again), 0);
    EXPECT_EQ(static_cast<CSecurityData*>(sd)->defaultFilter->recipients.size(), 2u);
    EXPECT_TRUE(Shown("Please add at least one recipient."));
    EXPECT_TRUE(ui::Failures().empty());
}

// Opens envelopes with openssl and the recipient's key.
struct OpensslOpener : RecipientList::CMSOpener {
    OpensslOpener(crypttest::CryptTest& t, std::string who) : t_(t), who_(std::move(who)) {}
    bool operator()(const HxUtil::IConstMem& der,
                    RecipientList::CMSOpenerResults& results) const override {
        std::string content = t_.OpenedBy(Str(der), who_);
        if (content.empty()) return false;
        results.content = Blob(content);
        return true;
    }
    crypttest::CryptTest& t_;
    std::string who_;
};

// The permission table of pending security opened by a recipient: each cell is 1 or 0, the
// answer of the group's permissions to that request, and it agrees with the permission status
// wherever the pair applies (outside it the status is 3).
TEST_F(DocumentSecurityTest, ThePermissionTableIsTheOpeningGroupsAnswers) {
    RecipientList made;
    made.Insert(UserEntity::FromCertificate(HxCrypt::CCert(Blob(CertDer("alice")))));
    Permissions granted;
    granted.PermissionsFromCode(0x22); // copying and low-quality printing
    ASSERT_EQ(granted.Mask(), 0x15u);
    ASSERT_TRUE(made.SetPermissions(0, granted));
    RecipientList read = RecipientList::FromEnvelopes(made.GetEnvelopes());
    ASSERT_TRUE(read.Open(OpensslOpener(*this, "alice")));
    ASSERT_EQ(read.GetPermissions().Mask(), 0x15u);
    auto filter = std::make_unique<DefaultCryptFilterData>(4, kAlgorithmAES128, 16, true, false);
    filter->recipients = read;
    SetNewSecurity(NewHostSecurityData(CSecurityData(std::move(filter))));

    std::vector<int16_t> table(290, -7);
    int32_t version = 0;
    reinterpret_cast<FillPermissionTableProc>(rec->proc84)(doc.Doc(), table.data(), &version);
    EXPECT_EQ(version, 3);
    auto check = reinterpret_cast<CheckPermissionProc>(rec->proc56);
    for (int32_t object = 0; object < 10; ++object)
        for (int32_t op = 0; op < 29; ++op) {
            const int16_t cell = table[object * 29 + op];
            EXPECT_EQ(cell, Permissions::PermissionsAllowRequest(object, op, 0x15))
                << object << "/" << op;
            const int32_t status = check(doc.Doc(), object, op, nullptr);
            if (PermissionTableAllows(object, op)) {
                EXPECT_EQ(status == 0, cell == 1) << object << "/" << op;
            } else {
                EXPECT_EQ(status, 3) << object << "/" << op;
            }
        }
    EXPECT_EQ(table[29 + TarvPerm::kPrint], 1);
    EXPECT_EQ(table[29 + TarvPerm::kPrintHigh], 0);
    EXPECT_EQ(table[29 + TarvPerm::kCopy], 1);
    EXPECT_EQ(table[29 + TarvPerm::kChangeSecurity], 0);
    EXPECT_EQ(table[7], 1);          // operation 7 on object 0
    EXPECT_EQ(table[9 * 29 + 1], 0); // object 9
    EXPECT_EQ(table[29 + 26], 0);    // operation 26
}

TEST_F(DocumentSecurityTest, ASaveWithoutEnvelopesFailsAndWritesNothing) {
    ui::SetScript(ui::ParseScript("alert \"at least one recipient\" always\n    press 1\n"));
    SetNewSecurity(NewHostSecurityData(
        CSecurityData(std::make_unique<DefaultCryptFilterData>(true, kAlgorithmAES128))));
    std::string out = Path("clear.pdf");
    EXPECT_EQ(Save(out), kTarvPDErrSecurityNotWritten);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(Shown("Please add at least one recipient."));

    // Security with recipients saves: qpdf finds the file under this handler's encryption,
    // which it cannot open.
    CHxCab params;
    RecipientParams(params);
    SetNewSecurity(NewHostSecurityData(CSecurityData(params)));
    std::string sound = Path("sound.pdf");
    ASSERT_EQ(Save(sound), 0u);
    auto r = crypttest::Shell("qpdf --show-encryption " + sound + " 2>&1");
    EXPECT_NE(r.out.find("unsupported encryption filter"), std::string::npos) << r.out;
    EXPECT_TRUE(ui::Failures().empty());
}

// A document that refuses changing its security (a certified one) still takes the named
// filters' keys at the save: the refusal is lifted around them and restored in order after.
TEST_F(DocumentSecurityTest, NamedFilterKeysAreWrittenPastARefusalToChangeSecurity) {
    CryptFilterData eff(kAlgorithmAES256);
    eff.recipients.Insert(UserEntity::FromCertificate(HxCrypt::CCert(Blob(CertDer("alice")))));
    SetNewSecurity(NewHostSecurityData(CSecurityData(QelAtom("DefEmbeddedFile"), eff)));
    tarv::host::pdf::RefusePermission(doc.Doc(), TarvPerm::kDocument, TarvPerm::kChangeSecurity, 2);
    tarv::host::Host& host = tarv::host::Host::Get();
    host.ClearLogs();
    host.RecordCalls(true);
    std::string out = Path("certified.pdf");
    EXPECT_EQ(Save(out), 0u);
    std::string order;
    for (const tarv::host::CallRecord& c : host.Calls()) {
        bool tool = c.table == "CoreTool" &&
                    (c.entry == 253 || c.entry == 254 || c.entry == 131 || c.entry == 132);
        if (tool) {
            EXPECT_EQ(c.args.substr(c.args.find(',')), ", 0x1, 0x9)") << c.entry;
        }
        if (tool || (c.table == "Qel" && c.entry == TarvQelCrypt::kSetCryptFilterKey))
            order += c.table + " " + std::to_string(c.entry) + ";";
    }
    host.RecordCalls(false);
    EXPECT_EQ(order, "CoreTool 253;CoreTool 131;Qel 241;CoreTool 254;CoreTool 132;");
    // The refusal stands again, and the file carries the filter.
    EXPECT_EQ(doc.PermRequest(TarvPerm::kDocument, TarvPerm::kChangeSecurity, nullptr), 2);
    EXPECT_NE(ReadFile(out).find("/DefEmbeddedFile"), std::string::npos);
    EXPECT_TRUE(ui::Failures().empty());
}

TEST_F(DocumentSecurityTest, TheDocumentRecordNamesTheHandlerThatOpenedIt) {
    InstallDocumentHandlerKeeper();
    TarvSecurityHandlerRec h{};
    int engine = 0;
    h.size = sizeof h;
    h.engine = &engine;
    h.openCMSEnvelope = reinterpret_cast<TarvCallback>(&CountingHandler::Modern);
    HxUtil::CMemBlob envelope = Blob("envelope");
    ISigDocTracker* records = GetRizOreGlobal()->GetAppearances();
    RecipientList::CMSOpenerResults results;
    // Without a document nothing is kept; a handler that fails keeps nothing either.
    EXPECT_TRUE(PSHandlerCMSOpener(nullptr, &h, 0, 2)(envelope, results));
    EXPECT_EQ(records->FindDocRecord(doc.Doc(), false), nullptr);
    TarvSecurityHandlerRec none = h;
    none.openCMSEnvelope = nullptr;
    EXPECT_FALSE(PSHandlerCMSOpener(doc.Doc(), &none, 0, 2)(envelope, results));
    EXPECT_EQ(records->FindDocRecord(doc.Doc(), false), nullptr);
    int32_t opened = -1;
    DSCountOpenedDocs(DSOpenerKey(&engine), nullptr, &opened);
    EXPECT_EQ(opened, 0);
    ASSERT_TRUE(PSHandlerCMSOpener(doc.Doc(), &h, 0, 2)(envelope, results));
    ISigDocRecord* record = records->FindDocRecord(doc.Doc(), false);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Handler(), &h);
    EXPECT_EQ(record->HandlerEngine(), &engine);
    // The document is open on the engine's behalf, and on no other engine's.
    DSCountOpenedDocs(DSOpenerKey(&engine), nullptr, &opened);
    EXPECT_EQ(opened, 1);
    int other = 0;
    DSCountOpenedDocs(DSOpenerKey(&other), nullptr, &opened);
    EXPECT_EQ(opened, 0);
    DSForgetOpener(&other);
    DSForgetOpener(&engine);
}

// A handler that can encrypt documents and do nothing else.
struct EncryptingHandler {
    static TarvBool32 Bool(void*, const char* name, TarvBool32) {
        return std::strcmp(name, "docEncrypt") == 0;
    }
};

TEST_F(DocumentSecurityTest, ChangingTheSecurityKeepsTheChosenHandlerInTheRecord) {
    InstallDocumentHandlerKeeper();
    ui::SetScript(ui::ParseScript("alert \"take effect when the document is saved\"\n"
                                  "    press 1\n"));
    TarvSecurityHandlerRec h{};
    int engine = 0;
    h.size = sizeof h;
    h.engine = &engine;
    TarvCallback bools = reinterpret_cast<TarvCallback>(&EncryptingHandler::Bool);
    // Only the boolean properties are asked for; the other callbacks need only be there.
    h.getBoolProperty = h.getAtomProperty = h.getTextProperty = h.getInt32Property =
        h.selectCredential = h.performOperation = h.isOperationAvailable = bools;
    ASSERT_TRUE(RegisterSecurityHandler(gExtensionID, &h));
    Confirming(true);
    void* sd = nullptr;
    ASSERT_EQ(Change(&sd), 1);
    EXPECT_EQ(static_cast<CSecurityData*>(sd)->openingHandler, &h);
    ISigDocRecord* record = GetRizOreGlobal()->GetAppearances()->FindDocRecord(doc.Doc(), false);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Handler(), &h);
    EXPECT_EQ(record->HandlerEngine(), &engine);
    // Securing a document the user has open does not open it for the engine.
    int32_t opened = -1;
    DSCountOpenedDocs(DSOpenerKey(&engine), nullptr, &opened);
    EXPECT_EQ(opened, 0);
    DSForgetOpener(&engine);
    EXPECT_TRUE(ui::Failures().empty());
    UnregisterSecurityHandler(&h);
    reinterpret_cast<ReleaseSecurityDataProc>(rec->proc40)(doc.Doc(), sd);
}

} // namespace
