/*
 * Reads and builds document objects through the host's object table: numbers, rectangles and
 * matrices in 16.16 fixed point, content streams, and form XObjects. The helpers in the unnamed
 * namespace call the host directly and rely on their caller for a frame, which the public
 * functions supply through Call or WithHostFrame. Keys come from one shared atom cache tied to the
 * current core table. NewFormDrawing builds on NewStream, filling in the resources dictionary that
 * NewStream hands back.
 */
#include "miQelUtils.h"

#include "HostFrame.h"

#include <cstring>
#include <string>

namespace Q = TarvQel;

namespace {

const char* const kSource = "miQelUtils";

template <class P> P Qel(unsigned n) {
    return HostEntry<P>(gQelHFT, n);
}
template <class P> P Sup(unsigned n) {
    return HostEntry<P>(gTarvSupportHFT, n);
}
template <class Body> auto Call(int32_t line, Body&& body) {
    return HostCall(kSource, line, std::forward<Body>(body));
}

// Atoms belong to the core table that made them, so the table is kept beside them and a change of
// table makes the whole set stale. A zero atom means not made yet.
struct AtomCache {
    TarvHFT core = nullptr; // the core table the atoms were made with
    TarvAtom atoms[10] = {};
};
AtomCache& Atoms() {
    static AtomCache cache;
    return cache;
}

int32_t TypeOf(TarvQelObj o) {
    return Qel<Q::GetTypeProc>(Q::kGetType)(o);
}
TarvQelDoc DocOf(TarvQelObj o) {
    return Qel<Q::GetDocProc>(Q::kGetDoc)(o);
}
TarvQelObj Null() {
    return Qel<Q::NewNullProc>(Q::kNewNull)();
}
TarvQelObj Get(TarvQelObj dict, TarvAtom key) {
    return Qel<Q::DictGetProc>(Q::kDictGet)(dict, key);
}
void Put(TarvQelObj dict, TarvAtom key, TarvQelObj value) {
    Qel<Q::DictPutProc>(Q::kDictPut)(dict, key, value);
}
TarvQelObj NewDict(TarvQelDoc doc, bool indirect, int32_t capacity) {
    return Qel<Q::NewDictProc>(Q::kNewDict)(doc, indirect ? 1 : 0, capacity);
}
TarvQelObj NameObj(TarvQelDoc doc, miQelUtils::Name name) {
    return Qel<Q::NewNameProc>(Q::kNewName)(doc, 0, miQelUtils::AtomOf(name));
}

// A new array of fixed numbers under key.
void PutFixedArray(TarvQelObj dict, TarvAtom key, std::initializer_list<int32_t> values) {
    // The array goes into the document that owns dict. The values are raw 16.16 numbers, so 1.0 is
    // passed as 65536.
    TarvQelDoc doc = DocOf(dict);
    TarvQelObj array =
        Qel<Q::NewArrayProc>(Q::kNewArray)(doc, 0, static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (int32_t v : values)
        Qel<Q::ArrayInsertProc>(Q::kArrayInsert)(array, i++,
                                                 Qel<Q::NewFixedProc>(Q::kNewFixed)(doc, 0, v));
    Put(dict, key, array);
}

// A value of another type counts as missing and is replaced under key. Type 7 asks for an array
// and any other type makes a dictionary, so callers pass only 7 or 6.
TarvQelObj GetOrCreate(TarvQelObj dict, TarvAtom key, bool indirect, int32_t type) {
    TarvQelObj value = Get(dict, key);
    if (TypeOf(value) == type) return value;
    TarvQelDoc doc = DocOf(dict);
    value = type == 7 ? Qel<Q::NewArrayProc>(Q::kNewArray)(doc, indirect ? 1 : 0, 0)
                      : NewDict(doc, indirect, 2);
    Put(dict, key, value);
    return value;
}

// An exact comparison of the bits: a matrix that is off by 1/65536 in one field is not the
// identity.
bool IsIdentity(const TarvFixedMatrix& m) {
    return std::memcmp(&m, &miQelUtils::kIdentity, sizeof m) == 0;
}

} // namespace

namespace miQelUtils {

// The enumerator is the index into both kTexts and the cache, so a new Name needs its text at the
// same position and room in AtomCache::atoms, which holds ten.
TarvAtom AtomOf(Name name) {
    static const char* const kTexts[] = {"Filter",  "FlateDecode", "BBox", "Resources", "Type",
                                         "XObject", "Subtype",     "Form", "Matrix",    "FRM"};
    AtomCache& cache = Atoms();
    // Resetting the cache here, before the lookup, keeps an atom of an earlier core table from
    // being returned.
    if (cache.core != gCoreHFT.hft) cache = AtomCache{gCoreHFT.hft, {}};
    TarvAtom& atom = cache.atoms[static_cast<int>(name)];
    if (!atom) atom = QelAtom(kTexts[static_cast<int>(name)]);
    return atom;
}

// Also clears the remembered table, so the next AtomOf starts from an empty cache.
void ForgetAtoms() {
    Atoms() = AtomCache{};
}

// Accepts integers (type 1) and fixed numbers (type 2). Other types raise a host error, so the
// caller needs a host frame around this call.
int32_t GetNumberAsFixed(const CQelObj& object) {
    switch (TypeOf(object.Value())) {
    case 1: {
        int32_t i = Qel<Q::GetIntProc>(Q::kGetInt)(object.Value());
        // 16.16 has room for whole parts from -32768 to 32767. Larger integers are clamped to the
        // nearest end, since 32768 << 16 would no longer fit in 32 bits.
        if (i >= 32768) return 0x7FFFFFFF;
        if (i <= -32768) return static_cast<int32_t>(0x80000000u);
        // The shift is done unsigned because shifting a negative int was undefined before C++20.
        // For example, 5 becomes 327680 and -1 becomes 0xFFFF0000, which is -1.0.
        return static_cast<int32_t>(static_cast<uint32_t>(i) << 16);
    }
    case 2:
        return Qel<Q::GetFixedProc>(Q::kGetFixed)(object.Value());
    default:
        HostRaise(kErrNotANumber);
    }
}

CQelObj GetOrCreateArray(CQelObj dict, TarvAtom key, bool indirect) {
    return CQelObj(Call(__LINE__, [&] { return GetOrCreate(dict.Value(), key, indirect, 7); }));
}

CQelObj GetOrCreateDict(CQelObj dict, TarvAtom key, bool indirect) {
    return CQelObj(Call(__LINE__, [&] { return GetOrCreate(dict.Value(), key, indirect, 6); }));
}

void PutMatrix(CQelObj dict, TarvAtom key, const TarvFixedMatrix& m) {
    Call(__LINE__, [&] { PutFixedArray(dict.Value(), key, {m.a, m.b, m.c, m.d, m.h, m.v}); });
}

TarvFixedMatrix GetMatrix(const CQelObj& dict, TarvAtom key) {
    return Call(__LINE__, [&] {
        TarvFixedMatrix m = kIdentity;
        TarvQelObj value = Get(dict.Value(), key);
        // A missing or non-array value reads as the identity, so callers can concatenate the
        // result without testing for the key.
        if (TypeOf(value) != 7) return m;
        int32_t* fields[] = {&m.a, &m.b, &m.c, &m.d, &m.h, &m.v};
        for (int32_t i = 0; i < 6; ++i)
            *fields[i] =
                Qel<Q::GetFixedProc>(Q::kGetFixed)(Qel<Q::ArrayGetProc>(Q::kArrayGet)(value, i));
        return m;
    });
}

void PutRect(CQelObj dict, TarvAtom key, const TarvFixedRect& r) {
    Call(__LINE__, [&] { PutFixedArray(dict.Value(), key, {r.left, r.bottom, r.right, r.top}); });
}

// Reads left, bottom, right, top, the order PutRect writes. The handler builds a new rectangle, so
// an error at the third element gives all zeros and not a half-filled result.
TarvFixedRect GetRectFromArray(const CQelObj& array) {
    return WithHostFrame(
        [&] {
            TarvFixedRect r{0, 0, 0, 0};
            if (TypeOf(array.Value()) != 7) return r;
            int32_t* fields[] = {&r.left, &r.bottom, &r.right, &r.top};
            for (int32_t i = 0; i < 4; ++i)
                *fields[i] =
                    GetNumberAsFixed(CQelObj(Qel<Q::ArrayGetProc>(Q::kArrayGet)(array.Value(), i)));
            return r;
        },
        [](uint32_t) {
            return TarvFixedRect{0, 0, 0, 0};
        });
}

TarvFixedRect GetRect(const CQelObj& dict, TarvAtom key) {
    // The outer frame is for Get, which runs before GetRectFromArray has set up its own.
    return WithHostFrame([&] { return GetRectFromArray(CQelObj(Get(dict.Value(), key))); },
                         [](uint32_t) {
                             return TarvFixedRect{0, 0, 0, 0};
                         });
}

CQelObj NewStream(TarvQelDoc doc, const char* content, int32_t length, bool compress,
                  const TarvFixedRect* box, CQelObj* resources) {
    // A length of zero or less means content is a terminated string to be measured; pass the real
    // length for data that may contain zero bytes.
    if (length < 1) length = static_cast<int32_t>(std::strlen(content));
    return CQelObj(Call(__LINE__, [&] {
        TarvQelObj attributes = Null();
        // Short content stays uncompressed, and attributes then remains the null object.
        if (compress && length > kCompressAbove) {
            attributes = NewDict(doc, false, 2);
            Put(attributes, AtomOf(Name::Filter), NameObj(doc, Name::FlateDecode));
        }
        TarvStream data =
            Sup<TarvFiles::OpenMemStreamProc>(TarvFiles::kOpenMemStream)(content, length);
        // The inner frame exists to close data when the host fails; it then raises the same code
        // again for the enclosing Call. Without it a failed NewStream would leave the memory
        // stream open.
        TarvQelObj stream = WithHostFrame(
            [&] {
                return Qel<Q::NewStreamProc>(Q::kNewStream)(doc, 1, data, 0, 1, attributes, Null(),
                                                            length);
            },
            [&](uint32_t code) -> TarvQelObj {
                Sup<TarvFiles::StreamCloseProc>(TarvFiles::kStreamClose)(data);
                HostRaise(code);
            });
        Sup<TarvFiles::StreamCloseProc>(TarvFiles::kStreamClose)(data);
        TarvQelObj dict = Qel<Q::StreamDictProc>(Q::kStreamDict)(stream);
        // 100 << 16 is 6553600, or 100.0 in 16.16, so the default box is a square with sides of
        // 100.
        const TarvFixedRect square = {0, 100 << 16, 100 << 16, 0};
        const TarvFixedRect& b = box ? *box : square;
        PutFixedArray(dict, AtomOf(Name::BBox), {b.left, b.bottom, b.right, b.top});
        TarvQelObj res = NewDict(doc, false, 1);
        Put(dict, AtomOf(Name::Resources), res);
        // The caller gets the dictionary already placed in the stream, so entries it adds later
        // become part of the stream's resources.
        if (resources) *resources = CQelObj(res);
        return stream;
    }));
}

CQelObj MakeFormXObject(const CQelObj& stream, const TarvFixedMatrix* matrix,
                        const TarvFixedRect* box, bool inPlace) {
    return CQelObj(Call(__LINE__, [&] {
        TarvQelObj form = stream.Value();
        // An object of type 0 has no stream dictionary to fill in and is returned as it came.
        if (TypeOf(form) == 0) return form;
        // Unless inPlace is set, the changes go to a copy in the same document and the caller's
        // stream keeps its dictionary as it was.
        if (!inPlace) form = Qel<Q::CopyProc>(Q::kCopy)(form, DocOf(form), 1);
        TarvQelObj dict = Qel<Q::StreamDictProc>(Q::kStreamDict)(form);
        TarvQelDoc doc = DocOf(dict);
        Put(dict, AtomOf(Name::Type), NameObj(doc, Name::XObject));
        Put(dict, AtomOf(Name::Subtype), NameObj(doc, Name::Form));
        if (box) PutRect(CQelObj(dict), AtomOf(Name::BBox), *box);
        // An identity matrix changes nothing, so no key is written for it.
        if (matrix && !IsIdentity(*matrix)) {
            TarvAtom key = AtomOf(Name::Matrix);
            if (!Qel<Q::DictKnownProc>(Q::kDictKnown)(dict, key)) {
                PutMatrix(CQelObj(dict), key, *matrix);
            } else {
                // An existing matrix is combined with the new one, not replaced, and the order of
                // the operands matters. Doing this twice in place adds up: scaling by 2 and then
                // by 2 again leaves a scale of 4.
                TarvFixedMatrix existing = GetMatrix(CQelObj(dict), key), result{};
                Sup<TarvSupportFixed::MatrixConcatProc>(TarvSupportFixed::kMatrixConcat)(
                    &result, matrix, &existing);
                PutMatrix(CQelObj(dict), key, result);
            }
        }
        return form;
    }));
}

// Makes a small stream that draws form under the resource name FRM. With a matrix the content
// reads "q a b c d h v cm /FRM Do Q", where q and Q confine the change of coordinates to this
// drawing; without one, plain "/FRM Do" changes no state to restore.
CQelObj NewFormDrawing(const CQelObj& form, const TarvFixedMatrix* matrix,
                       const TarvFixedRect* box) {
    std::string content = "/FRM Do";
    if (matrix) {
        content = "q ";
        const int32_t numbers[] = {matrix->a, matrix->b, matrix->c,
                                   matrix->d, matrix->h, matrix->v};
        for (int i = 0; i < 6; ++i) {
            // Zero-filled and two bytes longer than the size given to the host, so the text is
            // still terminated when all 32 bytes are used.
            char text[34] = {};
            Call(__LINE__, [&] {
                Sup<TarvSupportText::FixedToTextProc>(TarvSupportText::kFixedToText)(numbers[i],
                                                                                     text, 32, 4);
            });
            content += text;
            content += i < 5 ? " " : " cm /FRM Do Q";
        }
    }
    TarvQelDoc doc = Call(__LINE__, [&] { return DocOf(form.Value()); });
    CQelObj resources;
    CQelObj drawing = NewStream(doc, content.c_str(), static_cast<int32_t>(content.size()), false,
                                box, &resources);
    Call(__LINE__, [&] {
        TarvAtom key = AtomOf(Name::XObject);
        TarvQelObj xobjects = Get(resources.Value(), key);
        if (TypeOf(xobjects) != 6) {
            xobjects = NewDict(doc, false, 1);
            Put(resources.Value(), key, xobjects);
        }
        // This key must stay the same as the name after the slash in content, or the Do operator
        // finds no object.
        Put(xobjects, AtomOf(Name::FRM), form.Value());
    });
    return drawing;
}

} // namespace miQelUtils
