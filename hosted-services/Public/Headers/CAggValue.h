// CAgg::CValue: a tagged value that holds a native value (number, boolean, string, date,
// colour, geometry), a host value (text, atom, stream, icon, object-layer object or document,
// PDF-layer handle) or a container (string map, atom map, array), and converts itself in place,
// on request, to the first acceptable type in an order fixed per source type.  A conversion
// never fails: at worst the value becomes the empty form of an acceptable type.
//
// Host calls run in host frames; a host error reaches the caller as asraise_error, except while
// one element of a new array or dictionary object is converted (that element is left out).
#pragma once
#include "CAgg.h"
#include "HostedValueMap.h"
#include "miEStr.h"

#include <TarvCabHFT.h>
#include <TarvDateHFT.h>
#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvQelHFT.h>
#include <TarvTextHFT.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

namespace CAgg {

enum ValueType : int32_t {
    kEmpty = 0,
    kObject = 1,
    kObjectDoc = 2,
    kPDHandle = 3,
    kPage = 4,
    kPDDoc = 5,
    kText = 6,
    kString = 7,
    kAtom = 8,
    kInt = 9,
    kBool = 10,
    kDouble = 11,
    kColor = 12,
    kDate = 13,
    kFixedRect = 14,
    kFixedPoint = 15,
    kFixedQuad = 16,
    kFixedMatrix = 17,
    kKeptObject = 18,
    kStringMap = 19,
    kAtomMap = 20,
    kArray = 21,
    kStream = 22,
    kClipboardData = 23,
    kIcon = 24,
    kIntRect = 25,
    kRealRect = 26,
};
constexpr int kTypeCount = 27;

// One flag per tag (non-zero: acceptable).
struct TypeSet {
    int32_t flags[kTypeCount] = {};
    TypeSet() = default;
    TypeSet(std::initializer_list<ValueType> tags) {
        for (ValueType t : tags) Add(t);
    }
    void Add(int tag) {
        if (tag >= 0 && tag < kTypeCount) flags[tag] = 1;
    }
    bool Has(int tag) const { return tag >= 0 && tag < kTypeCount && flags[tag] != 0; }
};

// 16.16 geometry.
struct FixedRect {
    int32_t left, top, right, bottom;
};
struct FixedPoint {
    int32_t h, v;
};
struct FixedQuad {
    FixedPoint tl, tr, bl, br;
};
struct FixedMatrix {
    int32_t a, b, c, d, h, v;
};
struct IntRect {
    int32_t f1, f2, f3, f4;
};

// Space 0 gray (c0), 1 RGB (c0..c2), 2 CMYK (c0..c3), 127 transparent; 16.16 components.
struct ColorRec {
    int8_t space;
    int32_t c[4];
};
enum : int8_t { kGray = 0, kRGB = 1, kCMYK = 2, kTransparent = 127 };

struct RealRect {
    double bottom = 0, left = 0, right = 0, top = 0;
    float Bottom() const { return static_cast<float>(bottom); }
    float Left() const { return static_cast<float>(left); }
    float Right() const { return static_cast<float>(right); }
    float Top() const { return static_cast<float>(top); }
    FixedRect ToFixedRect() const;
    static RealRect FromFixedRect(const FixedRect& r);
};

// The stream of a kStream value.  Copies share the stream and one count of holders; with the
// owner flag set the last holder to go closes it.
struct StreamHolder {
    int16_t owner = 0;
    TarvStream stream = nullptr;
    int32_t* holders = nullptr; // shared by copies; null for a holder of its own
};

class CKeptObjectRef;
class CValue;
using StringMap = HostedValueMap<CValue>;
using AtomMap = std::map<TarvAtom, CValue>;
using Array = std::vector<CValue>;

// Map keys as cabinet keys: letters and digits pass, every other unit is "_%04x"; the empty
// key is "_sSs_".  Both answer new strings (encoding 1).
miEStr* EscapeCabKey(const miEStr* key);
miEStr* UnescapeCabKey(const miEStr* cabKey);

// The enumeration state of FromCab: the array-run counter (-1 once the run is broken), the
// target value and the flavour (0 string keys, 1 atom keys).
struct CabEntryState {
    int32_t run;
    CValue* target;
    int32_t flavour;
};
extern "C" TarvBool32 CabEntryProc(TarvCab cab, const char* key, int32_t kind, void* state);

// Number rules shared by the converters and the cabinet form.
int32_t DoubleToFixed(double d);
double FixedToDouble(int32_t f);

class CValue {
public:
    CValue() { Init(); }
    CValue(const CValue& other) { CopyConstruct(other); }
    CValue(CValue&& other) noexcept;
    CValue& operator=(const CValue& other) {
        Assign(other);
        return *this;
    }
    ~CValue();

    void Init();
    void InitFromString(const miEStr* s);
    void CopyConstruct(const CValue& other);
    void Assign(const CValue& other);
    ValueType GetType() const { return type_; }

    void ConvertTo(ValueType tag);
    void ConvertToOneOf(std::initializer_list<ValueType> tags);
    void Convert(TypeSet set);
    void MakeDefault(const TypeSet& set);
    void Clear() { ConvertTo(kEmpty); }

    Array& AsArray();
    AtomMap& AsAtomMap();
    StringMap& AsStringMap();
    miEStr*& AsString();
    TarvAtom& AsAtom();
    int32_t& AsInt();
    int16_t& AsBool();
    double& AsDouble();
    void*& AsIcon();
    TarvStream& AsStream();
    // Converting accessors of the other native kinds.
    ColorRec& AsColor();
    TarvDateRec& AsDate();
    FixedRect& AsFixedRect();
    FixedPoint& AsFixedPoint();
    FixedQuad& AsFixedQuad();
    FixedMatrix& AsFixedMatrix();
    IntRect& AsIntRect();
    RealRect& AsRealRect();
    TarvQelObj AsObject();
    TarvText AsText(); // borrowed: the value keeps it

    // The entry of a key (inserted empty when missing); any value but a map first becomes a
    // string map.
    CValue& MapEntry(const miEStr* key);
    CValue& MapEntry(const char* key); // an 8-bit key (encoding 1)

    // Payload setters (the old payload is released first).
    void SetObject(TarvQelObj object);
    void SetObjectDoc(TarvQelDoc doc);
    void SetPDDoc(TarvPDDoc doc);
    void SetText(TarvText text); // adopted
    void SetString(const char* bytes, int32_t encoding);
    void SetStream(TarvStream stream, bool owner);
    void SetIcon(void* icon);
    void SetKeptObject(TarvQelObj object);

    // The kept object's handle (null object for another tag or an empty reference).
    TarvQelObj KeptObject() const;
    const StreamHolder* Stream() const { return type_ == kStream ? p_.stream : nullptr; }

    static const char* StringTextOrEmpty(const miEStr* s);

    // Cabinet forms: a cabinet becomes a string map (or atom map), or an array when its keys
    // are exactly "0", "1", "2" ... in enumeration order; ToCab writes a new cabinet the
    // caller owns.
    static void FromCab(CValue& value, TarvCab cab);
    static void FromCabAtomKeyed(CValue& value, TarvCab cab);
    static TarvCab ToCab(CValue& value);
    static void PutInCab(TarvCab cab, const char* key, CValue& value);

    // The document in which conversions to objects create objects; it belongs to the
    // variable, not to the value.
    TarvQelDoc document = nullptr;

private:
    friend struct Converters;
    void Release(); // frees what the payload owns, leaving the tag as it was
    void Become(ValueType tag) { type_ = tag; }

    ValueType type_ = kEmpty;
    union Payload {
        TarvQelObj object; // kObject, kPDHandle
        TarvQelDoc objectDoc;
        TarvPDPage page;
        TarvPDDoc pdDoc;
        TarvText text;
        miEStr* string;
        TarvAtom atom;
        int32_t i;
        int16_t b;
        double d;
        ColorRec color;
        TarvDateRec date;
        FixedRect frect;
        FixedPoint fpoint;
        FixedQuad fquad;
        FixedMatrix fmatrix;
        CKeptObjectRef* kept;
        StringMap* smap;
        AtomMap* amap;
        Array* array;
        StreamHolder* stream;
        CPDActionClipboardData* clip;
        void* icon;
        IntRect irect;
        RealRect* rrect;
        uint32_t words[8];
    } p_{};
};

} // namespace CAgg
