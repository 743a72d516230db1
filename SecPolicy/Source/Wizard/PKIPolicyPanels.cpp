// The certificate policy's panels: general (name, description, algorithm, attachments only and,
// for a document's own security, whether the settings are kept as a policy), recipients (the
// list with the recipient search, removal and permissions) and summary; the live security
// data they edit.
#include "PolicyWizardPanels.h"
#include "CaughtFailure.h"
#include "RecipientsEditor.h"
#include "WizardItems.h"

#include "HandlerIds.h"
#include "HandlerProcs.h"

#include "AlertRecord.h"
#include "HostFrame.h"

#include <HxUtil/Exception.h>

#include <TarvCabHFT.h>

#include <algorithm>
#include <set>

namespace secpolicy {

using namespace wizard;

namespace {

// Builds the three wizard panels of a certificate policy around one live CSecurityData object,
// whose pointer lies in the policy's handler data under kLiveKey. The general panel moves the
// recipients into the part the user's choice asks for, the recipients panel edits that list, and
// the summary panel's commit writes the object back as plain settings, so it has to come last.
// MadeHere tells objects created here, which go with their cabinet, from one a caller supplied.
// Mode 2 only shows the policy: no panel refuses or stores anything.
constexpr const char* kModule = "CADMPolicyWizardPKI";
constexpr const char* kLiveKey = "LiveSecurityData";
constexpr const char* kLiveType = "SecurityData*";
constexpr int32_t kGeneralResource = 20531, kRecipientsResource = 20532, kSummaryResource = 20533;

// The index is the algorithm number: 0 RC4, 1 AES-128, 2 AES-256. PKIPolicy_AlgorithmFromPopup
// turns a text back into its index, so the order is fixed.
const char* const kAlgorithmTexts[] = {"IDS_EncryptionAlgRC4", "IDS_EncryptionAlgAES128",
                                       "IDS_EncryptionAlgAES256"};

// The live security data made by the panels (owned by their cabinets).
std::set<void*>& MadeHere() {
    static std::set<void*> made;
    return made;
}

TarvAtom EmbeddedFileAtom() {
    return Atom("DefEmbeddedFile");
}

void* PointerIn(const CHxCab& cab, const char* key) {
    if (!cab.Cab()) return nullptr;
    return HX_HOST_CALL(kModule, HostEntry<TarvCabEntry::GetPointerProc>(
                                     gHxExtraHFT, TarvCabEntry::kGetPointer)(cab.Cab(), key, kLiveType));
}

// destroy tells who owns p: PKIPolicy_DeleteLiveSecurityData for an object made here, null for one
// the caller keeps.
void PutPointer(CHxCab& cab, const char* key, void* p, void (*destroy)(void*)) {
    HX_HOST_CALL(kModule, (HostEntry<TarvCabEntry::PutPointerProc>(gHxExtraHFT, TarvCabEntry::kPutPointer)(
                               cab.Cab(), key, kLiveType, p, destroy),
                           0));
}

// Whether the security data encrypts only attachments (no document-level part).
bool AttachmentsOnly(const CSecurityData& sd) {
    return !sd.defaultFilter;
}

int32_t AlgorithmOf(const CSecurityData& sd) {
    if (sd.defaultFilter) return sd.defaultFilter->algorithm;
    auto it = sd.filters.find(EmbeddedFileAtom());
    return it != sd.filters.end() ? it->second.algorithm : kAlgorithmAES128;
}

// Puts the recipients into the part the choice asks for, with the algorithm.
void Reshape(CSecurityData& sd, bool attachmentsOnly, int32_t algorithm) {
    // A copy, because the part that owns the original list is destroyed or replaced below.
    RecipientList list = PKIPolicy_GetRecipientList(sd);
    const int32_t length = KeyLengthForAlgorithm(algorithm);
    if (attachmentsOnly) {
        sd.defaultFilter.reset();
        sd.filters.insert_or_assign(EmbeddedFileAtom(), CryptFilterData(list, algorithm, length));
    } else {
        // Keeps the metadata choice of an existing document-level part; coming from attachments
        // only there is none, and metadata gets encrypted.
        const bool metadata = sd.defaultFilter ? sd.defaultFilter->encryptMetadata : true;
        sd.filters.erase(EmbeddedFileAtom());
        sd.defaultFilter = std::make_unique<DefaultCryptFilterData>(list, metadata, algorithm);
    }
}

bool ForAttachments(const CHxCab& policy) {
    return policy.GetBool("SP_AttachmentOnly", false);
}

// The handler data of the policy, borrowed; added empty when missing.
TarvCab HandlerData(CHxCab& policy) {
    if (!SubCab(policy, "SP_HandlerData")) {
        CHxCab empty;
        empty.EnsureCab();
        policy.PutCab("SP_HandlerData", empty.Handover());
    }
    return SubCab(policy, "SP_HandlerData");
}

// Edits name, comments, algorithm and scope. Mode 2 shows them disabled and mode 3 puts the copy
// prefix before the name; option 1 is a document's own security, where a name is needed only to
// keep the settings as a policy. The policy is held by reference and must outlive the panel.
class PKIPolicyGeneralPanel : public IRtkPluginPanel {
public:
    PKIPolicyGeneralPanel(CHxCab& policy, int32_t option, int32_t mode)
        : policy_(policy), option_(option), mode_(mode), title_(Ids("IDS_SECPOLICY_GENERAL_PANEL")) {}
    void setContainer(IRtkPluginPanelContainer*) override {}
    int32_t getResourceID() override { return kGeneralResource; }
    TarvText getTitle() override { return title_.Text(); }
    void createItems(CTarvRtkDialog& d) override {
        CSecurityData* sd = PKIPolicy_GetLiveSecurityData(policy_);
        std::string name = Utf8Of(TextOf(policy_, "SP_Name"));
        if (mode_ == 3) name = TextOfIds(Ids("IDS_SECPOLICY_COPY_PREFIX")) + " " + name;
        SetItem(d, Code("name"), name);
        SetItem(d, Code("cmnt"), Utf8Of(TextOf(policy_, "SP_Comments")));
        SelectAlgorithm(d, AlgorithmOf(*sd));
        // A policy made for an envelope's attachments encrypts only them.
        Tick(d, Code("attc"), AttachmentsOnly(*sd) || ForAttachments(policy_));
        if (ForAttachments(policy_)) EnableRtkItem(d.ItemByID(Code("attc")), false);
        // Only a document's own security may be kept as a policy; its name is then asked for.
        Tick(d, Code("kepP"), false);
        ShowRtkItem(d.ItemByID(Code("kepP")), option_ == 1);
        if (mode_ == 2)
            for (int32_t id : {Code("name"), Code("cmnt"), Code("alg_"), Code("attc"), Code("kepP")})
                EnableRtkItem(d.ItemByID(id), false);
    }
    bool validate(CTarvRtkDialog& d) override {
        if (mode_ == 2) return true;
        const bool named = !Utf8Item(d, Code("name")).empty();
        if (option_ == 1) return named || !Ticked(d, Code("kepP"));
        return named;
    }
    void commit(CTarvRtkDialog& d) override {
        if (mode_ == 2) return;
        policy_.PutAtom("SP_Handler", Atom(kRizOreName));
        const std::string name = Utf8Item(d, Code("name"));
        // With option 1 an empty name leaves "SP_Name" as it was; for the other options validate
        // has already refused one.
        if (!name.empty() || option_ != 1) policy_.PutText("SP_Name", TextOfUtf8(name).Text());
        policy_.PutText("SP_Comments", TextOfUtf8(Utf8Item(d, Code("cmnt"))).Text());
        const bool attachments = Ticked(d, Code("attc")) || ForAttachments(policy_);
        // PKIPolicy_GetLiveSecurityData reads the same 1 or 0 when it has to build the object from
        // defaults, so both must agree.
        policy_.PutInt("SP_Target", attachments ? 1 : 0);
        const int32_t algorithm = PKIPolicy_AlgorithmFromPopup(d.ItemByID(Code("alg_")));
        CHxCab data = CHxCab::Borrow(HandlerData(policy_));
        // Stored next to the live pointer because PKIPolicy_StoreLiveSecurityData carries this
        // value over into the fresh settings.
        data.PutInt("EncryptionAlgorithm", algorithm);
        Reshape(*PKIPolicy_GetLiveSecurityData(policy_), attachments, algorithm);
        // A temporary policy is left out of SecPolicy_GetPolicies and of the saved favourites, so
        // the tick decides whether it shows up as a policy.
        if (option_ == 1) policy_.PutBool("SP_IsTemporary", !Ticked(d, Code("kepP")));
    }
    void destroyItems(CTarvRtkDialog&) override {}

private:
    // Picks the popup entry by position, while PKIPolicy_AlgorithmFromPopup reads it back by text,
    // so the entries have to stand in the order of kAlgorithmTexts. A number outside 0 to 2 leaves
    // the selection alone.
    void SelectAlgorithm(CTarvRtkDialog& d, int32_t algorithm) {
        TarvRtkItem item = d.ItemByID(Code("alg_"));
        TarvRtkList list =
            item
                ? RtkItemSuiteEntry<TarvRtkItemSuite::GetListProc>(TarvRtkItemSuite::kGetList)(item)
                : nullptr;
        if (!list || algorithm < 0 || algorithm > 2) return;
        if (TarvRtkEntry e = RtkListSuiteEntry<TarvRtkListSuite::GetEntryProc>(
                TarvRtkListSuite::kGetEntry)(list, algorithm))
            RtkEntrySuiteEntry<void (*)(TarvRtkEntry, int32_t)>(TarvRtkEntrySuite::kSetActive)(e,
                                                                                               1);
    }

    CHxCab& policy_;
    int32_t option_;
    int32_t mode_;
    CHxText title_;
};

// The recipients of the policy: the list with its commands.  A policy applied at once needs at
// least one recipient.
class PKIPolicyRecipientsPanel : public IRtkPluginPanel {
public:
    PKIPolicyRecipientsPanel(CHxCab& policy, int32_t mode)
        : policy_(policy), mode_(mode), title_(Ids("IDS_SECPOLICY_PKI_RECIPIENTS_PANEL")) {}
    void setContainer(IRtkPluginPanelContainer*) override {}
    int32_t getResourceID() override { return kRecipientsResource; }
    TarvText getTitle() override { return title_.Text(); }
    void createItems(CTarvRtkDialog& d) override {
        editor_ = std::make_unique<CRecipientsEditor>(
            d, PKIPolicy_GetRecipientList(*PKIPolicy_GetLiveSecurityData(policy_)), mode_ == 2);
    }
    bool validate(CTarvRtkDialog& d) override {
        // Blocks only an empty list of an immediate policy. The editor exists from createItems to
        // destroyItems, so the count may be asked for only in between.
        if (mode_ == 2 || !policy_.GetBool("SP_IsImmediate", false) || editor_->Count() > 0)
            return true;
        CAlertRecord a;
        AlertInit(a);
        AlertSetMessageFromID(a, Ids("IDS_PKI_General_AskForRecipients"));
        AlertSetIcon(a, 2);
        AlertUseButton(a, 1);
        AlertShowAndRelease(a, d.HostWindow());
        return false;
    }
    // The editor is built on the live data's own list, which leaves nothing to write.
    void commit(CTarvRtkDialog&) override {}
    void destroyItems(CTarvRtkDialog&) override { editor_.reset(); }

private:
    CHxCab& policy_;
    int32_t mode_;
    CHxText title_;
    std::unique_ptr<CRecipientsEditor> editor_;
};

// What the policy does, one line each, and its recipients; finishing writes the settings back.
class PKIPolicySummaryPanel : public IRtkPluginPanel {
public:
    PKIPolicySummaryPanel(CHxCab& policy, int32_t mode)
        : policy_(policy), mode_(mode), title_(Ids("IDS_SECPOLICY_SUMMARY_PANEL")) {}
    void setContainer(IRtkPluginPanelContainer*) override {}
    int32_t getResourceID() override { return kSummaryResource; }
    TarvText getTitle() override { return title_.Text(); }
    void createItems(CTarvRtkDialog& d) override {
        CSecurityData* sd = PKIPolicy_GetLiveSecurityData(policy_);
        // Describes a scratch cabinet filled from the live object, so the text shows the edits
        // made so far and the policy's stored settings stay unchanged until commit.
        CHxCab described, shown;
        described.PutText("SP_Name", TextOf(policy_, "SP_Name").Text());
        CHxCab data;
        sd->WriteBatchParams(data);
        described.PutCab("SP_HandlerData", data.Handover());
        shown.EnsureCab();
        std::string text = Utf8Of(TextOf(policy_, "SP_Name"));
        if (PKIHandler_DescribePolicy(nullptr, described.Cab(), 1, shown.Cab()) == 0 &&
            shown.HasKey("SP_EncryptedParts")) {
            const int32_t n = StringTableNumber(StringOf(shown, "SP_EncryptedParts").c_str());
            if (n >= 0) text += "\n" + TextOfIds(static_cast<uint16_t>(n));
        }
        // The clamp keeps the index inside the three texts: an algorithm of 5 would be shown as 2,
        // AES-256.
        text += "\n" + TextOfIds(Ids(kAlgorithmTexts[std::clamp(AlgorithmOf(*sd), 0, 2)]));
        RecipientList& list = PKIPolicy_GetRecipientList(*sd);
        for (size_t i = 0; i < list.size(); ++i) {
            RecipientList::IRecipient& r = list.at(i);
            text += "\n" + (r.HasName() ? Utf8Of(CHxText(r.GetName().GetText()))
                                        : TextOfIds(Ids("IDS_UNKNOWN")));
            if (r.HasEmail()) text += " <" + Utf8Of(CHxText(r.GetEmail().GetText())) + ">";
        }
        SetItem(d, Code("smry"), text);
    }
    bool validate(CTarvRtkDialog&) override { return true; }
    void commit(CTarvRtkDialog&) override {
        if (mode_ != 2) PKIPolicy_StoreLiveSecurityData(policy_);
    }
    void destroyItems(CTarvRtkDialog&) override {}

private:
    CHxCab& policy_;
    int32_t mode_;
    CHxText title_;
};

} // namespace

extern "C" void PKIPolicy_DeleteLiveSecurityData(void* securityData) {
    try {
        // The address must leave the set with the object: a caller's object could later get it and
        // would pass for one made here.
        MadeHere().erase(securityData);
        delete static_cast<CSecurityData*>(securityData);
    } catch (...) {
        LogCaughtFailure(kModule, __LINE__, "deleting the security data");
    }
}

CSecurityData* PKIPolicy_GetLiveSecurityData(CHxCab& policy) {
    CHxCab data = CHxCab::Borrow(HandlerData(policy));
    // An object already there wins, so the panels share one set of edits and the settings are not
    // read a second time.
    if (auto* live = static_cast<CSecurityData*>(PointerIn(data, kLiveKey))) return live;
    std::unique_ptr<CSecurityData> sd;
    if (data.NumKeys() > 0) try {
            sd = std::make_unique<CSecurityData>(data);
        } catch (const HxUtil::CErr&) {
            // What could not be read keeps its default.
        }
    if (!sd) {
        const int32_t algorithm = data.GetInt("EncryptionAlgorithm", kAlgorithmAES128);
        // Only target 0 without "SP_AttachmentOnly" gets a document-level part; the rest get just
        // the attachment filter.
        if (policy.GetInt("SP_Target", 0) == 0 && !ForAttachments(policy))
            sd = std::make_unique<CSecurityData>(std::make_unique<DefaultCryptFilterData>(
                data.GetBool("EncryptMetaData", true), algorithm));
        else
            sd = std::make_unique<CSecurityData>(
                EmbeddedFileAtom(), CryptFilterData(algorithm, KeyLengthForAlgorithm(algorithm)));
    }
    // The cabinet becomes the owner and calls the destroy function when the entry goes; until
    // PutPointer has run sd still owns the object, so a throw before then frees it.
    PutPointer(data, kLiveKey, sd.get(), &PKIPolicy_DeleteLiveSecurityData);
    MadeHere().insert(sd.get());
    return sd.release();
}

// The reference leads into the part that holds the list. Reshape replaces that part, so fetch the
// list again afterwards.
RecipientList& PKIPolicy_GetRecipientList(CSecurityData& sd) {
    if (sd.defaultFilter) return sd.defaultFilter->recipients;
    auto it = sd.filters.find(EmbeddedFileAtom());
    if (it == sd.filters.end()) throw HxUtil::CErr(kModule, __LINE__);
    return it->second.recipients;
}

int32_t PKIPolicy_AlgorithmFromPopup(TarvRtkItem popup) {
    CHxText chosen;
    GetSelectedRtkItemText(popup, chosen.Text());
    const std::string text = Utf8Of(chosen);
    for (int32_t i = 0; i < 3; ++i)
        if (text == TextOfIds(Ids(kAlgorithmTexts[i]))) return i;
    throw HxUtil::CErr(kModule, __LINE__);
}

void PKIPolicy_StoreLiveSecurityData(CHxCab& policy) {
    CHxCab old = CHxCab::Borrow(HandlerData(policy));
    auto* live = static_cast<CSecurityData*>(PointerIn(old, kLiveKey));
    if (!live) return;
    // A pointer the caller gave goes on with the new settings; one made here goes.
    const bool given = MadeHere().count(live) == 0;
    // Starting from an empty cabinet drops old keys that the live object no longer writes.
    CHxCab fresh;
    fresh.EnsureCab();
    live->WriteBatchParams(fresh);
    // Goes over whatever WriteBatchParams wrote, so the stored number is the one the general panel
    // chose.
    if (old.HasKey("EncryptionAlgorithm"))
        fresh.PutInt("EncryptionAlgorithm", old.GetInt("EncryptionAlgorithm", kAlgorithmAES128));
    if (given) PutPointer(fresh, kLiveKey, live, nullptr);
    // Replaces the cabinet behind old, and an object made here goes with it, so old must not be
    // used after this, nor live unless it was given. The next PKIPolicy_GetLiveSecurityData then
    // builds an object from the new settings.
    policy.PutCab("SP_HandlerData", fresh.Handover());
}

void PKIPolicy_AddWizardPanels(IPolicyPanelSink& panels, int32_t mode, CHxCab& policy, int32_t option) {
    // Order matters: the recipients panel works on the list the general panel's commit has placed,
    // and the summary writes everything back. The panels all hold policy by reference.
    panels.Add(std::make_unique<PKIPolicyGeneralPanel>(policy, option, mode));
    panels.Add(std::make_unique<PKIPolicyRecipientsPanel>(policy, mode));
    panels.Add(std::make_unique<PKIPolicySummaryPanel>(policy, mode));
}

} // namespace secpolicy
