// The opening page of the add-digital-ID workflow (find, roaming, new self-signed, refresh)
// and the pages that choose one of a provider's interfaces.
#include "WorkflowPageKit.h"

#include "CSubPluginPrefs.h"

#include <HxPKI/Discovery.h>
#include <HxPKI/Providers/FileAddWorkflow.h>
#include <HxPKI/Providers/PKCS11Provider.h>

#include <array>
#include <cstring>
#include <vector>

using namespace qvkui;
using namespace wizardpages;

namespace {

constexpr const char* kWizardSource = "CDW_WizardDlg";
constexpr const char* kIFaceSource = "CDW_IFaceSelectDlg";

constexpr int32_t kReason = TarvFourCC("reas"), kExisting = TarvFourCC("slex"),
                  kFind = TarvFourCC("find"), kRoam = TarvFourCC("roam"),
                  kRefresh = TarvFourCC("refr"), kSelfSigned = TarvFourCC("_ss_"),
                  kHeader = TarvFourCC("hdr ");
constexpr std::array<int32_t, 4> kNotes = {TarvFourCC("not1"), TarvFourCC("not2"),
                                           TarvFourCC("not3"), TarvFourCC("not4")};
constexpr std::array<int32_t, 4> kRows = {TarvFourCC("rad1"), TarvFourCC("rad2"),
                                          TarvFourCC("rad3"), TarvFourCC("rad4")};

// Shows two main ways, kExisting and kSelfSigned, with find, roaming and refresh as sub-choices of
// kExisting. createItems turns the step's choice into radios, UpdateGroup keeps the sub-choices
// enabled or disabled as the user clicks, and validate turns the radios back into a choice.
class UIChooseDiscoveryWorkflowStep
    : public UIWorkflowPage<UIChooseDiscoveryWorkflowStep, HxPKI::ChooseDiscoveryWorkflowStep> {
public:
    using UIWorkflowPage::UIWorkflowPage;
    static constexpr const char* kPageSource = kWizardSource;
    int32_t getResourceID() override { return 20130; }
    bool hasFollowingPanels() override { return true; }

    void createItems(CTarvRtkDialog& dialog) override {
        try {
            Keep(dialog);
            // The short reason is shown once: the entry goes with the first showing.
            const bool compact = GetWorkflow().takeUntyped("USE_COMPACT_REASON") != nullptr;
            Fit(kReason, compact ? "IDS_CDW_MainSelect_Reason" : "IDS_CDW_MainSelect_Verbose_Reason");
            Fit(kNotes[0], "IDS_CDW_MainSelect_Find_Note");
            Fit(kNotes[1], "IDS_CDW_MainSelect_RC_Note");
            Fit(kNotes[2], "IDS_CDW_MainSelect_CreateSelfSign_Note");
            Fit(kNotes[3], "IDS_CDW_MainSelect_Refresh_Note");
            const uint32_t offered = TheStep().GetOptions();
            // Both the step's bit and the preference must allow it. The result is kept in
            // selfSigned_, so Enabled() gives the same answer for as long as the page is shown.
            selfSigned_ = (offered & HxPKI::kDiscoverSelfSigned) &&
                          CQvkHandlerPrefs().GetBool("RizOre:SelfSignCertGen", true);
            EnableRtkItem(Item(kSelfSigned), selfSigned_);
            uint32_t choice = TheStep().GetChoice();
            // With no earlier choice the first offered way in this order is preselected. If
            // roaming and self-signed are offered, roaming wins, and kRoam and kExisting are
            // turned on below. If none of the three is offered, the choice stays none and no radio
            // is turned on.
            if (choice == HxPKI::kDiscoverNone)
                for (uint32_t bit : {HxPKI::kDiscoverAtLocation, HxPKI::kDiscoverRoaming,
                                     HxPKI::kDiscoverSelfSigned})
                    if (offered & bit) {
                        choice = bit;
                        break;
                    }
            // All five are cleared first, since only the radios of the current choice are turned
            // on afterwards.
            for (int32_t id : {kFind, kRoam, kRefresh, kSelfSigned, kExisting})
                SetItemOn(Item(id), false);
            if (int32_t radio = RadioOf(choice)) {
                SetItemOn(Item(radio), true);
                // The three sub-choices need their parent on as well, or Enabled() would refuse
                // them.
                if (radio != kSelfSigned) SetItemOn(Item(kExisting), true);
            }
            // Has to follow the radio settings above, because Enabled() reads the state of
            // kExisting from the dialog.
            UpdateGroup();
            for (int32_t id : {kFind, kSelfSigned, kRoam, kRefresh, kExisting})
                Bind(id, &UIChooseDiscoveryWorkflowStep::UpdateGroup);
        } catch (...) {
            ReportQuietly(__LINE__, kWizardSource);
        }
    }

    bool validate(CTarvRtkDialog&) override {
        try {
            // A radio counts only when it is both on and enabled. If kFind is still on from before
            // but kExisting is off, kFind is skipped and kSelfSigned, when on, is taken. If no
            // radio qualifies, the step keeps the choice it had and is validated with that.
            const std::pair<int32_t, uint32_t> radios[] = {{kFind, HxPKI::kDiscoverAtLocation},
                                                           {kSelfSigned, HxPKI::kDiscoverSelfSigned},
                                                           {kRoam, HxPKI::kDiscoverRoaming},
                                                           {kRefresh, HxPKI::kDiscoverByRefresh}};
            for (auto [id, choice] : radios)
                if (ItemOn(Item(id)) && Enabled(id)) {
                    TheStep().SetChoice(choice);
                    break;
                }
            const HxUtil::StepValidation v = TheStep().validate(GetWorkflow());
            // Only this reason gets a message here; for any other refusal the page just returns
            // false.
            if (!v.flag && HxUtil::ToString(v.reason) == HxPKI::kNoCredentialsFound)
                Alert("IDS_CDW_MainSelect_Refresh_Failed");
            return v.flag != 0;
        } catch (...) {
            ReportQuietly(288, kWizardSource);
            return false;
        }
    }
    void commit(CTarvRtkDialog&) override {
        try {
            CompleteStep();
        } catch (...) {
            ReportQuietly(296, kWizardSource);
        }
    }
    // Matches the Bind calls of createItems.
    void destroyItems(CTarvRtkDialog&) override { DropHandlers(); }

    // The ways to an existing ID follow "slex"; each is offered only when its bit is.
    void UpdateGroup() {
        // kSelfSigned is left out because its state is settled once in createItems and does not
        // depend on kExisting.
        for (int32_t id : {kRefresh, kFind, kRoam})
            EnableRtkItem(Item(id), Enabled(id));
    }

private:
    // Whether the page enables the radio now.
    bool Enabled(int32_t id) {
        const uint32_t offered = TheStep().GetOptions();
        const bool existing = ItemOn(Item(kExisting));
        if (id == kSelfSigned) return selfSigned_;
        if (id == kRefresh) return existing;
        if (id == kFind) return existing && (offered & HxPKI::kDiscoverAtLocation);
        return existing && (offered & HxPKI::kDiscoverRoaming);
    }

    // Compares the whole value, not single bits, so it takes one choice and not a mask such as
    // GetOptions() returns. Zero means that no radio belongs to the value.
    static int32_t RadioOf(uint32_t choice) {
        switch (choice) {
        case HxPKI::kDiscoverAtLocation:
            return kFind;
        case HxPKI::kDiscoverRoaming:
            return kRoam;
        case HxPKI::kDiscoverSelfSigned:
            return kSelfSigned;
        case HxPKI::kDiscoverByRefresh:
            return kRefresh;
        default:
            return 0;
        }
    }

    bool selfSigned_ = false;
};

// The label and note of an interface by its identifier; empty texts fall back to the
// interface's own.
struct ChoiceTexts {
    // Must equal the interface's GetID() exactly, including case.
    const char* id;
    const char* label;
    const char* note;
};
// Searched from the top, with the first match used. Different identifiers may share texts, as
// "Orvane_FCP_SSD" and "Orvane_NewP12File" do. An interface without a row here still appears,
// under its own name and description.
constexpr ChoiceTexts kChoiceTexts[] = {
    {"Orvane_MSCAPI_SSD", "IDS_CDW_MSCAPI_SSD_Short", "IDS_CDW_MSCAPI_SSD_Long"},
    {"Orvane_FCP_FL", "IDS_CDW_FCP_FL_Short", "IDS_CDW_FCP_FL_Long"},
    {"Orvane_FCP_SSD", "IDS_CDW_FCP_SSD_Short", "IDS_CDW_FCP_SSD_Long"},
    {"Orvane_P11_FL", "IDS_CDW_P11_FL_Short", "IDS_CDW_P11_FL_Long"},
    {"Orvane_FAW_Import", "IDS_CDW_MainSelectFileToken_Import", "IDS_CDW_MainSelectFile_ImportNote"},
    {"Orvane_FAW_Generate", "IDS_CDW_MainSelectFileToken_AddSelfSign",
     "IDS_CDW_MainSelect_CreateSelfSign_Note"},
    {"Orvane_TAW_Import", "IDS_CDW_MainSelectFileToken_Import", "IDS_CDW_MainSelectToken_ImportNote"},
    {"Orvane_TAW_Generate", "IDS_CDW_MainSelectFileToken_AddSelfSign",
     "IDS_CDW_MainSelect_CreateSelfSign_Note"},
    {"Orvane_NewP12File", "IDS_CDW_FCP_SSD_Short", "IDS_CDW_FCP_SSD_Long"},
    {"Orvane_RC_FL", "IDS_CDW_RCP_FL_Short", "IDS_CDW_RCP_FL_Long"},
};

// For "Orvane_FAW_Import" the label is the bundle text "IDS_CDW_MainSelectFileToken_Import"; if
// that is empty, the search stops and GetName() is used. With note set, the same path ends in
// GetDescription().
CHxText ChoiceText(const HxPKI::IFace& face, bool note) {
    for (const ChoiceTexts& t : kChoiceTexts)
        if (std::strcmp(t.id, face.GetID()) == 0) {
            CHxText text = BundleText(note ? t.note : t.label);
            if (!text.IsEmpty()) return text;
            break;
        }
    return Utf8Text(HxUtil::ToString(note ? face.GetDescription() : face.GetName()).c_str());
}

// How each choice step lists its interfaces and takes the chosen one (an index; the list's
// size for none).
template <class Step> struct IFaceTraits;

// For steps that hand out pointers to their offers and select by index. Faces keeps the order of
// GetOffers(), so a position in its result is the index that Select() takes.
template <class Offer> struct OfferTraits {
    template <class Step> static std::vector<const HxPKI::IFace*> Faces(Step& step) {
        std::vector<const HxPKI::IFace*> out;
        for (Offer* offer : step.GetOffers())
            out.push_back(offer);
        return out;
    }
    template <class Step> static const HxPKI::IFace* Chosen(Step& step) {
        return step.GetSelection();
    }
    template <class Step> static void Choose(Step& step, size_t index) { step.Select(index); }
};
// The primary template has no definition, so a step type without a specialization fails to compile
// when a page is made for it.
template <> struct IFaceTraits<HxPKI::ChooseFindLocationStep> : OfferTraits<HxPKI::IFindLocation> {
    static constexpr const char* kHeader = "IDS_CDW_IFaceSelect_FindNote";
};
template <>
struct IFaceTraits<HxPKI::ChooseSelfSignedDestinationStep>
    : OfferTraits<HxPKI::ISelfSignedDestination> {
    static constexpr const char* kHeader = "IDS_CDW_IFaceSelect_SSNote";
};

// For steps that expose their choices as an iterator range and take the chosen one as an iterator.
template <class Step> struct ChoiceTraits {
    static std::vector<const HxPKI::IFace*> Faces(Step& step) {
        std::vector<const HxPKI::IFace*> out;
        for (auto it = step.ChoicesBegin(), end = step.ChoicesEnd(); !(it == end); ++it)
            out.push_back(&*it);
        return out;
    }
    static void Choose(Step& step, size_t index) {
        auto it = step.ChoicesBegin();
        // The walk stops at the end of the range. With three choices, index 1 gives the second,
        // while index 3 takes three increments and passes ChoicesEnd(), which stands for none.
        for (size_t i = 0, end = Faces(step).size(); i < index && i < end; ++i)
            ++it;
        step.SetChoice(it);
    }
};
template <>
struct IFaceTraits<HxCrypt::ChooseFileAddWorkflowStep>
    : ChoiceTraits<HxCrypt::ChooseFileAddWorkflowStep> {
    static constexpr const char* kHeader = "IDS_CDW_MainSelectFile_Reason1";
    static const HxPKI::IFace* Chosen(HxCrypt::ChooseFileAddWorkflowStep& step) {
        return step.GetChoice();
    }
};
template <>
struct IFaceTraits<PKCS11::ChooseTokenAddWorkflowStep>
    : ChoiceTraits<PKCS11::ChooseTokenAddWorkflowStep> {
    static constexpr const char* kHeader = "IDS_CDW_MainSelectToken_Reason1";
    static const HxPKI::IFace* Chosen(PKCS11::ChooseTokenAddWorkflowStep& step) {
        auto chosen = step.GetChoice();
        // An iterator that is empty or at the end must not be dereferenced; both cases count as no
        // choice.
        return chosen.Get() && !(chosen == step.ChoicesEnd()) ? &*chosen : nullptr;
    }
};

// One page for all four choice steps; what differs between them comes from Traits. Names of the
// base need "this->" because the base class depends on Step and is not searched otherwise.
template <class Step> class IFaceSelectDlg : public UIWorkflowPage<IFaceSelectDlg<Step>, Step> {
    using Traits = IFaceTraits<Step>;
    using Base = UIWorkflowPage<IFaceSelectDlg<Step>, Step>;

public:
    using Base::Base;
    static constexpr const char* kPageSource = kIFaceSource;
    int32_t getResourceID() override { return 20131; }
    bool hasFollowingPanels() override { return true; }

    void createItems(CTarvRtkDialog& dialog) override {
        try {
            this->Keep(dialog);
            // The first kHeader is the dialog item of this file, the second the text name from the
            // traits.
            this->Fit(kHeader, Traits::kHeader);
            const std::vector<const HxPKI::IFace*> faces = Traits::Faces(this->TheStep());
            const HxPKI::IFace* chosen = Traits::Chosen(this->TheStep());
            // Without an earlier choice the first interface is preselected. With an empty list
            // chosen stays null and every row is hidden below.
            if (!chosen && !faces.empty()) chosen = faces.front();
            for (size_t row = 0; row < kRows.size(); ++row) {
                TarvRtkItem radio = this->Item(kRows[row]), note = this->Item(kNotes[row]);
                // Rows without an interface are hidden: with two interfaces, rows 0 and 1 are
                // filled and rows 2 and 3 disappear.
                if (row >= faces.size()) {
                    ShowRtkItem(radio, false);
                    ShowRtkItem(note, false);
                    continue;
                }
                SetRtkItemText(radio, ChoiceText(*faces[row], false).Text());
                // Compares addresses, which works because Faces and Chosen both point at the
                // step's own objects.
                SetItemOn(radio, faces[row] == chosen);
                if (faces[row] == chosen) FocusItem(radio);
                this->SetItemTextAndFit(note, ChoiceText(*faces[row], true).Text(), nullptr, true);
            }
        } catch (...) {
            ReportQuietly(208, kIFaceSource);
        }
    }

    bool validate(CTarvRtkDialog&) override {
        try {
            // The list is fetched again, so a row stands for the right interface only if the step
            // still lists them in the order createItems saw.
            const size_t count = Traits::Faces(this->TheStep()).size();
            size_t index = 0;
            while (index < count && index < kRows.size() && !ItemOn(this->Item(kRows[index])))
                ++index;
            // When the loop passes the last row, no radio is on, and count is sent to mean none.
            // With six interfaces and nothing on, index is 4; sending that would choose the fifth,
            // which has no row. With two interfaces and nothing on, index stops at 2, which
            // already equals count.
            Traits::Choose(this->TheStep(), index < kRows.size() ? index : count);
            return this->StepReady();
        } catch (...) {
            ReportQuietly(233, kIFaceSource);
            return false;
        }
    }
    void commit(CTarvRtkDialog&) override {
        try {
            this->CompleteStep();
        } catch (...) {
            ReportQuietly(241, kIFaceSource);
        }
    }
    // Nothing to drop: this page binds no handlers.
    void destroyItems(CTarvRtkDialog&) override {}
};

template <class Step>
WorkflowPagePtr MakeIFace(HxUtil::Workflow& workflow, std::unique_ptr<Step> step) {
    // The page becomes the owner of the step. The overloads of MakeIFacePage below differ only in
    // the step type, from which Step is deduced.
    return std::make_unique<IFaceSelectDlg<Step>>(workflow, std::move(step));
}

} // namespace

WorkflowPagePtr MakeDiscoveryPage(HxUtil::Workflow& workflow,
                                  std::unique_ptr<HxPKI::ChooseDiscoveryWorkflowStep> step) {
    return std::make_unique<UIChooseDiscoveryWorkflowStep>(workflow, std::move(step));
}
WorkflowPagePtr MakeIFacePage(HxUtil::Workflow& w, std::unique_ptr<HxPKI::ChooseFindLocationStep> s) {
    return MakeIFace(w, std::move(s));
}
WorkflowPagePtr MakeIFacePage(HxUtil::Workflow& w,
                              std::unique_ptr<HxPKI::ChooseSelfSignedDestinationStep> s) {
    return MakeIFace(w, std::move(s));
}
WorkflowPagePtr MakeIFacePage(HxUtil::Workflow& w,
                              std::unique_ptr<HxCrypt::ChooseFileAddWorkflowStep> s) {
    return MakeIFace(w, std::move(s));
}
WorkflowPagePtr MakeIFacePage(HxUtil::Workflow& w,
                              std::unique_ptr<PKCS11::ChooseTokenAddWorkflowStep> s) {
    return MakeIFace(w, std::move(s));
}
