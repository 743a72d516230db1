// Drawing a saved appearance: the layout of graphic, logo and text in the widget's inner
// rectangle, the chain of layer records, the field's font and direction, and the layered form
// the signature plug-in builds from them.
#include "RizOre/Appearances/APData.h"
#include "RizOre/Appearances/APPageGraphic.h"

#include "RizOre/SigDict/SigErrors.h"

#include "CHxPathName.h"
#include "CPDDoc.h"
#include "FixedGeometry.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvTelvorHFT.h>

#include <algorithm>
#include <cstring>

namespace {

// Lays out and draws a saved appearance inside a widget's box. PrepareLayers does the work: it
// applies the constraints, builds the text, picks a layout with ComputeAPLayout, and links logo,
// graphic and text records into a chain from which the host builds one form. That form becomes
// layer 2, which CAPData::BuildAppearance later fetches through GetLayer with its matrix and
// flags. The objects used are first brought into the target document, and the layout, direction
// and parameters of the last run stay in the object.
const char* const kSource = "CAPIconData";

constexpr int32_t kHalf = 0x8000, kSplit = 0x828F; // 0.5 and 0.51

// Shares of the inner rectangle, measured from its left and bottom edges, so top is the larger of
// the two vertical values.
struct Fractions {
    int32_t left, top, right, bottom;
};
struct LayoutRow {
    Fractions graphic, logo, text;
};
constexpr Fractions kAll{0, kAPFixedOne, kAPFixedOne, 0};
// Rows 0 and 2 put graphic and text side by side, with row 2 mirrored for right-to-left text; row
// 4 puts the graphic above the text. The odd rows give each part the whole rectangle. The logo has
// the whole rectangle in every row.
constexpr LayoutRow kLayouts[6] = {
    {{0, kAPFixedOne, kHalf, 0}, kAll, {kSplit, kAPFixedOne, kAPFixedOne, 0}}, {kAll, kAll, kAll},
    {{kSplit, kAPFixedOne, kAPFixedOne, 0}, kAll, {0, kAPFixedOne, kHalf, 0}}, {kAll, kAll, kAll},
    {{0, kAPFixedOne, kAPFixedOne, kSplit}, kAll, {0, kHalf, kAPFixedOne, 0}}, {kAll, kAll, kAll},
};

TarvFixedRect Place(const TarvFixedRect& inner, const Fractions& f) {
    // In row 0 an inner width of 200 gives the graphic 0 to 100 and the text about 102 to 200,
    // which leaves a narrow gap.
    int32_t w = inner.right - inner.left, h = inner.top - inner.bottom;
    return TarvFixedRect{inner.left + APFixedMul(w, f.left), inner.bottom + APFixedMul(h, f.top),
                         inner.left + APFixedMul(w, f.right),
                         inner.bottom + APFixedMul(h, f.bottom)};
}

bool IsStream(const CQelObj& o) {
    return o.GetType() == 8;
}

std::string AtomName(TarvAtom a) {
    if (a == kTarvNullAtom) return {};
    const char* n = HostEntry<TarvCore::AtomGetStringProc>(gCoreHFT, TarvCore::kAtomGetString)(a);
    return n ? n : "";
}

// The logo of the user's "SignatureLogo.pdf", copied into target; null when there is none.
CQelObj LogoFromFile(const CQelDoc& target) {
    CHxPathName path;
    if (path.SetToFileInStandardFolder(0, 17, "SignatureLogo.pdf") != 0 || !path.IsFile())
        return CQelObj();
    CPDDoc logoDoc;
    try {
        logoDoc.Open(path, 0, nullptr);
    } catch (const HxUtil::CErr&) {
        // A logo file that cannot be opened counts as no logo, so PrepareLayers can still fall
        // back on logoStream.
        return CQelObj();
    }
    CQelObj copy;
    try {
        CQelObj graphic = GetPageGraphic(logoDoc, 0);
        // Copied while logoDoc is still open, because the graphic belongs to that document.
        if (IsStream(graphic)) copy = APCopyObject(graphic, target);
    } catch (...) {
        logoDoc.Close();
        throw;
    }
    logoDoc.Close();
    return copy;
}

} // namespace

APLayout ComputeAPLayout(const TarvFixedRect& inner, bool split, bool rightToLeft) {
    int32_t w = inner.right - inner.left, h = inner.top - inner.bottom;
    int32_t aspect = APFixedDiv(h, w);
    APLayout out;
    // A square counts as wide. A zero width with a positive height gives the largest quotient and
    // so the tall rows.
    bool wide = aspect <= kAPFixedOne;
    out.index = wide ? 0 : 4;
    if (!split) out.index += 1;
    // Example: 200 by 50, split and right-to-left gives 0 + 2 = 2, while a tall box without a
    // split gives 4 + 1 = 5. Tall boxes ignore the direction.
    if (wide && rightToLeft) out.index += 2;
    const LayoutRow& row = kLayouts[out.index];
    out.graphic = Place(inner, row.graphic);
    out.logo = Place(inner, row.logo);
    out.text = Place(inner, row.text);
    return out;
}

CAPIconData::CAPIconData() : kind(HostAtom("None")) {
    for (TarvFixedMatrix& m : layerMatrix)
        FixedMatrixSet(&m, kAPFixedOne, 0, 0, kAPFixedOne, 0, 0);
    name.MakeEmpty();
    displayTitle.MakeEmpty();
}

TarvAtom CAPIconData::GetKind() {
    return HostAtom("APIcon");
}

CHxText CAPIconData::GetDisplayName() const {
    if (displayTitle.Text() && !displayTitle.IsEmpty()) return displayTitle;
    return name.Text() ? name : CHxText();
}

CQelObj CAPIconData::GetLayer(int32_t index, TarvFixedMatrix* matrix) {
    // Five slots, 0 to 4. Outside them the answer is a null object and *matrix is left untouched.
    if (index < 0 || index > 4) return CQelObj();
    if (matrix) *matrix = layerMatrix[static_cast<size_t>(index)];
    return layer[static_cast<size_t>(index)];
}

void CAPIconData::GetLayerFlags(uint16_t flags[4]) {
    // Entry i belongs to layer i + 1, so the 0 goes with layer 2, the one PrepareLayers fills.
    flags[0] = 1;
    flags[1] = 0;
    flags[2] = 1;
    flags[3] = 1;
}

void CAPIconData::PrepareLayers(const TarvFixedRect& rect, int32_t mode) {
    // Everything the form refers to must live in one document: doc when it is set, otherwise the
    // widget's own.
    CQelDoc target = doc ? CQelDoc(CPDDoc(doc).GetQelDoc()) : CQelDoc(widget);
    IAPFieldAccess& a = Access();
    TarvSigTextParams params{};
    params.fullFont = params.resFont = kTarvNullAtom;
    a.GetTextParams(params);
    params.drawFlags = 0;

    TarvAPBorder border = a.GetBorder();
    int32_t bw = APClampToFixed(border.width / 65536.0);
    TarvFixedRect inner = rect;
    FixedRectInset(&inner, bw, bw);
    // Only this local copy loses its width, after the inset has used it. BuildAppearance reads the
    // border again and passes the full width to the host.
    border.width = 0;

    // Must come before BuildText, which reads the show and label flags changed here. Mode 2 keeps
    // the flags as they are.
    if (mode != 2) ApplyFieldConstraints(a.GetConstraints());
    bool isName = kind == HostAtom("Name"), isIcon = kind == HostAtom("Icon");
    bool hasGraphic = isName || (isIcon && IsStream(graphic));
    // Text is forced only when there is no graphic, so an appearance has at least one of the two.
    int32_t lines = BuildText(!hasGraphic);
    bool hasText = lines > 0;

    bool rtl;
    // Direction 1 and 2 are fixed choices; with other values the text decides. A Name appearance
    // asks about the name itself, not the composed lines.
    if (direction == 1)
        rtl = true;
    else if (direction == 2)
        rtl = false;
    else
        rtl = APTextIsRightToLeft(isName ? items.value[kAPName] : items.composite);

    bool split = hasText && (isIcon || isName);
    APLayout layout = ComputeAPLayout(inner, split, rtl);

    // The chain links these locals by address, and they hold raw handles and text pointers, so
    // they and the objects behind them must last until the host call below.
    TarvAPLayerRec logoRec{}, graphicRec{}, textRec{};
    // Graphic layer.
    CQelObj graphicCopy;
    if (isIcon && IsStream(graphic)) {
        graphicCopy = APCopyObject(graphic, target);
        graphicRec.object = graphicCopy.Value();
        graphicRec.scale = graphicRec.keepAspect = 1;
        graphicRec.ownObject = 1;
    } else if (isName) {
        // No object here: the name's text takes the place of the graphic.
        graphicRec.object = CQelObj().Value();
        graphicRec.text = items.value[kAPName].Text();
        graphicRec.scale = graphicRec.keepAspect = 1;
    }
    graphicRec.rect = layout.graphic;
    textRec.text = items.composite.Text();
    textRec.rect = layout.text;
    textRec.object = CQelObj().Value();

    // Logo.
    CQelObj logoObj;
    if (logo) {
        logoObj = LogoFromFile(target);
        logoRec.ownObject = 0;
        // The user's logo file wins; the built-in stream is used only when the file gave nothing.
        if (logoObj.IsNull() && logoStream) {
            logoObj = CQelObj(HX_HOST_CALL(kSource, HostEntry<TarvTelvorAP::BuildLogoProc>(
                                                        gTelvorHFT, TarvTelvorAP::kBuildLogo)(
                                                        target.Doc(), logoStream, &logoBBox)));
            logoRec.ownObject = 1;
        }
        logoRec.object = logoObj.Value();
        logoRec.rect = layout.logo;
        logoRec.scale = logoRec.keepAspect = 1;
    }

    // The chain: logo, graphic, text; without text the graphic ends it.
    TarvAPLayerRec* head = nullptr;
    // tail points at the link to fill next, first head and then each record's next, so the first
    // record needs no special case.
    TarvAPLayerRec** tail = &head;
    auto add = [&](TarvAPLayerRec& r) {
        *tail = &r;
        tail = &r.next;
    };
    if (logo && !logoObj.IsNull()) add(logoRec);
    if (hasGraphic) add(graphicRec);
    // Without a graphic the text record is added in any case, so the chain is never empty.
    if (hasText || !hasGraphic) add(textRec);

    // Zero digit and font.
    bool changed = false;
    if (zeroDigit != 0 && static_cast<uint32_t>(zeroDigit) != params.zeroDigit) {
        params.zeroDigit = static_cast<uint32_t>(zeroDigit);
        changed = true;
    }
    std::string res = AtomName(params.resFont);
    // A plus sign in a PDF font name follows a subset's tag, and a subset may lack glyphs that new
    // text needs. Only names that also contain one of these code pages are replaced by Helv.
    if (res.find('+') != std::string::npos) {
        for (const char* cp : {"WinCP1250", "WinCP1251", "WinCP1252", "WinCP1253"})
            if (res.find(cp) != std::string::npos) {
                params.resFont = HostAtom("Helv");
                params.fullFont = GetFontFullName(params.resFont);
                changed = true;
                break;
            }
    }
    // Written back before the direction is set below, so the direction chosen for this drawing
    // does not reach the field's parameters. Mode 0 writes nothing back.
    if (mode != 0 && changed) a.SetTextParams(params);
    if (rtl) {
        params.flags |= kTarvSigTextRightToLeft;
        params.direction = 2;
    } else {
        params.flags &= ~kTarvSigTextRightToLeft;
        params.direction = 0;
    }

    CQelObj form(HX_HOST_CALL(kSource, HostEntry<TarvTelvorAP::BuildLayeredFormProc>(
                                           gTelvorHFT, TarvTelvorAP::kBuildLayeredForm)(
                                           target.Doc(), &inner, head, &params, &border, 1)));
    layer[2] = form;
    // Layers 1 and 3 are cleared so that nothing from an earlier run remains beside the new form.
    layer[1] = CQelObj();
    layer[3] = CQelObj();
    lastLayout = layout;
    lastRightToLeft = rtl;
    lastParams = params;
}
