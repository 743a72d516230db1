// Appearance data: defaults, text items and their composition with labels and direction
// marks, field constraints, the widget access over the widget itself, the widget's appearance
// from the layers, and copies of objects between documents.
#include "RizOre/Appearances/APData.h"
#include "RizOre/Fields/QelObjCopy.h"

#include "RizOre/Appearances/APPageGraphic.h"
#include "RizOre/SigDict/SigErrors.h"

#include "Errors.h"
#include "FixedGeometry.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "HxUtil/Base.h"
#include "miQelUtils.h"

#include <TarvDateHFT.h>
#include <TarvTelvorHFT.h>
#include <TarvTextServicesHFT.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace {

// Fixed-point arithmetic, the reading of a widget's geometry and border, and the steps that turn
// signature texts into one widget appearance. Setters and constraints fill items, and BuildText
// joins the visible ones into items.composite. BuildAppearance drives the rest: it reads
// rectangle, border and rotation through Access(), has PrepareLayers fill the layers for an
// upright box, then collects them with GetLayer and hands them to the host. The steps share state
// in the object, so PrepareLayers must run before GetLayer.
const char* const kSource = "CAPData";

// Unicode direction marks: kLRE and kRLE open an embedding, kLRO opens an override, and kPDF
// closes the latest one; it has nothing to do with the document format. A mark left open would
// impose its direction on the rest of the line.
constexpr char16_t kLRE = 0x202A, kRLE = 0x202B, kPDF = 0x202C, kLRO = 0x202D;

std::u16string Units(const CHxText& t) {
    if (!t.Text() || t.IsEmpty()) return {};
    int32_t n = 0;
    const char* b = t.GetBytesRef(&n, TextEncoding::Utf16);
    if (!b || n <= 0) return {};
    // n counts bytes, so 6 bytes give 3 units.
    return std::u16string(reinterpret_cast<const char16_t*>(b), static_cast<size_t>(n) / 2);
}

CHxText FromUnits(const std::u16string& u) {
    CHxText t;
    t.SetUnicode(reinterpret_cast<const uint16_t*>(u.data()), static_cast<int32_t>(u.size() * 2),
                 1);
    return t;
}

CHxText Label(const char* id) {
    return CHxText(static_cast<uint16_t>(SigIds(id)));
}

} // namespace

int32_t APFixedDiv(int32_t a, int32_t b) {
    // A zero divisor saturates by the sign of a, and 0 / 0 counts as positive. ComputeAPLayout
    // relies on this when the rectangle has no width.
    if (b == 0)
        return a >= 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
    // Widened to 64 bits before the shift, which would overflow 32. Example: 1.0 / 2.0 is
    // 0x100000000 / 0x20000 = 0x8000, or 0.5.
    int64_t q = (static_cast<int64_t>(a) << 16) / b;
    return static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

int32_t APFixedMul(int32_t a, int32_t b) {
    // The product carries 32 fraction bits and the shift drops 16 of them: 1.5 * 0.5 is 0x18000 *
    // 0x8000 = 0xC0000000, which becomes 0xC000, or 0.75.
    int64_t p = (static_cast<int64_t>(a) * b) >> 16;
    return static_cast<int32_t>(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX));
}

int32_t APClampToFixed(double v) {
    // The limits are tested before the multiplication so that lround's result fits 32 bits. Values
    // from 32767 upward all become the largest fixed number.
    if (v <= -32768) return std::numeric_limits<int32_t>::min();
    if (v >= 32767) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::lround(v * kAPFixedOne));
}

bool APTextIsRightToLeft(const CHxText& text) {
    if (!text.Text() || text.IsEmpty()) return false;
    int32_t d = HX_HOST_CALL(
        kSource, HostEntry<TarvTextServices::TextDirectionProc>(
                     gTarvTextServicesHFT, TarvTextServices::kTextDirection)(text.Text()));
    return d == TarvTextServices::kRightToLeft;
}

// The widget as the field access.

TarvFixedRect CAPWidgetAccess::GetRect() {
    // Any two opposite corners, in either order.
    const TarvFixedRect r = miQelUtils::GetRect(widget_, QelAtom("Rect"));
    TarvFixedRect out{0, 0, 0, 0};
    // Sorted per axis: a stored left of 200 and right of 50 come out as 50 and 200, so width and
    // height are not negative.
    out.left = std::min(r.left, r.right);
    out.right = std::max(r.left, r.right);
    out.bottom = std::min(r.bottom, r.top);
    out.top = std::max(r.bottom, r.top);
    return out;
}

int32_t CAPWidgetAccess::GetRotation() {
    CQelObj mk = GetMK();
    if (mk.IsNull()) return 0;
    CQelObj r = mk.DictGet(QelAtom("R"));
    if (r.GetType() != 1 && r.GetType() != 2) return 0;
    // Brought into 0..359 and then down to a quarter turn: -90 becomes 270, and 100 becomes 90.
    int32_t v = ((r.GetInt() % 360) + 360) % 360;
    return v - v % 90;
}

TarvAPBorder CAPWidgetAccess::GetBorder() {
    TarvAPBorder b{kAPFixedOne, kTarvNullAtom, 0};
    CQelObj bs = widget_.DictGet(QelAtom("BS"));
    // A BS dictionary settles the border alone: Border is not consulted even when BS has no W, and
    // the width then stays at one unit.
    if (bs.GetType() == 6) {
        CQelObj w = bs.DictGet(QelAtom("W"));
        if (w.GetType() == 1 || w.GetType() == 2) b.width = w.GetFixed();
        CQelObj s = bs.DictGet(QelAtom("S"));
        if (s.GetType() == 4) b.style = s.GetName();
        return b;
    }
    CQelObj border = widget_.DictGet(QelAtom("Border"));
    if (border.GetType() == 7 && border.ArrayLength() >= 3) b.width = border.ArrayGet(2).GetFixed();
    return b;
}

CQelObj CAPWidgetAccess::GetMK() {
    CQelObj mk = widget_.DictGet(QelAtom("MK"));
    return mk.GetType() == 6 ? mk : CQelObj();
}

void CAPWidgetAccess::GetTextParams(TarvSigTextParams& p) {
    p = params;
}

void CAPWidgetAccess::SetTextParams(const TarvSigTextParams& p) {
    params = p;
    ++paramWrites;
}

// CAPData.

IAPFieldAccess& CAPData::Access() {
    if (access) return *access;
    // Made on the first call and kept, so text parameters set through it are still there for the
    // next caller. The widget must be set before that call.
    if (!ownAccess_) ownAccess_ = std::make_shared<CAPWidgetAccess>(widget);
    return *ownAccess_;
}

void CAPData::AddTexts(const char* const* list) {
    if (!list) return;
    for (int i = 0; i < 31 && list[i]; ++i)
        extraTexts.emplace_back(list[i]);
}

void CAPData::SetDate(TarvDate date) {
    char* text = HX_HOST_CALL(
        kSource, HostEntry<TarvHxDate::FormatProc>(gHxExtraHFT, TarvHxDate::kFormat)(date, 2));
    // Copied before the host's buffer is freed. A null result becomes an empty date, for which
    // BuildText writes no line.
    std::string bytes = text ? text : "";
    HxUtil::HostFree(text);
    items.value[kAPDate] =
        CHxText(bytes.data(), static_cast<int32_t>(bytes.size()), TextEncoding::Utf8);
}

void CAPData::ApplyFieldConstraints(const APConstraints& c) {
    static const int kOrder[] = {kAPName, kAPLocation, kAPDN, kAPDate, kAPReason};
    for (int item : kOrder) {
        const APConstraintPair& p = c.items[item];
        // A nonzero lock leaves the item as it is. Otherwise request 0 shows it, 1 hides it, and
        // other values change nothing.
        if (p.lock != 0) continue;
        if (p.request == 0)
            items.show[item] = 1;
        else if (p.request == 1)
            items.show[item] = 0;
    }
    if (c.labels.lock == 0 && (c.labels.request == 0 || c.labels.request == 1))
        items.label.fill(c.labels.request == 0 ? 1 : 0);
}

int32_t CAPData::BuildText(bool force) {
    // Indexed by item number, so the order here must follow the values of the kAP constants.
    static const char* const kLabels[] = {"IDS_SIG_AP_NAME", "IDS_SIG_AP_DN", "IDS_SIG_AP_REASON",
                                          "IDS_SIG_AP_LOCATION", "IDS_SIG_AP_DATE"};
    std::u16string out;
    int32_t lines = 0;
    // Nests the value inside the label's embedding, so the label's direction decides which of the
    // two comes first. A left-to-right pair is LRE label LRE value PDF PDF; without a label it is
    // LRE value PDF. The date gets an override instead, which keeps its digits and separators in
    // written order inside a right-to-left line.
    auto addLine = [&](int item, bool withLabel, const char* labelId) {
        if (!out.empty()) out += u'\r';
        if (withLabel) {
            CHxText label = Label(labelId);
            out += APTextIsRightToLeft(label) ? kRLE : kLRE;
            out += Units(label);
        }
        const CHxText& value = items.value[item];
        out += item == kAPDate ? kLRO : (APTextIsRightToLeft(value) ? kRLE : kLRE);
        out += Units(value);
        out += kPDF;
        if (withLabel) out += kPDF;
        ++lines;
    };
    for (int item = 0; item < kAPItems; ++item) {
        if (!items.show[item] || Units(items.value[item]).empty()) continue;
        const char* id =
            item == kAPName && items.authorLabel ? "IDS_SIG_AP_AUTHNAME" : kLabels[item];
        addLine(item, items.label[item] != 0, id);
    }
    // With force the result is at least one line: the labelled name even when its show flag is
    // off, or the "none" text when there is no name.
    if (lines == 0 && force) {
        if (Units(items.value[kAPName]).empty()) {
            items.composite = CHxText(static_cast<uint16_t>(SigIds("IDS_BRACKET_NONE")));
            return 1;
        }
        addLine(kAPName, true, "IDS_SIG_AP_NAME");
        lines = 1;
    }
    items.composite = FromUnits(out);
    return lines;
}

CQelObj CAPData::BuildAppearance(int32_t mode) {
    if (field.GetType() != 6 || widget.GetType() != 6) return CQelObj();
    IAPFieldAccess& a = Access();
    TarvFixedRect r = a.GetRect();
    TarvAPBorder border = a.GetBorder();
    CQelObj mk = a.GetMK();
    int32_t rotation = a.GetRotation();
    int32_t w = std::abs(r.right - r.left), h = std::abs(r.top - r.bottom);
    // The layers are drawn upright and turned afterwards, so a 200 by 50 widget at 90 degrees gets
    // a 50 by 200 box.
    if (rotation == 90 || rotation == 270) std::swap(w, h);
    TarvFixedRect box;
    FixedRectSet(&box, 0, 0, w, h);
    PrepareLayers(box, mode);
    TarvQelObj layers[4];
    TarvFixedMatrix matrices[4];
    for (int i = 0; i < 4; ++i) {
        // The host's array starts at layer 1: slot 0 holds layer 1 and slot 1 holds layer 2. Layer
        // 0 is not passed on.
        layers[i] = GetLayer(i + 1, &matrices[i]).Value();
    }
    uint16_t flags[4];
    GetLayerFlags(flags);
    CQelDoc qel(widget);
    // The opposite turn, kept below 360: 90 gives 270, and 0 stays 0.
    int32_t turn = (360 - rotation) % 360;
    CQelObj result(HX_HOST_CALL(
        kSource, HostEntry<TarvTelvorAP::BuildWidgetAppearanceProc>(
                     gTelvorHFT, TarvTelvorAP::kBuildWidgetAppearance)(
                     qel.Doc(), layers, matrices, 4, turn, &border, mk.Value(), w, h, flags)));
    if (result.GetType() != 8)
        throw general_error(SigIds("IDS_ERR_BAD_APPEARANCE_STREAM"), kSource, __LINE__);
    return result;
}

// Copies between documents: the object layer's deep copy, every object copied.
CQelObj APCopyObject(const CQelObj& source, const CQelDoc& target) {
    return CopyObjectToDocument(target.Doc(), source, false);
}
