// The aggregate value's life cycle, copies, typed access and default forms.
#include "AggHost.h"
#include "CAggValue.h"
#include "CaughtFailure.h"
#include "CObjectKeeper.h"

#include <TarvDateHFT.h>

#include <cmath>
#include <utility>

namespace CAgg {

TarvPDDoc host::PDDocOf(TarvQelDoc doc) {
    if (!doc) return nullptr;
    // The PD layer raises for a document that has none: that answers null.
    return WithHostFrame(
        [&] { return HostEntry<TarvPDModel::FromQelDocProc>(gPDModelHFT, TarvPDModel::kFromQelDoc)(doc); },
        [](uint32_t) -> TarvPDDoc { return nullptr; });
}

TarvAtom host::KeyAtom(const miEStr* key) {
    miEStrHolder k;
    k.value = key ? miEStrClone(key) : miEStrNew("", kEStrPDFDoc);
    if (miEStrGetEncoding(k.value) == kEStrUTF16) miEStrSetEncoding(k.value, kEStrPDFDoc);
    return AtomOf(CValue::StringTextOrEmpty(k.value));
}

int32_t DoubleToFixed(double d) {
    if (std::isnan(d)) return static_cast<int32_t>(0x80000000u);
    double t = std::trunc(d * 65536.0 + 0.5);
    if (t >= 2147483647.0) return 0x7FFFFFFF;
    if (t <= -2147483648.0) return static_cast<int32_t>(0x80000000u);
    return static_cast<int32_t>(t);
}

double FixedToDouble(int32_t f) {
    return static_cast<double>(static_cast<float>(f / 65536.0));
}

FixedRect RealRect::ToFixedRect() const {
    return {DoubleToFixed(left), DoubleToFixed(top), DoubleToFixed(right), DoubleToFixed(bottom)};
}

RealRect RealRect::FromFixedRect(const FixedRect& r) {
    RealRect out;
    out.bottom = FixedToDouble(r.bottom);
    out.left = FixedToDouble(r.left);
    out.right = FixedToDouble(r.right);
    out.top = FixedToDouble(r.top);
    return out;
}

CValue::CValue(CValue&& other) noexcept : type_(other.type_), p_(other.p_) {
    other.type_ = kEmpty;
    other.p_ = Payload{};
}

CValue::~CValue() {
    try {
        Clear();
    } catch (...) {
        // A host error while releasing: the value is gone all the same.
        LogCaughtFailure("CAggValue", __LINE__, "releasing the value");
    }
}

void CValue::Init() {
    type_ = kEmpty;
    p_ = Payload{};
    document = nullptr;
}

void CValue::InitFromString(const miEStr* s) {
    Init();
    type_ = kString;
    p_.string = s ? miEStrClone(s) : miEStrNew("", kEStrPDFDoc);
}

void CValue::CopyConstruct(const CValue& other) {
    Init();
    Assign(other);
}

void CValue::Assign(const CValue& other) {
    if (&other == this) return;
    Clear();
    Payload p = other.p_;
    switch (other.type_) {
    case kPage:
        if (p.page) host::Call<TarvPDModel::AddRefPageProc>(gPDModelHFT, TarvPDModel::kAddRefPage, p.page);
        break;
    case kText:
        p.text = other.p_.text ? host::Call<TarvHxText::DupProc>(gHxExtraHFT, TarvHxText::kDup, other.p_.text)
                               : nullptr;
        break;
    case kString:
        p.string = other.p_.string ? miEStrClone(other.p_.string) : nullptr;
        break;
    case kKeptObject:
        p.kept = new CKeptObjectRef(*other.p_.kept);
        break;
    case kStringMap:
        p.smap = new StringMap(*other.p_.smap);
        break;
    case kAtomMap:
        p.amap = new AtomMap(*other.p_.amap);
        break;
    case kArray:
        p.array = new Array(*other.p_.array);
        break;
    case kStream: {
        StreamHolder* src = other.p_.stream;
        if (!src->holders) src->holders = new int32_t(1);
        ++*src->holders;
        p.stream = new StreamHolder(*src);
        break;
    }
    case kClipboardData:
        ++other.p_.clip->refCount;
        break;
    case kRealRect:
        p.rrect = new RealRect(*other.p_.rrect);
        break;
    default:
        break;
    }
    type_ = other.type_;
    p_ = p;
}

void CValue::Release() {
    Payload p = std::exchange(p_, Payload{});
    switch (type_) {
    case kPage:
        if (p.page) host::Call<TarvPDModel::ReleasePageProc>(gPDModelHFT, TarvPDModel::kReleasePage, p.page);
        break;
    case kText:
        if (p.text) host::DestroyText(p.text);
        break;
    case kString:
        if (p.string) miEStrFree(p.string);
        break;
    case kKeptObject:
        delete p.kept;
        break;
    case kStringMap:
        delete p.smap;
        break;
    case kAtomMap:
        delete p.amap;
        break;
    case kArray:
        delete p.array;
        break;
    case kStream: {
        StreamHolder* h = p.stream;
        bool last = true;
        if (h->holders) {
            last = --*h->holders == 0;
            if (last) delete h->holders;
        }
        const bool close = last && h->owner && h->stream;
        TarvStream stream = h->stream;
        delete h;
        if (close) host::Call<TarvFiles::StreamCloseProc>(gTarvSupportHFT, TarvFiles::kStreamClose, stream);
        break;
    }
    case kClipboardData:
        if (--p.clip->refCount <= 0) delete p.clip;
        break;
    case kRealRect:
        delete p.rrect;
        break;
    default:
        break;
    }
    type_ = kEmpty;
}

void CValue::ConvertTo(ValueType tag) {
    if (type_ == tag && tag != kObject && tag != kKeptObject) return;
    Convert(TypeSet{tag});
}

void CValue::ConvertToOneOf(std::initializer_list<ValueType> tags) {
    for (ValueType t : tags)
        if (t == type_ && t != kObject && t != kKeptObject) return;
    Convert(TypeSet(tags));
}

void CValue::MakeDefault(const TypeSet& set) {
    static const ValueType order[] = {kObject,    kKeptObject, kObjectDoc,   kPDHandle,  kPage,
                                      kPDDoc,     kStream,     kText,        kString,    kInt,
                                      kAtom,      kBool,       kDouble,      kColor,     kDate,
                                      kFixedPoint, kFixedRect, kRealRect,    kFixedQuad, kFixedMatrix,
                                      kAtomMap,   kStringMap,  kArray,       kClipboardData, kIcon,
                                      kIntRect};
    for (ValueType t : order) {
        if (!set.Has(t)) continue;
        Payload p{};
        switch (t) {
        case kObject:
        case kPDHandle:
            p.object = host::NullObject();
            break;
        case kKeptObject:
            p.kept = new CKeptObjectRef();
            break;
        case kText:
            p.text = host::NewText();
            break;
        case kString:
            p.string = miEStrNew("", kEStrPDFDoc);
            break;
        case kAtom:
            p.atom = 0xFFFF;
            break;
        case kDate:
            host::Call<TarvDateTool::CurrentDateProc>(gCoreToolHFT, TarvDateTool::kCurrentDate, &p.date);
            break;
        case kFixedMatrix:
            p.fmatrix = {0x10000, 0, 0, 0x10000, 0, 0};
            break;
        case kStringMap:
            p.smap = new StringMap();
            break;
        case kAtomMap:
            p.amap = new AtomMap();
            break;
        case kArray:
            p.array = new Array();
            break;
        case kStream:
            p.stream = new StreamHolder();
            break;
        case kClipboardData:
            p.clip = new CPDActionClipboardData();
            p.clip->refCount = 1;
            break;
        case kRealRect:
            p.rrect = new RealRect();
            break;
        default:
            break;
        }
        type_ = t;
        p_ = p;
        return;
    }
    type_ = kEmpty;
    p_ = Payload{};
}

Array& CValue::AsArray() {
    ConvertTo(kArray);
    return *p_.array;
}
AtomMap& CValue::AsAtomMap() {
    ConvertTo(kAtomMap);
    return *p_.amap;
}
StringMap& CValue::AsStringMap() {
    ConvertTo(kStringMap);
    return *p_.smap;
}
miEStr*& CValue::AsString() {
    ConvertTo(kString);
    return p_.string;
}
TarvAtom& CValue::AsAtom() {
    ConvertTo(kAtom);
    return p_.atom;
}
int32_t& CValue::AsInt() {
    ConvertTo(kInt);
    return p_.i;
}
int16_t& CValue::AsBool() {
    ConvertTo(kBool);
    return p_.b;
}
double& CValue::AsDouble() {
    ConvertTo(kDouble);
    return p_.d;
}
void*& CValue::AsIcon() {
    ConvertTo(kIcon);
    return p_.icon;
}
TarvStream& CValue::AsStream() {
    ConvertTo(kStream);
    return p_.stream->stream;
}
ColorRec& CValue::AsColor() {
    ConvertTo(kColor);
    return p_.color;
}
TarvDateRec& CValue::AsDate() {
    ConvertTo(kDate);
    return p_.date;
}
FixedRect& CValue::AsFixedRect() {
    ConvertTo(kFixedRect);
    return p_.frect;
}
FixedPoint& CValue::AsFixedPoint() {
    ConvertTo(kFixedPoint);
    return p_.fpoint;
}
FixedQuad& CValue::AsFixedQuad() {
    ConvertTo(kFixedQuad);
    return p_.fquad;
}
FixedMatrix& CValue::AsFixedMatrix() {
    ConvertTo(kFixedMatrix);
    return p_.fmatrix;
}
IntRect& CValue::AsIntRect() {
    ConvertTo(kIntRect);
    return p_.irect;
}
RealRect& CValue::AsRealRect() {
    ConvertTo(kRealRect);
    return *p_.rrect;
}
TarvQelObj CValue::AsObject() {
    ConvertTo(kObject);
    return type_ == kObject ? p_.object : host::NullObject();
}
TarvText CValue::AsText() {
    ConvertTo(kText);
    return p_.text;
}

CValue& CValue::MapEntry(const miEStr* key) {
    if (type_ == kAtomMap) return AsAtomMap()[host::KeyAtom(key)];
    return AsStringMap()[HostedValueKey(key)];
}

CValue& CValue::MapEntry(const char* key) {
    miEStrHolder k;
    k.value = miEStrNew(key ? key : "", kEStrPDFDoc);
    return MapEntry(k.value);
}

void CValue::SetObject(TarvQelObj object) {
    Clear();
    type_ = kObject;
    p_.object = object;
}
void CValue::SetObjectDoc(TarvQelDoc doc) {
    Clear();
    type_ = kObjectDoc;
    p_.objectDoc = doc;
}
void CValue::SetPDDoc(TarvPDDoc doc) {
    Clear();
    type_ = kPDDoc;
    p_.pdDoc = doc;
}
void CValue::SetText(TarvText text) {
    Clear();
    type_ = kText;
    p_.text = text;
}
void CValue::SetString(const char* bytes, int32_t encoding) {
    Clear();
    type_ = kString;
    p_.string = miEStrNew(bytes ? bytes : "", encoding);
}
void CValue::SetStream(TarvStream stream, bool owner) {
    Clear();
    type_ = kStream;
    p_.stream = new StreamHolder{static_cast<int16_t>(owner ? 1 : 0), stream, nullptr};
}
void CValue::SetIcon(void* icon) {
    Clear();
    type_ = kIcon;
    p_.icon = icon;
}
void CValue::SetKeptObject(TarvQelObj object) {
    auto* ref = new CKeptObjectRef(object);
    Clear();
    type_ = kKeptObject;
    p_.kept = ref;
}

TarvQelObj CValue::KeptObject() const {
    if (type_ == kKeptObject && p_.kept) return p_.kept->GetObject();
    return host::NullObject();
}

const char* CValue::StringTextOrEmpty(const miEStr* s) {
    static const char empty[2] = {0, 0};
    const char* chars = s ? miEStrGetBuffer(s) : nullptr;
    return chars ? chars : empty;
}

} // namespace CAgg
