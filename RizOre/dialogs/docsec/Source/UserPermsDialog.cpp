// The document permissions dialog: what one or many recipients may do, a setting shown mixed
// where they differ and written back only when the user set it.
#include "RizOreDialogs/DocSecurityDialogs.h"

#include "DocSecStrings.h"

#include "AlertRecord.h"
#include "CResContext.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "NukEventHandlers.h"
#include "NukItems.h"
#include "RtkDialog.h"
#include "RtkLists.h"
#include "RtkUtils.h"
#include "StringTable.h"
#include "ToolkitSuites.h"

#include <RizOreDialogs/DialogSuiteCalls.h>

#include <cstdint>

namespace {

constexpr const char* kSource = "CRtkUserPerms";
constexpr const char* kNagKey = "wySecAccessibilityNagWarning";
constexpr int32_t kResource = 20208, kClick = 5, kWarningIcon = 2;
// Masked settings are 0 or positive, so -1 cannot be mistaken for one of them. It also serves as
// the value of the "varies" list entries.
constexpr int32_t kMixed = -1;
constexpr int32_t kRestrict = TarvFourCC("Rest"), kAccessibility = TarvFourCC("Acce"),
                  kExtraction = TarvFourCC("Exct"), kChanges = TarvFourCC("Chgd"),
                  kPrinting = TarvFourCC("Prtd");
constexpr int32_t kChangeLevelFillAnnotModify = 24;

namespace E = TarvRtkEntrySuite;

// The entry's user data slot carries the number itself, not a pointer to it, so there is nothing
// to free. Going through intptr_t keeps the sign, which lets kMixed come back as -1.
void SetEntryValue(TarvRtkEntry entry, int32_t value) {
    if (entry)
        SuiteEntry<E::SetUserDataProc>(GetRtkEntrySuite(), E::kSetUserData)(
            entry, reinterpret_cast<void*>(static_cast<intptr_t>(value)));
}
int32_t EntryValue(TarvRtkEntry entry) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(
        SuiteEntry<E::GetUserDataProc>(GetRtkEntrySuite(), E::kGetUserData)(entry)));
}

// Each setting is held as the value all bytes share, or kMixed. CreateItems shows the settings,
// the click handlers change just the controls, and Commit compares the controls with the settings
// before it rewrites the bytes. Until then the caller's bytes stay as they were, which is why
// Cancel has nothing to undo.
class CRtkUserPerms : public CTarvRtkDialogMem {
public:
    // Reads the first byte at once, so the range must not be empty; RunRtkUserPermsDialog checks
    // that. For 211 and 0x13, accessibility, extraction and change level 16 agree, while printing
    // (64 and 0) and the restriction become kMixed.
    CRtkUserPerms(const PermissionByteIterator& first, const PermissionByteIterator& last)
        : CTarvRtkDialogMem("Dialog:userPerms"), first_(first.Clone()), last_(last.Clone()) {
        const uint8_t b = *first_->Get();
        accessibility_ = b & 1;
        extraction_ = (b >> 1) & 1;
        changes_ = b & 28;
        printing_ = b & 96;
        // Bit 7 means not restricted, so the box shows its inverse.
        restrict_ = (b & 128) ? 0 : 1;
        allDefault_ = b == kUnrestrictedPermissions;
        holds24_ = changes_ == kChangeLevelFillAnnotModify;
        auto it = first_->Clone();
        for (it->Advance(); !it->Equals(*last_); it->Advance()) {
            const uint8_t v = *it->Get();
            Merge(accessibility_, v & 1);
            Merge(extraction_, (v >> 1) & 1);
            Merge(changes_, v & 28);
            Merge(printing_, v & 96);
            Merge(restrict_, (v & 128) ? 0 : 1);
            if (v != kUnrestrictedPermissions) allDefault_ = false;
            // Recorded apart from changes_, because merging 24 with another level leaves kMixed
            // and the list could no longer tell that a recipient holds 24.
            if ((v & 28) == kChangeLevelFillAnnotModify) holds24_ = true;
        }
    }
    ~CRtkUserPerms() override { handlers_.Clear(); }

    bool Run(TarvUiWindow parent) {
        // The answer stays false when Commit does not run or finds each control at its starting
        // value.
        HX_HOST_CALL(kSource,
                     RunModal(false, DialogPluginRef(), parent, "rtkUserPerms", kResource, 0, 0));
        return changed_;
    }

    void CreateItems() override {
        // All three boxes get the third state, even where the recipients agree, so a user who
        // ticked a mixed box can return it to mixed.
        for (int32_t id : {kRestrict, kAccessibility, kExtraction})
            CNukCheckBox(ItemByID(id)).SetTriStateMode(1);
        SetTriState(kRestrict, restrict_);
        SetTriState(kAccessibility, accessibility_);
        SetTriState(kExtraction, extraction_);

        TarvRtkItem changes = ItemByID(kChanges);
        if (changes_ == kMixed) AddEntry(changes, "IDS_USER_PERMS_VARIES", kMixed, true);
        // A level outside the list, such as 20, selects no entry here; Commit then finds no
        // selection and leaves the bits alone.
        for (int32_t level : {0, 4, 8, 12, 16})
            AddEntry(changes, ChangeLevelString(level), level, changes_ == level);
        // The level the model gives for filling, annotating and modifying without assembly is
        // offered only to recipients that hold it.
        if (holds24_)
            AddEntry(changes, ChangeLevelString(kChangeLevelFillAnnotModify),
                     kChangeLevelFillAnnotModify, changes_ == kChangeLevelFillAnnotModify);

        TarvRtkItem printing = ItemByID(kPrinting);
        if (printing_ == kMixed) AddEntry(printing, "IDS_USER_PERMS_VARIES", kMixed, true);
        // Uses the change list's text for level 0, not PrintLevelString(0). UpdateRestrictState
        // selects level 0 in both lists by this one text, so the two places must change together.
        AddEntry(printing, ChangeLevelString(0), 0, printing_ == 0);
        AddEntry(printing, PrintLevelString(32), 32, printing_ == 32);
        AddEntry(printing, PrintLevelString(64), 64, printing_ == 64);

        handlers_.Add(this, Dialog(), kRestrict, kClick, &CRtkUserPerms::UpdateRestrictState);
        handlers_.Add(this, Dialog(), kExtraction, kClick, &CRtkUserPerms::OnExtractChanged);
        handlers_.Add(this, Dialog(), kAccessibility, kClick,
                      &CRtkUserPerms::OnAccessibilityChanged);
        // Called once by hand, after the items have their values, so the enabled states match
        // before the first click.
        UpdateRestrictState();
    }
    bool Validate() override { return true; }
    // First takes over the controls, then writes the settings to each byte. A setting still at
    // kMixed is skipped, so each recipient keeps its own bits for it.
    void Commit() override {
        Take(restrict_, GetTriState(kRestrict));
        Take(accessibility_, GetTriState(kAccessibility));
        Take(extraction_, GetTriState(kExtraction));
        // A list with no entry selected keeps its setting.
        if (TarvRtkEntry e = GetSelectedRtkEntry(ItemByID(kChanges))) Take(changes_, EntryValue(e));
        if (TarvRtkEntry e = GetSelectedRtkEntry(ItemByID(kPrinting)))
            Take(printing_, EntryValue(e));
        if (!changed_) return;
        for (auto it = first_->Clone(); !it->Equals(*last_); it->Advance()) {
            uint8_t& b = *it->Get();
            // Without restriction the whole byte becomes 211, whatever the other controls hold.
            if (restrict_ == 0) {
                b = kUnrestrictedPermissions;
                continue;
            }
            // With the restriction left mixed, unrestricted recipients stay whole: setting basic
            // printing on 211 and 0x13 gives 211 and 0x33.
            if (restrict_ == kMixed && b == kUnrestrictedPermissions) continue;
            // Clears bit 7 first, then the fields follow. Ticking the restriction on 211 goes 83,
            // 83, 81, 65 and ends at 1, with just accessibility left.
            if (restrict_ == 1) b &= ~128u;
            if (accessibility_ != kMixed) b = static_cast<uint8_t>((b & ~1u) | accessibility_);
            if (extraction_ != kMixed) b = static_cast<uint8_t>((b & ~2u) | (extraction_ << 1));
            if (changes_ != kMixed) b = static_cast<uint8_t>((b & ~28u) | changes_);
            if (printing_ != kMixed) b = static_cast<uint8_t>((b & ~96u) | printing_);
        }
    }
    void DestroyItems() override { handlers_.Clear(); }

    // Enables the four settings unless the restriction is off; mixed counts as on, since some
    // recipients are restricted.
    void UpdateRestrictState() {
        const int32_t r = GetTriState(kRestrict);
        const bool on = r != 0;
        for (int32_t id : {kAccessibility, kExtraction, kChanges, kPrinting}) {
            TarvRtkItem item = ItemByID(id);
            RtkItemSuite_Entry35(&item, on);
        }
        // When every byte was 211, the controls still show full permissions, so the first
        // restriction replaces them with accessibility alone. Clearing the flag keeps a later
        // untick and tick from wiping what the user has chosen since.
        if (on && allDefault_) {
            SetTriState(kAccessibility, 1);
            SetTriState(kExtraction, 0);
            const std::u16string none = UnitsOfString(ChangeLevelString(0));
            SelectRtkListEntryByText(ItemByID(kChanges), none);
            SelectRtkListEntryByText(ItemByID(kPrinting), none);
            allDefault_ = false;
        }
    }
    // Extraction implies accessibility. Unticking it, or making it mixed, leaves the accessibility
    // box as it is.
    void OnExtractChanged() {
        if (GetTriState(kExtraction) == 1) SetTriState(kAccessibility, 1);
    }
    void OnAccessibilityChanged() {
        if (GetTriState(kAccessibility) != 0) return;
        // Must come before the check of warned_, or a second untick in the same run would leave
        // extraction on without accessibility.
        SetTriState(kExtraction, 0);
        if (warned_) return;
        // A nonzero stored answer suppresses the alert across runs, while warned_ covers the
        // current run. The box's state is stored after each alert, so a tick is what the next run
        // reads.
        if (HX_HOST_CALL(kSource, HostEntry<TarvUiAlert::ReadAnswerProc>(
                                      gTarvViewHFT, TarvUiAlert::kReadAnswer)(kNagKey)) == 0) {
            CAlertRecord a;
            CAlertScope scope(a);
            AlertSetTitleFromID(a, StringTableNumber("IDS_TARVSEC_ALERT_TITLE"));
            AlertSetMessageFromID(a, StringTableNumber("IDS_SECURITY_ACCESSIBILITYWARNING"));
            AlertSetIcon(a, kWarningIcon);
            AlertUseButton(a, 1);
            AlertUseCheckBox(a, false);
            AlertShow(a, nullptr);
            const int32_t ticked = AlertCheckBoxValue(a) ? 1 : 0;
            HX_HOST_CALL(kSource, HostEntry<TarvUiAlert::StoreAnswerProc>(
                                      gTarvViewHFT, TarvUiAlert::kStoreAnswer)(kNagKey, ticked));
        }
        warned_ = true;
    }

private:
    // Once mixed stays mixed: values are never -1, so 1, 0, 1 ends at kMixed even though the last
    // value matches the first.
    static void Merge(int32_t& combined, int32_t value) {
        if (combined != value) combined = kMixed;
    }
    // Compares the final state with the starting one, so a control changed and then put back does
    // not count as a change.
    void Take(int32_t& setting, int32_t shown) {
        if (shown == setting) return;
        setting = shown;
        changed_ = true;
    }
    // The check box uses 2 for its third state where the settings use -1; GetTriState translates
    // back.
    void SetTriState(int32_t id, int32_t value) {
        CNukCheckBox(ItemByID(id)).SetValue(value == kMixed ? 2 : value);
    }
    int32_t GetTriState(int32_t id) {
        int32_t v = 1;
        CNukCheckBox(ItemByID(id)).GetValue(&v);
        return v == 0 ? 0 : v == 1 ? 1 : kMixed;
    }
    static void AddEntry(TarvRtkItem list, int32_t stringID, int32_t value, bool select) {
        SetEntryValue(AppendRtkListEntryFromResource(list, stringID, select, 0), value);
    }
    static void AddEntry(TarvRtkItem list, const char* name, int32_t value, bool select) {
        AddEntry(list, StringTableNumber(name), value, select);
    }

    // Clones of the caller's positions. Loops advance a further clone, so first_ still marks the
    // start when Commit runs.
    std::unique_ptr<PermissionByteIterator> first_, last_;
    int32_t restrict_ = 0, accessibility_ = 0, extraction_ = 0, changes_ = 16, printing_ = 64;
    bool changed_ = false, warned_ = false, allDefault_ = true, holds24_ = false;
    CNukEventHandlers<CRtkUserPerms> handlers_;
};

} // namespace

bool RunRtkUserPermsDialog(const DialogParentContext& context, const PermissionByteIterator& first,
                           const PermissionByteIterator& last) {
    // An empty range has no first byte to show.
    if (first.Equals(last)) return false;
    // Declared before the dialog, so it is destroyed after it.
    StRtkResourceContext resources;
    CRtkUserPerms dialog(first, last);
    return dialog.Run(context.parent);
}
