/*
 * Converts between host cabinets and object-layer containers by enumerating one side through host
 * callbacks and building the other. For CabToQel, Convert makes the container and EntryStep passes
 * the entries to StoreEntry, which calls Convert again for a nested cabinet. For QelToCab, ToCab
 * enumerates through DictStep or ArrayStep into StoreValue, which calls ToCab again for nested
 * containers. One Walk is shared by all levels of a QelToCab call and stops loops and excessive
 * depth or size. The callbacks are plain functions, so they receive their state through the data
 * pointer and reach the private methods through CabQelAccess.
 */
#include "CCabQel.h"

#include "HostFrame.h"
#include "HostMemory.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace C = TarvCabEntry;
namespace Q = TarvQel;

namespace {

template <class P> P Hx(unsigned n) {
    return HostEntry<P>(gHxExtraHFT, n);
}
template <class P> P Qel(unsigned n) {
    return HostEntry<P>(gQelHFT, n);
}

int32_t TypeOf(const CQelObj& o) {
    return Qel<Q::GetTypeProc>(Q::kGetType)(o.Value());
}

TarvBool32 CountArrayKey(TarvCab, const char* key, int32_t, void* data) {
    // The counter is the key expected next. Keys "0", "1", "2" leave it at 3; with "0", "2" the
    // second key sets it to -1 and ends the enumeration.
    int32_t& counter = *static_cast<int32_t*>(data);
    if (key && key[0] >= '0' && key[0] <= '9' && std::atoi(key) == counter) {
        ++counter;
        return 1;
    }
    counter = -1;
    return 0;
}

bool ArrayLike(TarvCab cab) {
    int32_t counter = 0;
    if (cab) Hx<C::EnumProc>(C::kEnum)(cab, &CountArrayKey, &counter);
    // A null or empty cabinet leaves the counter at 0 and so counts as an array; with detection
    // on, it becomes an empty array.
    return counter >= 0;
}

struct ToQelStep {
    CCabQel* self;
    CQelDoc doc;
    CQelObj container;
    TarvCab cab;
};

// Frees a host block when the scope is left before the block was handed on.
struct HostBlock {
    void* block = nullptr;
    ~HostBlock() {
        // A raise while freeing is swallowed here, since nothing may leave a destructor.
        if (void* b = block) WithHostFrame([b] { HostFree(b); }, [](uint32_t) {});
    }
    void* Release() { return std::exchange(block, nullptr); }
};

} // namespace

// The state of one whole conversion. The path and the depth shrink again as levels end, but the
// count of values only grows, so it limits the total work even where one object is reached by many
// routes.
struct CCabQel::Walk {
    std::vector<TarvQelObj> path; // the indirect dictionaries and arrays being converted
    int depth = 0;
    int32_t values = 0;

    // Whether the dictionary or array value may be converted: it is not on the path, and
    // neither the nesting nor the values read reach their limits.  The two words of an
    // indirect object identify it, so the path is searched without asking the host.
    bool MayEnter(const CQelObj& value) const {
        if (depth >= kMaxNesting || values >= kMaxValues) return false;
        TarvQelObj v = value.Value();
        // The path holds the containers still open, not all those seen: an object used twice side
        // by side is converted twice, while one that contains itself is refused at the inner
        // occurrence.
        for (const TarvQelObj& on : path)
            if (on.a == v.a && on.b == v.b) return false;
        return true;
    }

    // One level of the walk, left again however the level ends.
    struct Level {
        Walk& walk;
        bool onPath;
        Level(Walk& w, const CQelObj& object) : walk(w) {
            // A loop needs a reference to an indirect object, so direct ones are not recorded. The
            // answer is kept so that the destructor pops exactly what was pushed.
            onPath = Qel<Q::IsIndirectProc>(Q::kIsIndirect)(object.Value()) != 0;
            // Pushed before the depth is raised: if push_back throws, the destructor does not run
            // and the depth must still be unchanged.
            if (onPath) walk.path.push_back(object.Value());
            ++walk.depth;
        }
        ~Level() {
            --walk.depth;
            if (onPath) walk.path.pop_back();
        }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
    };
};

struct CabQelAccess {
    struct ToCabRecord {
        CCabQel* self;
        int32_t counter;
        int16_t allBytes;
        TarvCab cab;
        CCabQel::Walk* walk;
    };

    static TarvBool32 EntryStep(TarvCab, const char* key, int32_t type, void* data) {
        auto& s = *static_cast<ToQelStep*>(data);
        CHxCab borrowed = CHxCab::Borrow(s.cab);
        s.self->StoreEntry(s.container, borrowed, key, type, s.doc);
        return 1;
    }
    static TarvBool32 DictStep(TarvQelObj key, TarvQelObj value, void* data) {
        auto& r = *static_cast<ToCabRecord*>(data);
        CQelObj k(key);
        // A key that is not a name ends the enumeration, and ToCab treats an incomplete
        // enumeration as a failure.
        if (TypeOf(k) != 4) return 0;
        TarvAtom atom = Qel<Q::GetNameProc>(Q::kGetName)(key);
        const char* name =
            HostEntry<TarvCore::AtomGetStringProc>(gCoreHFT, TarvCore::kAtomGetString)(atom);
        // A listed key makes this value bytes, while allBytes is passed on separately as the
        // setting for the whole container.
        bool asBytes = r.allBytes != 0 || r.self->IsByteStringKey(atom);
        ++r.walk->values;
        r.self->StoreValue(r.cab, name ? name : "", CQelObj(value), asBytes, r.allBytes, *r.walk);
        return 1;
    }
    static TarvBool32 ArrayStep(TarvQelObj element, TarvQelObj, void* data) {
        auto& r = *static_cast<ToCabRecord*>(data);
        char key[kFormatLongBytes];
        // The elements get the keys "0", "1" and so on, the form that array detection recognises.
        // The counter advances even when StoreValue leaves an element out, so the keys stay true
        // to the positions in the array.
        FormatLong(key, r.counter++);
        ++r.walk->values;
        r.self->StoreValue(r.cab, key, CQelObj(element), r.allBytes != 0, r.allBytes, *r.walk);
        return 1;
    }
};

int32_t CCabQel::ToFixed(double d) {
    // NaN would pass both range tests below and reach the cast, whose result is then undefined.
    if (std::isnan(d)) return 0;
    double v = std::round(d * 65536.0);
    // Clamped before the cast, which is undefined outside the 32-bit range. 1.5 gives 98304;
    // 40000.0 would give 2621440000 and becomes 2147483647.
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

bool CCabQel::IsByteStringKey(TarvAtom atom) const {
    // A null list matches nothing; otherwise the list must end with the null atom, as no length is
    // given.
    for (const TarvAtom* a = byteStringKeys; a && *a != kTarvNullAtom; ++a)
        if (*a == atom) return true;
    return false;
}

CQelObj CCabQel::CabToQel(const CHxCab& cab, CQelDoc doc, int16_t indirectFlag,
                          int16_t detectFlag) {
    return WithHostFrame(
        [&] {
            // The flags are kept in members because the nested Convert calls read them there.
            indirect = indirectFlag;
            detectArrays = detectFlag;
            return Convert(cab, doc);
        },
        [](uint32_t) { return CQelObj(); });
}

CQelObj CCabQel::Convert(const CHxCab& cab, CQelDoc doc) {
    CQelObj container;
    if (detectArrays && ArrayLike(cab.Cab())) {
        // Arrays are made direct whatever the indirect flag says; the flag applies to
        // dictionaries, nested ones included.
        container = doc.NewArray(8, false);
        if (TypeOf(container) != 7) return CQelObj();
    } else {
        container = doc.NewDict(8, indirect != 0);
        if (TypeOf(container) != 6) return CQelObj();
    }
    ToQelStep step{this, doc, container, cab.Cab()};
    if (cab.Cab()) Hx<C::EnumProc>(C::kEnum)(cab.Cab(), &CabQelAccess::EntryStep, &step);
    return container;
}

void CCabQel::StoreEntry(CQelObj container, const CHxCab& cab, const char* key, int32_t type,
                         CQelDoc doc) {
    bool dict = TypeOf(container) == 6;
    TarvAtom atom = dict ? HostAtom(key) : kTarvNullAtom;
    // In an array the key is ignored and the value goes to the end, so a skipped entry leaves no
    // gap: if the second of three entries has no form here, the array has two elements.
    int32_t index = dict ? 0 : container.ArrayLength();
    auto store = [&](const CQelObj& value) {
        if (dict)
            container.DictPut(atom, value);
        else
            container.ArrayInsert(index, value);
    };
    switch (type) {
    case kTarvCabBool:
        return store(doc.NewBoolean(cab.GetBool(key, false), false));
    case kTarvCabInt:
        return store(doc.NewInteger(cab.GetInt(key, 0), false));
    case kTarvCabAtom:
        return store(doc.NewName(cab.GetAtom(key, kTarvNullAtom), false));
    case kTarvCabDouble:
        return store(
            doc.NewFixed(ToFixed(Hx<C::GetDoubleProc>(C::kGetDouble)(cab.Cab(), key, 0.0)), false));
    case kTarvCabString:
        return store(doc.NewString(cab.GetString(key), false, false));
    case kTarvCabText: {
        CHxText text = cab.GetText(key);
        TarvText t = text.Text();
        return store(doc.NewString(t, false, false));
    }
    case kTarvCabBinary: {
        int32_t size = 0;
        const void* bytes = cab.GetBinaryRef(key, &size);
        // An empty binary is left out of an array, but in a dictionary it keeps its key and
        // becomes a stream of length 0.
        if (!dict && (!bytes || size == 0)) return;
        // Gives the empty stream a valid address to start from in place of null.
        static const char kNothing = 0;
        CHxStm stream(bytes ? bytes : &kNothing, bytes ? size : 0);
        if (!stream.IsOpen()) return;
        try {
            CQelObj attributes = doc.NewDict(8, false);
            attributes.DictPut(HostAtom("Length"), doc.NewInteger(bytes ? size : 0, false));
            store(doc.NewStream(stream, attributes, CQelObj(), 0, -1, 1));
        } catch (...) {
            // The stream is closed on this way out as well as on the normal one below.
            stream.Close();
            throw;
        }
        stream.Close();
        return;
    }
    case kTarvCabCab: {
        CHxCab sub = cab.GetCab(key);
        CQelObj converted;
        converted = Convert(sub, doc);
        return store(converted);
    }
    case kTarvCabNull:
        return store(CQelObj());
    case kTarvCabUns:
        // The 32 bits are kept, not the value: 4294967295 is stored as -1.
        return store(doc.NewInteger(
            static_cast<int32_t>(Hx<C::GetUnsProc>(C::kGetUns)(cab.Cab(), key, 0)), false));
    default:
        return; // typed pointers and unknown kinds have no PDF form
    }
}

TarvCab CCabQel::QelToCab(CQelObj object, int16_t allStringsAsBytes) {
    // A new Walk for each call, so the limits apply to one conversion and not to the life of the
    // object.
    Walk walk;
    return ToCab(object, allStringsAsBytes, walk);
}

TarvCab CCabQel::ToCab(CQelObj object, int16_t allStringsAsBytes, Walk& walk) {
    CHxCab cab;
    bool ok = WithHostFrame(
        [&] {
            Walk::Level level(walk, object);
            bool dict = TypeOf(object) == 6;
            // Anything that is not a dictionary is enumerated with the array step.
            TarvProc proc = dict ? reinterpret_cast<TarvProc>(&CabQelAccess::DictStep)
                                 : reinterpret_cast<TarvProc>(&CabQelAccess::ArrayStep);
            TarvCallback cb = HostCallback(proc);
            CabQelAccess::ToCabRecord record{this, 0, allStringsAsBytes, cab.Cab(), &walk};
            TarvBool32 all = 0;
            // The host uses the callback until the enumeration returns, so it is destroyed after
            // that, on the normal way out and on an exception.
            try {
                all = Qel<Q::EnumProc>(Q::kEnum)(object.Value(), cb, &record);
            } catch (...) {
                HostDestroyCallback(cb);
                throw;
            }
            HostDestroyCallback(cb);
            return all != 0;
        },
        [](uint32_t) { return false; });
    if (!ok) return nullptr; // the wrapper destroys the partial cabinet
    // Passes the cabinet to the caller; without this the wrapper would destroy it on return.
    TarvCab out = cab.Handover();
    return out;
}

void CCabQel::StoreValue(TarvCab cab, const char* key, CQelObj value, bool asBytes,
                         int16_t allBytes, Walk& walk) {
    TarvQelObj v = value.Value();
    switch (TypeOf(value)) {
    case 0:
        return Hx<C::PutNullProc>(C::kPutNull)(cab, key);
    case 1:
        return Hx<C::PutIntProc>(C::kPutInt)(cab, key, Qel<Q::GetIntProc>(Q::kGetInt)(v));
    case 2: {
        // The reverse of ToFixed: 98304 gives 1.5.
        float real = static_cast<float>(Qel<Q::GetFixedProc>(Q::kGetFixed)(v) / 65536.0);
        return Hx<C::PutDoubleProc>(C::kPutDouble)(cab, key, real);
    }
    case 3:
        return Hx<C::PutBoolProc>(C::kPutBool)(cab, key,
                                               Qel<Q::GetBoolProc>(Q::kGetBool)(v) ? 1 : 0);
    case 4:
        return Hx<C::PutAtomProc>(C::kPutAtom)(cab, key, Qel<Q::GetNameProc>(Q::kGetName)(v));
    case 5: {
        int32_t length = 0;
        // The host's copy of the string is freed when this case ends, so the byte branch needs a
        // block of its own to give to the cabinet.
        HostBlock copy{Qel<Q::CopyStringProc>(Q::kCopyString)(v, &length)};
        if (asBytes) {
            HostBlock bytes;
            if (length > 0) {
                bytes.block = MemAllocOrThrow(static_cast<uint32_t>(length));
                std::memcpy(bytes.block, copy.block, static_cast<size_t>(length));
            }
            Hx<C::PutBinaryProc>(C::kPutBinary)(cab, key, bytes.block, length);
            // Let go only after the put has returned: if it raises by exception, the block is
            // still freed here. An empty string puts a null block of length 0.
            bytes.Release();
        } else {
            TarvText text = HostEntry<TarvHxText::NewFromPDFTextLenProc>(
                gHxExtraHFT, TarvHxText::kNewFromPDFTextLen)(copy.block, length);
            Hx<C::PutTextProc>(C::kPutText)(cab, key, text);
        }
        return;
    }
    case 6:
    case 7: {
        // A loop, a nesting too deep or a document read too long: the key is left out.
        if (!walk.MayEnter(value)) return;
        // The strings of an array or dictionary under a byte-string key are bytes too.
        TarvCab sub = ToCab(value, asBytes ? int16_t(1) : allBytes, walk);
        // A nested container that could not be converted loses its key, while the outer conversion
        // goes on.
        if (sub) Hx<C::PutCabProc>(C::kPutCab)(cab, key, sub);
        return;
    }
    case 8: {
        CHxStm stream = value.OpenStream(0);
        if (!stream.IsOpen()) return;
        try {
            int32_t length = value.StreamLength();
            HostBlock buffer;
            if (length > 0) buffer.block = MemAllocOrThrow(static_cast<uint32_t>(length));
            int32_t got = length > 0 ? stream.Read(buffer.block, 1, length) : 0;
            // Only what the stream gave is kept.
            if (got < 0) got = 0;
            Hx<C::PutBinaryProc>(C::kPutBinary)(cab, key, got > 0 ? buffer.block : nullptr, got);
            // When nothing was read, the cabinet got null and the buffer stays here to be freed.
            if (got > 0) buffer.Release();
        } catch (...) {
            stream.Close();
            throw;
        }
        stream.Close();
        return;
    }
    default:
        return;
    }
}
