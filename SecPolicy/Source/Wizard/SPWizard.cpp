// The policy wizard: the kind of policy chosen first when none is given, then the panels of
// that kind: the password policy's general panel and summary, or the certificate policy's
// panels.  The server kind needs a configured policy server.
#include "PolicyStudio.h"
#include "CaughtFailure.h"
#include "PolicyWizardPanels.h"
#include "WizardItems.h"

#include "HandlerIds.h"
#include "HandlerProcs.h"
#include "PolicyCabs.h"
#include "SecPolicyText.h"

#include "ErrorReport.h"
#include "HostFrame.h"
#include "ReportException.h"
#include "HostAccess.h"
#include "LockboxEntries.h"
#include "NukEventHandlers.h"
#include "PluginWizard.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "StringTable.h"
#include "ToolkitSuites.h"

#include <HxCrypt/Algorithms/SecData.h>
#include <HxUtil/Exception.h>

#include <TarvDialogNuk.h>
#include <TarvDialogRtk.h>

#include <memory>
#include <utility>
#include <vector>

namespace secpolicy {
namespace {

using namespace wizard;

constexpr const char* kModule = "CADMPolicyWizards";
constexpr int32_t kGeneralResource = 20527, kSummaryResource = 20528, kFrameResource = 20529;
// Means the same as the null atom, that no kind is given. It also stands in when a policy has no
// "SP_Handler".
constexpr int32_t kNoHandler = 0xFFFF;

// Revision pop-up entries, in order: revision and encryption method ("EncryptionMethod" 2 is
// RC4, 3 AES with revision 4).
struct Revision {
    int32_t revision, method;
};
// The position in this table is the position in the pop-up, so both must keep the same order. The
// count 5 and the last index 4 are written out in SelectRevision and SelectedRevision and have to
// follow any new entry.
constexpr Revision kRevisions[] = {{2, 2}, {3, 2}, {4, 2}, {4, 3}, {5, 3}};

class SPWizard;
// Declared ahead because the selection panel has to call it while SPWizard is still an incomplete
// type.
void SwitchKind(SPWizard& wizard, TarvAtom kind);

// The first panel: the kind of policy.  Choosing another kind replaces the panels after this
// one at once; choosing the kind already chosen changes nothing.
class SPHandlerSelectionPanel : public IRtkPluginPanel {
public:
    SPHandlerSelectionPanel(SPWizard& wizard, CHxCab& policy, uint16_t title)
        : wizard_(wizard), policy_(policy), title_(title) {}
    void setContainer(IRtkPluginPanelContainer* container) override { container_ = container; }
    // The text is kept in a member because the caller gets only a pointer into it; a local string
    // would be gone on return.
    const char* getLayoutText() override {
        layout_ = SelectionLayout(container_ ? container_->getPanelWidth() : 0);
        return layout_.c_str();
    }
    TarvText getTitle() override { return title_.Text(); }
    void createItems(CTarvRtkDialog& d) override {
        dialog_ = &d;
        // Each note is made as tall as its text, the items below moved down.
        for (const auto& [item, text] : {std::pair{Code("note"), "IDS_SECPOLICY_POLICY_NOTE"},
                                         {Code("not1"), "IDS_SECPOLICY_POLICY_PasswordNote"},
                                         {Code("not2"), "IDS_SECPOLICY_POLICY_RmxNote"},
                                         {Code("not3"), "IDS_SECPOLICY_POLICY_PKINote"}})
            SetRtkItemTextAndFit(d.ItemByID(item), CHxText(Ids(text)).Text(),
                                 CRtkPluginWizard::FrameItemIDs(), false, false);
        // The choice is read from the policy only the first time. When the page is built again,
        // chosen_ still holds what the user picked. Any kind other than the certificate one starts
        // as the password kind, the same rule the SPWizard constructor uses for its first panels.
        if (chosen_ == kTarvNullAtom) {
            chosen_ = policy_.GetAtom("SP_Handler", kTarvNullAtom);
            if (chosen_ != Atom(kRizOreName)) chosen_ = Atom(kStandardName);
        }
        Tick(d, Code("STD_"), chosen_ == Atom(kStandardName));
        Tick(d, Code("PKI_"), chosen_ == Atom(kRizOreName));
        // The server kind needs a configured policy server, whose client is not here.
        EnableRtkItem(d.ItemByID(Code("Rmx_")), false);
        EnableRtkItem(d.ItemByID(Code("not2")), false);
        using Self = SPHandlerSelectionPanel;
        // The handlers are connected after the radios are set, so they serve the user's clicks and
        // not the setup above.
        handlers_.Add(this, d.Dialog(), Code("STD_"), kTarvNukEventClick, &Self::Clicked);
        handlers_.Add(this, d.Dialog(), Code("PKI_"), kTarvNukEventClick, &Self::Clicked);
    }
    bool validate(CTarvRtkDialog& d) override {
        return Ticked(d, Code("STD_")) || Ticked(d, Code("PKI_"));
    }
    // Clicked runs once more so that the radios as they stand now decide, even if a click did not
    // come through. If the kind is unchanged it does nothing.
    void commit(CTarvRtkDialog& d) override {
        Clicked();
        if (chosen_ == kTarvNullAtom) throw HxUtil::CErr(kModule, __LINE__);
        (void)d;
        policy_.PutAtom("SP_Handler", chosen_);
    }
    // Clearing dialog_ makes a late call of Clicked return at once. An error from dropping the
    // handlers is logged and goes no further, so the page can still be taken down.
    void destroyItems(CTarvRtkDialog&) override {
        try {
            handlers_.Clear();
        } catch (...) {
            LogCaughtFailure(kModule, __LINE__, "dropping the page's handlers");
        }
        dialog_ = nullptr;
    }
    // The panels of the chosen kind come after this one; the SPWizard constructor adds them right
    // behind it.
    bool hasFollowingPanels() override { return true; }

private:
    // The welcome text, 'note' as wide as the panel, and the three radios with their notes
    // indented by 30 and 40 narrower; a radio's item id is written as its decimal value.
    static std::string SelectionLayout(int32_t width) {
        // The notes under the radios lose 40 of the width, 30 of it for the gap before them: a
        // panel 420 wide gives notes of 380.
        const std::string w = std::to_string(width), indented = std::to_string(width - 40);
        // Builds one radio with its note. The three share the group 'HDLR', and the note ids have
        // to match those createItems fills with text.
        const auto radio = [&](int32_t id, const char* name, const char* note) {
            return "radio(item_id: " + std::to_string(id) +
                   ", group_id: 'HDLR', name: '$$$/Dialogs/PolicyWizard/" + name +
                   "', alignment: align_fill);view(align_children: align_row){gap(width: 30);"
                   "static_text(item_id:'" +
                   note + "', width: " + indented + ");}";
        };
        return "dialog(margin_height: 0, margin_width: 0){view(alignment: align_fill){"
               "gap(height: gGap);"
               "static_text(name: '$$$/Dialogs/PolicyWizard/WelcomeText', font_id: 5, "
               "alignment: align_fill);"
               "static_text(item_id:'note', width: " +
               w + ");gap(height: gGap);" + radio(Code("STD_"), "PasswordSelection", "not1") +
               "gap(height: gGap);" + radio(Code("PKI_"), "PKISelection", "not3") +
               "gap(height: gGap);" + radio(Code("Rmx_"), "RmxSelection", "not2") + "}}";
    }

    void Clicked() {
        try {
            if (!dialog_) return;
            // With neither radio ticked the present choice stays, so the comparison below finds no
            // change.
            const TarvAtom kind = Ticked(*dialog_, Code("PKI_"))   ? Atom(kRizOreName)
                                  : Ticked(*dialog_, Code("STD_")) ? Atom(kStandardName)
                                                                   : chosen_;
            // Without this return a click on the kind already chosen would throw away the panels
            // behind this one, and what they hold, and build them anew.
            if (kind == chosen_) return;
            chosen_ = kind;
            SwitchKind(wizard_, kind);
        } catch (...) {
            ReportException(Ids("IDS_ErrUnknown"), __LINE__, kModule);
        }
    }

    SPWizard& wizard_;
    CHxCab& policy_;
    CHxText title_;
    // Set only between createItems and destroyItems; null means that the page is not up.
    CTarvRtkDialog* dialog_ = nullptr;
    TarvAtom chosen_ = kTarvNullAtom;
    CNukEventHandlers<SPHandlerSelectionPanel> handlers_;
    IRtkPluginPanelContainer* container_ = nullptr;
    std::string layout_;
};

// The password policy's general panel.
class STDPolicyGeneralPanel : public IRtkPluginPanel {
public:
    STDPolicyGeneralPanel(CHxCab& policy, int32_t mode, uint16_t title)
        : policy_(policy), mode_(mode), title_(title) {}
    void setContainer(IRtkPluginPanelContainer*) override {}
    int32_t getResourceID() override { return kGeneralResource; }
    TarvText getTitle() override { return title_.Text(); }
    void createItems(CTarvRtkDialog& d) override {
        // Mode 0 starts from the resource's own values. Other modes load the policy: mode 3 puts
        // the copy prefix before the name, and mode 2 shows it for reading only.
        if (mode_ != 0) {
            std::string name = Utf8Of(TextOf(policy_, "SP_Name"));
            if (mode_ == 3) name = Utf8Of(CHxText(Ids("IDS_SECPOLICY_COPY_PREFIX"))) + " " + name;
            SetItem(d, Code("name"), name);
            SetItem(d, Code("cmnt"), Utf8Of(TextOf(policy_, "SP_Comments")));
            CHxCab data = CHxCab::Borrow(SubCab(policy_, "SP_HandlerData"));
            if (!data.IsEmpty()) {
                // Without stored values the pair 5 and 3 is used, the last entry of the pop-up.
                const int32_t r = data.GetInt("Revision", 5),
                              m = data.GetInt("EncryptionMethod", 3);
                SelectRevision(d, r, m);
                Tick(d, Code("attc"), data.GetBool("EncryptAttachmentsOnly", false));
                Tick(d, Code("meta"), data.GetBool("PlaintextMetadata", false));
                Tick(d, Code("upwc"), data.GetBool("NewUserPW", false));
                Tick(d, Code("opwc"), data.GetBool("NewOwnerPW", false));
                SetItem(d, Code("prm_"), std::to_string(data.GetInt("PDPerms", 0)));
                // The box is ticked if either password has a lockbox id. The password fields
                // themselves are not filled from the lockbox.
                Tick(d, Code("save"), data.HasKey("UserPWId") || data.HasKey("OwnerPWId"));
            }
        }
        // A policy made for an envelope's attachments encrypts only them.
        if (policy_.GetBool("SP_AttachmentOnly", false)) {
            Tick(d, Code("attc"), true);
            EnableRtkItem(d.ItemByID(Code("attc")), false);
        }
        if (!LockboxSavingAllowed()) EnableRtkItem(d.ItemByID(Code("save")), false);
        // Read-only mode comes last, so it disables every field whatever the steps before it set.
        if (mode_ == 2)
            for (int32_t id : {Code("name"), Code("cmnt"), Code("rev_"), Code("attc"), Code("meta"),
                               Code("upwc"), Code("upw_"), Code("opwc"), Code("opw_"), Code("prm_"),
                               Code("save")})
                EnableRtkItem(d.ItemByID(id), false);
    }
    bool validate(CTarvRtkDialog& d) override {
        // Nothing can be edited in this mode, so a policy that would fail the checks below can
        // still be paged through.
        if (mode_ == 2) return true;
        if (Utf8Item(d, Code("name")).empty()) return false;
        // The permissions must be plain digits, ten at most, the length of 4294967295. An empty
        // field passes, and commit turns it into 0.
        const std::string perms = Utf8Item(d, Code("prm_"));
        for (char c : perms)
            if (c < '0' || c > '9') return false;
        if (perms.size() > 10) return false;
        // Saved passwords need their text.
        if (Ticked(d, Code("save")) &&
            ((Ticked(d, Code("upwc")) && Utf8Item(d, Code("upw_")).empty()) ||
             (Ticked(d, Code("opwc")) && Utf8Item(d, Code("opw_")).empty())))
            return false;
        return true;
    }
    void commit(CTarvRtkDialog& d) override {
        // Viewing must not change the policy, so nothing is written in this mode.
        if (mode_ == 2) return;
        policy_.PutAtom("SP_Handler", Atom(kStandardName));
        policy_.PutText("SP_Name", TextOfUtf8(Utf8Item(d, Code("name"))).Text());
        policy_.PutText("SP_Comments", TextOfUtf8(Utf8Item(d, Code("cmnt"))).Text());
        // The data is built from nothing and replaces the old "SP_HandlerData" as a whole. An
        // entry not written here, such as an earlier "UserPWId", is not carried over.
        CHxCab data;
        const Revision r = SelectedRevision(d);
        data.PutInt("Revision", r.revision);
        data.PutInt("EncryptionMethod", r.method);
        const std::string perms = Utf8Item(d, Code("prm_"));
        // The number is read as unsigned and stored as signed 32 bits, so 4294967292 is stored as
        // -4.
        data.PutInt("PDPerms", perms.empty() ? 0 : static_cast<int32_t>(std::stoul(perms)));
        // The policy's own flag is asked again, so an attachment policy stays one whatever the box
        // says.
        data.PutBool("EncryptAttachmentsOnly",
                     Ticked(d, Code("attc")) || policy_.GetBool("SP_AttachmentOnly", false));
        data.PutBool("PlaintextMetadata", Ticked(d, Code("meta")));
        const bool user = Ticked(d, Code("upwc")), owner = Ticked(d, Code("opwc"));
        data.PutBool("NewUserPW", user);
        data.PutBool("NewOwnerPW", owner);
        // The passwords go only into the lockbox, and only when the user saves them.
        if (Ticked(d, Code("save")) && LockboxSavingAllowed()) {
            const std::string name = Utf8Item(d, Code("name"));
            // Each pass handles one password: its switch, its field, and the key under which the
            // policy keeps the lockbox id.
            for (auto [on, field, key] : {std::tuple{user, Code("upw_"), "UserPWId"},
                                          std::tuple{owner, Code("opw_"), "OwnerPWId"}}) {
                if (!on) continue;
                std::string pw = Utf8Item(d, field);
                // The policy receives only the id the lockbox returns; the password text does not
                // go into the handler data.
                const std::string id = LockboxAddEntry(
                    TextOfUtf8(name), HxCrypt::CSecData(pw.data(), static_cast<uint32_t>(pw.size())));
                std::fill(pw.begin(), pw.end(), '\0');
                data.PutString(key, id.c_str());
            }
        }
        // The fields are emptied only after the loop above has read them; earlier, it would store
        // empty passwords. This happens whether or not the passwords are saved.
        for (int32_t field : {Code("upw_"), Code("opw_")})
            if (TarvRtkItem item = d.ItemByID(field)) SetRtkItemUnits(item, u"");
        // The data goes into the policy last, when all its entries are set.
        policy_.PutCab("SP_HandlerData", data.Handover());
    }
    void destroyItems(CTarvRtkDialog&) override {}

private:
    // Gives null when the dialog has no such item, and both callers below allow for that.
    TarvRtkList List(CTarvRtkDialog& d) {
        TarvRtkItem item = d.ItemByID(Code("rev_"));
        return item ? RtkItemSuiteEntry<TarvRtkItemSuite::GetListProc>(TarvRtkItemSuite::kGetList)(
                          item)
                    : nullptr;
    }
    // Revisions 2, 3 and 5 are matched by number alone. Revision 4 has two entries, so the method
    // decides: 4 with method 2 selects index 2, and 4 with any other method selects index 3. A
    // revision that is not in the table leaves the pop-up as it was.
    void SelectRevision(CTarvRtkDialog& d, int32_t revision, int32_t method) {
        TarvRtkList list = List(d);
        if (!list) return;
        for (int32_t i = 0; i < 5; ++i)
            if (kRevisions[i].revision == revision &&
                (revision != 4 || (kRevisions[i].method == 2) == (method == 2)))
                if (TarvRtkEntry e = RtkListSuiteEntry<TarvRtkListSuite::GetEntryProc>(
                        TarvRtkListSuite::kGetEntry)(list, i))
                    RtkEntrySuiteEntry<void (*)(TarvRtkEntry, int32_t)>(
                        TarvRtkEntrySuite::kSetActive)(e, 1);
    }
    // Turns the active entry into its pair, so index 1 gives revision 3 with method 2. No list, no
    // active entry or an index out of range gives the last entry, revision 5.
    Revision SelectedRevision(CTarvRtkDialog& d) {
        TarvRtkList list = List(d);
        TarvRtkEntry e = list ? RtkListSuiteEntry<TarvRtkListSuite::GetActiveProc>(
                                    TarvRtkListSuite::kGetActive)(list)
                              : nullptr;
        const int32_t i =
            e ? RtkEntrySuiteEntry<int32_t (*)(TarvRtkEntry)>(TarvRtkEntrySuite::kGetIndex)(e) : 4;
        return kRevisions[i >= 0 && i < 5 ? i : 4];
    }

    CHxCab& policy_;
    int32_t mode_;
    CHxText title_;
};

// The password policy's summary: the handler's display texts.
class STDPolicySummaryPanel : public IRtkPluginPanel {
public:
    STDPolicySummaryPanel(CHxCab& policy, uint16_t title) : policy_(policy), title_(title) {}
    void setContainer(IRtkPluginPanelContainer*) override {}
    int32_t getResourceID() override { return kSummaryResource; }
    TarvText getTitle() override { return title_.Text(); }
    void createItems(CTarvRtkDialog& d) override {
        CHxCab shown;
        // The handler writes its texts into this cab, so it has to exist before the call.
        shown.EnsureCab();
        // If the handler cannot describe the policy, the summary item keeps the text it has.
        if (STDHandler_DescribePolicy(nullptr, policy_.Cab(), 1, shown.Cab()) != 0) return;
        std::string text = Utf8Of(TextOf(shown, "SP_Name"));
        for (const char* key : {"SP_EncryptedParts", "SP_OpenPasswordText", "SP_PermsPasswordText",
                                "SP_ChangeText", "SP_PrintingText", "SP_CopyText",
                                "SP_AccessibleText"})
            if (shown.HasKey(key)) {
                // A value that names a string resource is replaced by that resource's text; a
                // negative number from the lookup means it is plain text and is shown as it
                // stands. The order of the keys above is the order of the lines.
                const std::string ids = StringOf(shown, key);
                const int32_t n = StringTableNumber(ids.c_str());
                text += "\n" + (n >= 0 ? Utf8Of(CHxText(static_cast<uint16_t>(n))) : ids);
            }
        SetItem(d, Code("smry"), text);
    }
    bool validate(CTarvRtkDialog&) override { return true; }
    void commit(CTarvRtkDialog&) override {}
    void destroyItems(CTarvRtkDialog&) override {}

private:
    CHxCab& policy_;
    CHxText title_;
};

// Owns the panels and runs them in the wizard frame. The frame gets plain pointers while panels_
// holds the objects, so the two must list the same panels in the same order at all times.
class SPWizard : public IPolicyPanelSink {
public:
    SPWizard(uint16_t stepTitle, int32_t mode, TarvAtom handler, CHxCab& policy, int32_t option)
        : title_(stepTitle), mode_(mode), option_(option), policy_(policy),
          wizard_(title_.Text(),
                  CRtkPluginWizard::Labels{StringTableNumber("IDS_WIZARD_CLOSE"),
                                           StringTableNumber("IDS_WIZARD_BACK"),
                                           StringTableNumber("IDS_WIZARD_NEXT"),
                                           StringTableNumber("IDS_WIZARD_FINISH")},
                  std::nullopt, 420, 320, nullptr, true, kFrameResource) {
        // The panels write their results into this policy, so one without a cab is refused at the
        // start.
        if (!policy.Cab()) throw HxUtil::CErr(kModule, __LINE__);
        TarvAtom kind = handler;
        // The kind is asked for only in mode 0 with none given. A kind given in mode 0 is used as
        // it is, without a selection panel.
        if (mode == 0 && (handler == kTarvNullAtom || handler == kNoHandler)) {
            Add(std::make_unique<SPHandlerSelectionPanel>(*this, policy, stepTitle));
            selection_ = true;
            kind = policy.GetAtom("SP_Handler", kTarvNullAtom) == Atom(kRizOreName) ? Atom(kRizOreName)
                                                                                   : Atom(kStandardName);
        } else if (mode != 0) {
            if (!policy.HasKey("SP_Handler")) throw HxUtil::CErr(kModule, __LINE__);
            kind = policy.GetAtom("SP_Handler", 0);
        }
        AddHandlerPanels(kind);
    }
    // Members are destroyed in reverse order, so panels_ goes before wizard_. The frame has to let
    // go of its pointers first, or it would hold destroyed panels.
    ~SPWizard() override { wizard_.RemoveAllPanels(); }
    // With no panels the frame is not run at all and the result is the same as for a cancelled
    // wizard.
    bool Run(TarvUiWindow owner) { return !panels_.empty() && wizard_.run(owner) == 1; }

    void Add(std::unique_ptr<IRtkPluginPanel> panel) override {
        wizard_.insert(wizard_.end(), panel.get());
        panels_.push_back(std::move(panel));
    }
    // The panels of the kind, after the selection panel.
    void AddHandlerPanels(TarvAtom kind) {
        // A kind that matches none of the three adds no panel, which Run then answers with false.
        if (kind == Atom(kStandardName)) STDPolicy_AddWizardPanels(*this, mode_, policy_, option_);
        if (kind == Atom(kRizOreName)) PKIPolicy_AddWizardPanels(*this, mode_, policy_, option_);
        if (kind == Atom(kKvtName)) SecPolicy_AddRmxSummaryPanel(*this, mode_, policy_, option_);
    }
    // Every panel after the selection panel goes.
    void RemoveHandlerPanels() {
        // The selection panel must stay: a change of kind is started from inside its own click
        // handler, and deleting it would pull the object away from under that call.
        const size_t keep = selection_ ? 1 : 0;
        while (panels_.size() > keep) {
            // The iterator is made afresh on each pass, as the erase below changes the frame. With
            // three panels and one to keep, position 1 is erased twice.
            CPanelIterator it = wizard_.begin();
            for (size_t i = 0; i < keep; ++i)
                ++it;
            // The frame drops the panel before the vector deletes it; the other way round it would
            // point to a deleted object for a moment.
            wizard_.erase(it);
            panels_.erase(panels_.begin() + static_cast<std::ptrdiff_t>(keep));
        }
    }

private:
    // Must stay declared before wizard_, whose initializer already uses the text of this title.
    CHxText title_;
    int32_t mode_, option_;
    CHxCab& policy_;
    bool selection_ = false;
    CRtkPluginWizard wizard_;
    std::vector<std::unique_ptr<IRtkPluginPanel>> panels_;
};

// The old panels go before the new ones come, because Add puts panels at the end.
void SwitchKind(SPWizard& wizard, TarvAtom kind) {
    wizard.RemoveHandlerPanels();
    wizard.AddHandlerPanels(kind);
}

} // namespace

// The general panel comes first, as the summary describes the policy that panel fills in.
void STDPolicy_AddWizardPanels(IPolicyPanelSink& panels, int32_t mode, CHxCab& policy, int32_t) {
    panels.Add(std::make_unique<STDPolicyGeneralPanel>(policy, mode, Ids("IDS_SECPOLICY_GENERAL_PANEL")));
    panels.Add(std::make_unique<STDPolicySummaryPanel>(policy, Ids("IDS_SECPOLICY_SUMMARY_PANEL")));
}

// The server kind needs the default rights-management engine, whose client is not here.
bool SecPolicy_EnsureRmxEngine() {
    // While this gives false, IsPolicyHandlerUsable turns the server kind down and RunSPWizard
    // returns 0 for it.
    return false;
}

bool IsPolicyHandlerUsable(TarvAtom handler) {
    if (handler == Atom(kKvtName)) return SecPolicy_EnsureRmxEngine();
    // Having no kind counts as usable, because in mode 0 the selection panel then asks for it.
    return handler == kTarvNullAtom || handler == static_cast<TarvAtom>(kNoHandler) ||
           handler == Atom(kStandardName) || handler == Atom(kRizOreName);
}

// Returns 0 when the kind cannot be used and no wizard was shown, 1 when the wizard was finished,
// and 2 otherwise. The panels write into the caller's policy directly.
int32_t RunSPWizard(TarvUiWindow owner, uint16_t title, int32_t mode, TarvAtom handler,
                    CHxCab& policy, int32_t option) {
    // For a new policy the caller's kind is checked; in every other mode the policy's own kind
    // counts and the argument is ignored.
    const TarvAtom checked = mode == 0 ? handler : policy.GetAtom("SP_Handler", kNoHandler);
    if (!IsPolicyHandlerUsable(checked)) return 0;
    SPWizard wizard(title, mode, handler, policy, option);
    return wizard.Run(owner) ? 1 : 2;
}

} // namespace secpolicy
