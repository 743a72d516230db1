// The appearance preview of the signing dialog.
#include "AppearancePreview.h"

#include "CaughtFailure.h"

#include <RizOreDialogs/ScratchFieldScript.h>

#include "CQelDoc.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include <RizOreDialogs/DialogSuiteCalls.h>

#include <RizOre/Appearances/APIconFile.h>
#include <RizOre/Appearances/APSign.h>
#include <RizOre/Fields/CSigField.h>
#include <RizOre/DSS/DSSig.h>
#include <RizOre/SigDict/SigErrors.h>

#include <HxUtil/Text.h>
#include <Jq_TimeDate.h>

#include <HxCrypt/Certificates/CertParty.h>

#include <TarvFormsHFT.h>
#include <TarvPDModelHFT.h>

#include <cstdlib>
#include <optional>
#include <cstring>

namespace {

constexpr const char* kSource = "CGetSigningParams";
// One in 16.16 fixed point, the unit of the box sizes and of the drawing matrix below.
constexpr int32_t kFixedOne = 0x10000;
constexpr int32_t kBoxHeight = 100;

// The signature layer's appearance file, open while this lives (opened here when it was not).
class OpenAppearanceFile {
public:
    // opened_ is true just when this object acquired the file. If it was open already, its earlier
    // user keeps it open after this object goes.
    explicit OpenAppearanceFile(CAPIconFile& file)
        : file_(file), opened_(!file_.IsOpen() && file_.Acquire(false, false)) {}
    OpenAppearanceFile(const OpenAppearanceFile&) = delete;
    ~OpenAppearanceFile() {
        try {
            // Exceptions stop here, since one leaving a destructor ends the program.
            if (opened_) file_.Release();
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "releasing the appearance file");
        }
    }
    // The saved appearance into data; one that cannot be loaded raises "IDS_ErrParameter".
    void Load(CAPIconData& data, int32_t index) {
        // The constructor does not report a failed Acquire; it surfaces here as the same error as
        // a failed load.
        if (!file_.IsOpen() || !file_.Load(data, index))
            throw general_error(SigIds("IDS_ErrParameter"), kSource, __LINE__);
    }

private:
    CAPIconFile& file_;
    bool opened_;
};

CHxText PartyText(const HxCrypt::CCert& cert, bool dn) {
    const HxUtil::STLBasicString s =
        HxUtil::ToString(dn ? HxCrypt::getPartyDN(cert, true) : HxCrypt::getPartyCN(cert, true));
    return CHxText(s.data(), static_cast<int32_t>(s.size()), TextEncoding::Utf8);
}

} // namespace

void CScratchFieldScript::AddField(CPDDoc doc, const char* name, const char* type, int32_t page,
                                   const int32_t rect[4]) {
    (void)type;
    // Builds one dictionary that serves as both form field and page widget, which PDF allows for a
    // field with a single widget. The field is a signature whatever type is passed.
    CQelDoc qel(doc.GetQelDoc());
    TarvPDPage p = doc.AcquirePage(page);
    // The page's dictionary is fetched while the page is held; after the release the code works on
    // the dictionary alone.
    CQelObj pageDict(
        HostEntry<TarvPDModel::PageObjProc>(gPDModelHFT, TarvPDModel::kPageObj)(p));
    HostEntry<TarvPDModel::ReleasePageProc>(gPDModelHFT, TarvPDModel::kReleasePage)(p);
    CQelObj widget = qel.NewDict(8, true);
    auto name_ = [&](const char* n) { return qel.NewName(QelAtom(n), false); };
    widget.DictPut(QelAtom("Type"), name_("Annot"));
    widget.DictPut(QelAtom("Subtype"), name_("Widget"));
    widget.DictPut(QelAtom("FT"), name_("Sig"));
    widget.DictPut(QelAtom("T"), qel.NewString(name, static_cast<int32_t>(std::strlen(name)),
                                               false, false));
    CQelObj r = qel.NewArray(4, false);
    // Elements 1 and 3 change places, because a PDF rectangle lists the lower left corner and then
    // the upper right: {0, 100, 200, 0} becomes [0 0 200 100].
    for (int32_t k : {rect[0], rect[3], rect[2], rect[1]})
        r.ArrayPut(r.ArrayLength(), qel.NewInteger(k, false));
    widget.DictPut(QelAtom("Rect"), r);
    widget.DictPut(QelAtom("P"), pageDict);
    CQelObj annots = qel.NewArray(1, false), fields = qel.NewArray(1, false);
    // The same widget goes into both lists: the page's annotations make it visible there, the
    // form's fields make it a field.
    annots.ArrayPut(0, widget);
    fields.ArrayPut(0, widget);
    pageDict.DictPut(QelAtom("Annots"), annots);
    CQelObj form = qel.NewDict(1, false);
    form.DictPut(QelAtom("Fields"), fields);
    qel.GetRoot().DictPut(QelAtom("AcroForm"), form);
}

CApPreviewDrawer::CApPreviewDrawer(const SigningWorkflow& workflow, TarvRtkItem item)
    : CNukPictureStatic(item), workflow_(workflow), rtkItem_(item) {
    TarvRtkRect r{0, 0, 0, 0};
    NukVisualObjectSuite_Entry5(*this, CNukItem::properties()[1], &r);
    bounds_[0] = r.left;
    bounds_[1] = r.top;
    // The item's right and bottom count as inside it, so the stored edges lie one past them: left
    // 10 and right 209 give 10 and 210, and an offscreen 200 wide.
    bounds_[2] = r.right + 1;
    bounds_[3] = r.bottom + 1;
    setOffscreen(1, r.right - r.left + 1, r.bottom - r.top + 1, 32);
    // Both handlers get this object as their client data, so the registrations must not outlive
    // it; the destructor removes them.
    addDrawHandler(kTarvNukEventDraw, &DrawProc, this, &drawRegistration_);
    addHandler(kTarvNukEventGoingAway, &GoneProc, this, &goneRegistration_);
}

CApPreviewDrawer::~CApPreviewDrawer() {
    try {
        // A registration of 0 means there is nothing to remove, either because it was never made
        // or because GoneProc cleared it.
        if (drawRegistration_) removeDrawHandler(drawRegistration_);
        if (goneRegistration_) removeHandler(goneRegistration_);
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "removing the draw handlers");
    }
}

void CApPreviewDrawer::setAppearance(int32_t index, const HxCrypt::CCert* certificate,
                                     const CHxText& reason, const CHxText& location) {
    try {
        // The new data is filled apart from data_ and moved in at the end. A saved appearance that
        // fails to load throws before index_ changes, so the preview keeps what it had.
        auto data = std::make_unique<CAPIconData>();
        // An index of -1 stands for no saved appearance: the data starts from defaults with the
        // kind "Name", and the appearance file is not opened.
        if (index == -1) {
            data->kind = HostAtom("Name");
        } else {
            OpenAppearanceFile file(workflow_.getAppearanceFile());
            file.Load(*data, index);
        }
        index_ = index;
        std::vector<std::string> labels;
        for (int32_t variant : {0, 1}) {
            const CHxText label = workflow_.getLabelText(variant);
            // Variants without text are skipped, so the list holds none, one or two labels.
            if (!label.Text() || label.IsEmpty()) continue;
            const HxUtil::STLBasicString u8 = HxUtil::ToString(HxUtil::CText(label.Text(), true));
            labels.emplace_back(u8.data(), u8.size());
        }
        data->AddTexts(APTextList(labels).data());
        data->logoStream = GetBuiltInLogoStream();
        data->logoBBox = GetBuiltInLogoBBox();
        // A certifying signature names its signer as the document's author.
        data->items.authorLabel = workflow_.isCertification() ? 1 : 0;
        CHxDate now;
        now.SetToNow();
        data->SetDate(now.Handle());
        // Without a certificate the name and distinguished name stay as they were loaded or
        // defaulted; empty reason and location texts below are passed over likewise.
        if (certificate) {
            data->items.value[kAPName] = PartyText(*certificate, false);
            data->items.value[kAPDN] = PartyText(*certificate, true);
        }
        if (reason.Text() && !reason.IsEmpty()) data->items.value[kAPReason] = reason;
        if (location.Text() && !location.IsEmpty()) data->items.value[kAPLocation] = location;
        std::optional<TarvSigTextParams> params = WidgetAttributes();
        // The widget's digit setting applies to the default appearance; a saved one keeps its own.
        if (params && index == -1) data->zeroDigit = static_cast<int32_t>(params->zeroDigit);
        fieldParams_ = params;
        data_ = std::move(data);
        // Nothing is built here. The flag makes the next Draw rebuild the preview document, and
        // invalidate asks for that draw.
        dirty_ = true;
        invalidate();
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

// The request's field's widget attributes through the forms layer, the fonts unset unless the
// widget names them and no draw flags; none when the field is no dictionary.
std::optional<TarvSigTextParams> CApPreviewDrawer::WidgetAttributes() const {
    const CQelObj field(workflow_.getSignatureField());
    if (field.GetType() != 6) return std::nullopt;
    TarvSigTextParams params{};
    params.fullFont = params.resFont = 0xFFFF;
    CSigField sig;
    sig.document = workflow_.Request().document;
    sig.Attach(field, field);
    sig.GetWidgetAttributes(&params);
    params.drawFlags = 0;
    return params;
}

void CApPreviewDrawer::DrawProc(TarvNukEvent event) {
    CNukEventInfo info(event);
    void* data = nullptr;
    TarvRtkPort port = nullptr;
    // Each step must answer 0 before the next one runs, so Draw is called with a known object and
    // port. The event is completed either way.
    if (info.clientData(&data) == 0 && data && info.drawingContext(&port) == 0)
        static_cast<CApPreviewDrawer*>(data)->Draw(port);
    info.complete(0);
}

void CApPreviewDrawer::GoneProc(TarvNukEvent event) {
    CNukEventInfo info(event);
    void* data = nullptr;
    if (info.clientData(&data) == 0 && data) {
        auto* self = static_cast<CApPreviewDrawer*>(data);
        // The item is going away and its handlers with it; zeroing both keeps the destructor from
        // removing them a second time.
        self->drawRegistration_ = self->goneRegistration_ = 0;
    }
    info.complete(1);
}

void CApPreviewDrawer::Draw(TarvRtkPort port) {
    try {
        // Until setAppearance has succeeded once there is no data, and the picture stays empty.
        if (!data_) return;
        // A saved appearance is read again, and the form built, with the file open.
        std::optional<OpenAppearanceFile> file;
        // The holder is declared outside this block so that the file stays open until Draw
        // returns, through the build and the drawing.
        if (index_ != -1) {
            file.emplace(workflow_.getAppearanceFile());
            try {
                file->Load(*data_, index_);
            } catch (const general_error&) {
                return; // nothing is drawn
            }
        }
        // Undoes the one added in the constructor: edges 10 and 210 give a width of 199, the
        // distance between the item's own edges.
        const int32_t w = bounds_[2] - bounds_[0] - 1, h = bounds_[3] - bounds_[1] - 1;
        if (w <= 0 || h <= 0) return;
        if (dirty_) {
            // A box 100 high, as wide as the picture is in proportion.
            boxHeight_ = kBoxHeight * kFixedOne;
            // A picture 300 by 150 gives a box 200 wide in fixed point. The product is taken in 64
            // bits because in 32 it would overflow from a width of 328.
            boxWidth_ = static_cast<int32_t>(int64_t{kBoxHeight} * kFixedOne * w / h);
            CScratchFieldScript script;
            CAPIconDraw::CreatePreviewDocument(script, preview_, nullptr, boxWidth_ / kFixedOne,
                                               kBoxHeight, fieldParams_ ? &*fieldParams_ : nullptr,
                                               CPDDoc(workflow_.Request().document));
            preview_.SetAppearance(data_.get());
            // Cleared after the build, so a build that throws is tried again at the next draw.
            // Otherwise later draws reuse the finished document.
            dirty_ = false;
            ++builds_;
        }
        if (preview_.last.IsNull()) return;
        // Scales the box to the picture and turns it over, as PDF's y axis runs up and the port's
        // down. For 300 by 150 the scales are 1.5 and -1.5 with an offset of 150, so box height 0
        // lands at 150 and height 100 at 0.
        const TarvFixedMatrix matrix{w * kFixedOne / (boxWidth_ / kFixedOne), 0, 0,
                                     -h * kFixedOne / kBoxHeight, 0, h * kFixedOne};
        HX_HOST_CALL(kSource, HostEntry<TarvForms::DrawFormProc>(gFormsHFT, TarvForms::kDrawForm)(
                                  preview_.last.Value(), port, &matrix));
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}
