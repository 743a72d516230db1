// The signature appearance editor and its preview.
#include "RizOreDialogs/EditSigAP.h"

#include "CHxText.h"
#include "CResContext.h"
#include "CaughtFailure.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "Jq_TimeDate.h"

#include <HxUtil/Base.h>
#include <RizOreDialogs/HostCallWrappers.h>
#include "RtkLists.h"
#include "RtkUtils.h"
#include "StringTable.h"
#include "ToolkitSuites.h"
#include "HostProc.h"

#include <RizOreDialogs/DialogSuiteCalls.h>
#include <RizOreDialogs/ResourceAlert.h>
#include <RizOreDialogs/ScratchFieldScript.h>
#include <RizOre/Appearances/APIconFile.h>

#include <TarvDateHFT.h>
#include <TarvFormsHFT.h>
#include <TarvUiViewer.h>

#include <algorithm>

namespace {

// Runs the modal editor for one appearance and keeps the caller's object in step with the
// controls. CreateItems fills the controls through ShowOptions; an option change arrives in
// Notify, which takes it into the appearance and calls UpdatePreview; Commit reads the options
// once more and sets the name. Edits go straight into the caller's object, so after Cancel the
// return value has to tell the caller not to keep them. The preview is made late: the first
// drawing creates its document and form, and later changes only rebuild the form.
constexpr const char* kSource = "CRtkEditSigAP";
constexpr int32_t kResource = 20205, kOK = 1, kCancel = 2;
// One in 16.16 fixed point: a size of 100 is held as 6553600.
constexpr int32_t kFixedOne = 0x10000;
constexpr int32_t kNameLength = 256;

// The array bound takes four characters and the closing zero, so a code of another length does not
// compile.
constexpr int32_t Id(const char (&s)[5]) {
    return TarvFourCC(s);
}
// The position in this array is the index given to GetShow and SetShow, so the order must follow
// the kAP item numbers.
constexpr int32_t kShowItems[kAPItems] = {Id("tnam"), Id("tdnm"), Id("trea"), Id("tloc"),
                                          Id("tdat")};
// The position is the stored direction value: 0 for "paut", 1 for "prtl", 2 for "pltr".
constexpr int32_t kDirections[3] = {Id("paut"), Id("prtl"), Id("pltr")};
constexpr int32_t kCaptions[] = {Id("cpic"), Id("cnam"), Id("ctex"), Id("ttit"),
                                 Id("tpim"), Id("tpsh"), Id("ttsh"), Id("ctxp")};
constexpr int32_t kName = Id("apnm"), kPicture = Id("pict"), kLabels = Id("tlab"),
                  kLogo = Id("logo"), kDigits = Id("digi"), kNone = Id("rad1"),
                  kGraphic = Id("rad2"), kNameGraphic = Id("rad3"), kImport = Id("pdfB");

} // namespace

CEditSigAPPreview::CEditSigAPPreview(TarvRtkItem item, CRtkEditSigAP* dialog)
    : BaseRtkItem(item, dialog), owner_(dialog) {
    attach(item, nullptr, true);
}

void CEditSigAPPreview::draw(TarvRtkPort context) {
    if (owner_) owner_->DrawPreview(*this, context);
}

CRtkEditSigAP::CRtkEditSigAP(CAPIconData& appearance)
    : CTarvRtkDialogMem("Dialog:cert"), appearance_(appearance) {
    digits_.Fill(0);
}

CRtkEditSigAP::~CRtkEditSigAP() {
    // The appearance outlives the preview document it was drawn into.
    if (previewSig_) {
        // This body runs before the members are destroyed, so the appearance lets go of the
        // document while previewSig_ still exists.
        appearance_.access = nullptr;
        appearance_.doc = nullptr;
    }
}

// Takes whole units and holds them as 16.16, so 300 becomes 19660800; a value must stay below
// 32768 to fit. A zero in either leaves the size open, and DrawPreview then derives both from the
// picture.
void CRtkEditSigAP::SetPreviewSize(int32_t width, int32_t height) {
    previewWidth_ = width * kFixedOne;
    previewHeight_ = height * kFixedOne;
}

// hasFieldRecord_ tells a record that was given from the zeroed default, so that
// CreatePreviewField can pass null when there is none. The preview document is made later, at the
// first drawing, so doc must still be valid then.
void CRtkEditSigAP::SetTextParams(const TarvSigTextParams& params, TarvPDDoc doc) {
    fieldRecord_ = params;
    hasFieldRecord_ = true;
    fieldContext_ = doc;
}

int32_t CRtkEditSigAP::Run(TarvPDDoc) {
    return RunRtkEditSigAPDialog(*this) ? 1 : 0;
}

bool RunRtkEditSigAPDialog(CRtkEditSigAP& dialog) {
    // Stays in scope for the whole modal run, which finds its dialog by resource number.
    StRtkResourceContext context;
    const int32_t ended = HX_HOST_CALL(
        kSource, dialog.RunModal(false, DialogPluginRef(), nullptr, "rtkEditSigAP", kResource, 0, 0));
    return ended != kCancel;
}

// An item the dialog lacks reads as off here, and Set and Enable pass over it, so callers need no
// check of their own.
bool CRtkEditSigAP::On(int32_t id) {
    TarvRtkItem item = ItemByID(id);
    return item && RtkItemSuite_Entry93(&item);
}
void CRtkEditSigAP::Set(int32_t id, bool on) {
    TarvRtkItem item = ItemByID(id);
    if (item) RtkItemSuite_Entry92(&item, on);
}
void CRtkEditSigAP::Enable(int32_t id, bool on) {
    TarvRtkItem item = ItemByID(id);
    if (item) RtkItemSuite_Entry35(&item, on);
}

void CRtkEditSigAP::CreateItems() {
    const bool editable = editable_ != 0;
    TarvRtkItem name = ItemByID(kName);
    SetRtkItemText(name, appearance_.GetDisplayName().Text());
    if (name) RtkItemCall81(&name, kNameLength);
    Enable(kName, editable);

    TarvRtkItem digits = ItemByID(kDigits);
    if (editable && !digits_.Sets().empty()) {
        for (const CHxText& set : digits_.Sets()) {
            TarvRtkEntry e = AppendRtkListEntry(digits, set.Text(), false, 0);
            if (e)
                RtkEntrySuiteEntry<TarvRtkEntrySuite::SetUserDataProc>(
                    TarvRtkEntrySuite::kSetUserData)(e, reinterpret_cast<void*>(1));
        }
        // The entries must be in the list before ShowOptions runs, because it selects the set that
        // belongs to the appearance's own zero digit.
        SelectRtkListEntryByIndex(digits, 0);
    } else {
        Enable(kDigits, false);
    }
    ShowOptions();
    // Captions carry no state, so ShowOptions leaves them out and they change only when nothing
    // may be edited.
    if (!editable)
        for (int32_t id : kCaptions)
            Enable(id, false);
    if (!previewItem_) previewItem_ = std::make_unique<CEditSigAPPreview>(ItemByID(kPicture), this);
    // Comes after ShowOptions because it reads the "rad2" state set there. The button follows that
    // choice even in a non-editable dialog, where ImportGraphic returns at once.
    Enable(kImport, On(kGraphic));
}

// Copies the appearance into the controls, the reverse of ReadOptions. ImportGraphic calls it too,
// after changing or restoring the appearance, so that a later ReadOptions does not write stale
// control states back.
void CRtkEditSigAP::ShowOptions() {
    const bool editable = editable_ != 0;
    for (int i = 0; i < kAPItems; ++i) {
        Set(kShowItems[i], appearance_.GetShow(i));
        Enable(kShowItems[i], editable);
    }
    Set(kLogo, appearance_.logo != 0);
    Enable(kLogo, editable);
    for (int32_t d = 0; d < 3; ++d) {
        Set(kDirections[d], appearance_.direction == d);
        Enable(kDirections[d], editable);
    }
    SelectRtkListEntryByIndex(ItemByID(kDigits), digits_.IndexOfZero(static_cast<uint16_t>(appearance_.zeroDigit)));
    Enable(kDigits, editable);
    // One tick stands for the label flags of all five items and shows the first one's. ReadOptions
    // writes it to each, so an appearance with only the name label on comes out with all five on.
    Set(kLabels, appearance_.GetLabel(kAPName));
    Enable(kLabels, editable);
    const TarvAtom kind = appearance_.kind;
    const bool icon = kind == HostAtom("Icon"), named = kind == HostAtom("Name");
    Set(kGraphic, icon);
    Set(kNameGraphic, named);
    // A kind other than "Icon" and "Name" shows as no graphic, and the next ReadOptions stores it
    // as "None".
    Set(kNone, !icon && !named);
    for (int32_t id : {kNone, kGraphic, kNameGraphic})
        Enable(id, editable);
}

void CRtkEditSigAP::ReadOptions() {
    for (int i = 0; i < kAPItems; ++i)
        appearance_.SetShow(i, On(kShowItems[i]));
    appearance_.logo = On(kLogo) ? 1 : 0;
    // The third direction is not tested: with neither of the first two on, the value is 2.
    appearance_.direction = On(kDirections[0]) ? 0 : On(kDirections[1]) ? 1 : 2;
    if (editable_) {
        const int32_t selected = GetSelectedRtkEntryIndex(ItemByID(kDigits));
        // With no entry selected the digits fall back to 0x30, the ordinary "0".
        appearance_.zeroDigit = selected < 0 ? 0x30 : digits_.ZeroAt(selected);
    } else {
        // A non-editable appearance gets no digit choice, whatever it held before.
        appearance_.zeroDigit = 0;
    }
    const bool labels = On(kLabels);
    for (int i = 0; i < kAPItems; ++i)
        appearance_.SetLabel(i, labels);
    // "Icon" is what remains when neither of the other two radios is on.
    appearance_.kind = HostAtom(On(kNameGraphic) ? "Name" : On(kNone) ? "None" : "Icon");
}

void CRtkEditSigAP::Notify(TarvRtkNotifier notifier) {
    if (RtkNotifierIs(notifier, TarvNotifierType::kUserChanged)) {
        // A change that names no item gets id 0, which matches none of the branches below.
        TarvRtkItem item = SuiteEntry<TarvRtkNotifierSuite::GetItemProc>(
            GetRtkNotifierSuite(), TarvRtkNotifierSuite::kGetItem)(notifier);
        const int32_t id =
            item ? RtkItemSuiteEntry<TarvRtkItemSuite::GetIDProc>(TarvRtkItemSuite::kGetID)(item)
                 : 0;
        try {
            if (id == kNone || id == kGraphic || id == kNameGraphic) {
                // The import button goes with the "rad2" choice, so moving from "rad1" to "rad2"
                // enables it and moving back disables it.
                Enable(kImport, On(kGraphic));
                ReadOptions();
                UpdatePreview();
            } else if (id == kDigits) {
                appearance_.zeroDigit = digits_.ZeroAt(GetSelectedRtkEntryIndex(ItemByID(kDigits)));
                UpdatePreview();
            } else if (id == kImport) {
                // No ReadOptions here: ImportGraphic sets the kind itself and refreshes controls
                // and preview.
                ImportGraphic();
            } else if (id == kLabels || id == kLogo ||
                       std::find(std::begin(kShowItems), std::end(kShowItems), id) !=
                           std::end(kShowItems) ||
                       std::find(std::begin(kDirections), std::end(kDirections), id) !=
                           std::end(kDirections)) {
                ReadOptions();
                UpdatePreview();
            }
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "updating the preview");
        }
    }
    // Still reached after a failed preview update, because the catch above ends the failure there.
    CTarvRtkDialogMem::Notify(notifier);
}

// Makes the document the preview is drawn into. The state becomes 1 only when that worked; a
// failure is logged and leaves 0, so the next UpdatePreview tries again, reusing a previewSig_
// that already exists.
void CRtkEditSigAP::CreatePreviewField() {
    try {
        if (!previewSig_) previewSig_ = std::make_unique<CAPPreviewSig>();
        CScratchFieldScript script;
        // The size goes back to whole units here, 19660800 to 300, and a fraction is dropped.
        CAPIconDraw::CreatePreviewDocument(script, *previewSig_, nullptr,
                                           previewWidth_ / kFixedOne, previewHeight_ / kFixedOne,
                                           hasFieldRecord_ ? &fieldRecord_ : nullptr,
                                           CPDDoc(fieldContext_));
        previewState_ = 1;
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "making the preview document");
    }
}

// Builds the form for the appearance as it now stands. The first call goes from state 0 through 1
// to 2; a later one starts at 2 and skips the document. If SetAppearance throws, neither the count
// nor the state moves, and the caller has to catch it.
void CRtkEditSigAP::UpdatePreview() {
    if (previewState_ < 1) {
        CreatePreviewField();
        if (previewState_ < 1) return;
    }
    previewSig_->SetAppearance(&appearance_);
    ++builds_;
    previewState_ = 2;
    TarvRtkItem picture = ItemByID(kPicture);
    if (picture) RtkItemCall54(&picture);
}

// Called for each drawing of the picture. It builds the preview if there is none yet, then draws
// the finished form scaled into the picture; once the state is 2 it only draws.
void CRtkEditSigAP::DrawPreview(CEditSigAPPreview& item, TarvRtkPort port) {
    TarvRtkDrawer drawer = nullptr;
    try {
        TarvRtkItem picture = item.Item();
        TarvRtkRect own{0, 0, 0, 0};
        RtkItemCall42(&picture, &own);
        const int32_t* at = item.rect(); // left, top in the window
        // The item's own rectangle is shifted by its place in the window. With left 10, top 20 and
        // an own size of 204 by 104, bounds run from 10 to 214 across and 20 to 124 down, and the
        // inset below leaves w 200 and h 100.
        TarvRtkRect bounds{static_cast<int16_t>(at[1] + own.top), static_cast<int16_t>(at[0] + own.left),
                           static_cast<int16_t>(at[1] + own.bottom),
                           static_cast<int16_t>(at[0] + own.right)};
        drawer = RtkDrawerSuiteEntry<TarvRtkDrawerSuite::CreateProc>(TarvRtkDrawerSuite::kCreate)(
            port, &bounds, 0);
        RtkDrawerCall17(&drawer, 1);
        RtkDrawerCall26(&drawer, &bounds);
        TarvRtkRect inset{static_cast<int16_t>(bounds.top + 2), static_cast<int16_t>(bounds.left + 2),
                          static_cast<int16_t>(bounds.bottom - 2),
                          static_cast<int16_t>(bounds.right - 2)};
        const int32_t w = inset.right - inset.left, h = inset.bottom - inset.top;
        if (previewState_ <= 1) {
            // The size must be settled before UpdatePreview, since the document is made with it.
            // The height becomes 100 and the width 100 * w / h, so an area of 200 by 100 gives 200
            // and a square one gives 100.
            if ((previewWidth_ == 0 || previewHeight_ == 0) && w > 0 && h > 0) {
                previewHeight_ = 100 * kFixedOne;
                previewWidth_ = APFixedMul(100 * kFixedOne,
                                           APFixedDiv(w * kFixedOne, h * kFixedOne));
            }
            // Caught here and not by the outer handler, so that a failed build still lets the
            // drawing below begin and end.
            try {
                UpdatePreview();
            } catch (...) {
                LogCaughtFailure(kSource, __LINE__, "updating the preview");
            }
        }
        // The order here is left, top, right, bottom, unlike TarvRtkRect, which starts with top.
        const int32_t r[4] = {inset.left, inset.top, inset.right, inset.bottom};
        void* context = HostEntry<TarvUiUserInterface::BeginDrawingProc>(
            gTarvViewUserInterfaceHFT, TarvUiUserInterface::kBeginDrawing)(drawer, r);
        if (context) {
            if (previewSig_ && !previewSig_->last.IsNull() && previewWidth_ > 0 &&
                previewHeight_ > 0 && w > 0 && h > 0) {
                // Scaled to fit, centred, y downwards.
                const int64_t sx = int64_t{w} * kFixedOne * kFixedOne / previewWidth_,
                              sy = int64_t{h} * kFixedOne * kFixedOne / previewHeight_;
                // The smaller scale makes the whole form fit. A preview of 300 by 50 in an area of
                // 200 by 100 gives sx 43690 and sy 131072, so s is 43690, about 0.67.
                const int64_t s = std::min(sx, sy);
                const int64_t dw = s * previewWidth_ / kFixedOne, dh = s * previewHeight_ / kFixedOne;
                // The vertical scale is negative, so the offset names the form's bottom edge: in
                // the same example dh is about 33.3, the offset (100 + 33.3) / 2 = 66.7, and the
                // form reaches up to 33.3.
                const TarvFixedMatrix m{static_cast<int32_t>(s), 0, 0, static_cast<int32_t>(-s),
                                        static_cast<int32_t>((int64_t{w} * kFixedOne - dw) / 2),
                                        static_cast<int32_t>((int64_t{h} * kFixedOne + dh) / 2)};
                HostEntry<TarvForms::DrawFormProc>(gFormsHFT, TarvForms::kDrawForm)(
                    previewSig_->last.Value(), context, &m);
            }
            // Also ends a drawing in which there was no form to draw.
            HostEntry<TarvUiUserInterface::EndDrawingProc>(gTarvViewUserInterfaceHFT,
                                                           TarvUiUserInterface::kEndDrawing)(context);
        }
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "drawing the preview");
    }
    // Placed after the catch so that the drawer is disposed of when drawing failed as well; an
    // error from the disposal itself is swallowed.
    if (drawer)
        SwallowHostErrors([&] {
            RtkDrawerSuiteEntry<TarvRtkDrawerSuite::DisposeProc>(TarvRtkDrawerSuite::kDispose)(
                drawer);
        });
}

void CRtkEditSigAP::ImportGraphic() {
    if (!editable_) return;
    try {
        CHxText title(static_cast<uint16_t>(StringTableNumber("IDS_SELECT_PICTURE_TITLE")));
        int32_t length = 0;
        const HostBufferHolder bytes{title.GetBytes(&length, TextEncoding::Utf8)};
        std::string titleBytes(bytes ? bytes.get() : "",
                               bytes ? static_cast<size_t>(std::max(0, length)) : 0);
        if (titleBytes.size() > 256) titleBytes.resize(256);
        // The graphic is imported into the appearance file's own document, so an appearance
        // without an open file cannot take one; the throw ends in the report below.
        CPDDoc graphics = appearance_.file ? appearance_.file->Document() : CPDDoc();
        if (graphics.IsEmpty())
            throw general_error(static_cast<uint32_t>(StringTableNumber("IDS_ErrIconfileNotOpen")),
                                kSource, __LINE__);
        TarvQelObj object{0, 0};
        const TarvBool32 ok = HX_HOST_CALL(
            kSource, HostEntry<TarvForms::ImportGraphicProc>(gFormsHFT, TarvForms::kImportGraphic)(
                         graphics.Doc(), titleBytes.c_str(), &object));
        CQelObj graphic(object);
        // A refused import and an object of another type are treated alike: an alert, and the
        // appearance stays as it was.
        if (!ok || graphic.GetType() != 8) {
            ShowWyAlertExResource(2, 1, StringTableNumber("IDS_ERR_SIG_APPEARANCE_IMPORT"), nullptr,
                                  0, nullptr);
            return;
        }
        // Both values are kept before either is changed, so that the handler below can put them
        // back together.
        const TarvAtom oldKind = appearance_.kind;
        const CQelObj oldGraphic = appearance_.graphic;
        appearance_.kind = HostAtom("Icon");
        appearance_.graphic = graphic;
        try {
            ShowOptions();
            UpdatePreview();
        } catch (...) {
            // The old values go back first; then controls and preview are refreshed from them, so
            // that all three agree again. The throw turns the first failure into the import
            // message, which the outer handler reports.
            appearance_.kind = oldKind;
            appearance_.graphic = oldGraphic;
            ShowOptions();
            UpdatePreview();
            throw general_error(
                static_cast<uint32_t>(StringTableNumber("IDS_ERR_SIG_APPEARANCE_IMPORT")), kSource,
                __LINE__);
        }
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

void CRtkEditSigAP::Commit() {
    // Must run while the items still exist, since the final states are read from them.
    ReadOptions();
    CHxText name;
    GetRtkItemText(ItemByID(kName), name.Text());
    // An empty name is replaced by the "IDS_Created" text with the current date in place of its
    // token; when the host gives no date text, the token is replaced by nothing.
    if (name.IsEmpty()) {
        name = CHxText(static_cast<uint16_t>(StringTableNumber("IDS_Created")));
        CHxDate now;
        now.SetToNow();
        const HostBufferHolder text{HX_HOST_CALL(
            kSource, HostEntry<TarvHxDate::FormatProc>(gHxExtraHFT, TarvHxDate::kFormat)(
                         now.Handle(), 2))};
        std::string bytes = text ? text.get() : "";
        name.ReplaceToken("%sDATE%", CHxText(bytes.data(), static_cast<int32_t>(bytes.size()),
                                             TextEncoding::Utf8));
    }
    appearance_.name = name;
    appearance_.displayTitle = name;
}

void CRtkEditSigAP::DestroyItems() {
    // Only the item goes with the dialog's items; previewSig_ stays until the destructor, which
    // detaches the appearance from it.
    previewItem_.reset();
}
