// Aggregate values in host cabinets: maps and arrays to cabinets and back, with map keys
// escaped into cabinet keys.
#include "AggHost.h"
#include "CAggValue.h"

#include <HxUtil/Base.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace CAgg {

namespace {

namespace C = TarvCabEntry;

template <class F, class... A> auto Cab(unsigned n, A... a) {
    return host::Call<F>(gHxExtraHFT, n, a...);
}

constexpr const char* kEmptyKey = "_sSs_";

bool IsAlnum(uint16_t u) {
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

bool IsDecimal(const char* s) {
    if (!s || !*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

int32_t HexDigit(uint16_t u) {
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return u & 0xF;
}

extern "C" void FreeStreamBlock(void* block) {
    HxUtil::HostFree(block);
}

void Fill(CValue& value, TarvCab cab, int32_t flavour) {
    value.ConvertTo(flavour ? kAtomMap : kStringMap);
    const int32_t n = cab ? Cab<C::NumKeysProc>(C::kNumKeys, cab) : 0;
    if (n <= 0) {
        value.AsArray();
        return;
    }
    CabEntryState state{0, &value, flavour};
    Cab<C::EnumProc>(C::kEnum, cab, &CabEntryProc, static_cast<void*>(&state));
    if (state.run >= 0) value.ConvertTo(kArray);
}

} // namespace

miEStr* EscapeCabKey(const miEStr* key) {
    miEStr* out = miEStrNew("", kEStrPDFDoc);
    if (!key || miEStrIsEmpty(key)) {
        miEStrAssign(out, kEmptyKey, kEStrPDFDoc);
        return out;
    }
    std::string text;
    const int32_t units = miEStrGetEncoding(key) == kEStrUTF16 ? (miEStrGetLength(key) - 2) / 2
                                                                : miEStrGetLength(key);
    for (int32_t i = 0; i < units; ++i) {
        const uint16_t u = miEStrCharAt(key, i);
        if (IsAlnum(u)) {
            text += static_cast<char>(u);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "_%04x", u);
            text += esc;
        }
    }
    miEStrAssign(out, text.c_str(), kEStrPDFDoc);
    return out;
}

miEStr* UnescapeCabKey(const miEStr* cabKey) {
    const char* k = CValue::StringTextOrEmpty(cabKey);
    const int32_t length = cabKey ? miEStrGetLength(cabKey) : 0;
    if (length == 5 && !std::strcmp(k, kEmptyKey)) return miEStrNew("", kEStrPDFDoc);
    if (!std::strchr(k, '_')) return miEStrClone(cabKey);
    std::u16string units;
    for (int32_t i = 0; i < length;) {
        const uint16_t u = miEStrCharAt(cabKey, i);
        if (u != '_') {
            units += static_cast<char16_t>(u);
            ++i;
            continue;
        }
        uint16_t decoded = 0;
        for (int32_t d = 1; d <= 4; ++d) {
            const uint16_t digit = i + d < length ? miEStrCharAt(cabKey, i + d) : 0;
            decoded = static_cast<uint16_t>(decoded << 4 | (i + d < length ? HexDigit(digit) : 0));
        }
        units += static_cast<char16_t>(decoded);
        i += 5;
    }
    // 8-bit while every unit is one that PDFDocEncoding and Unicode write alike; UTF-16
    // otherwise, so that no unit is cut to its low byte.
    bool narrow = true;
    for (char16_t u : units) narrow &= u < 0x80 || (u > 0xA0 && u <= 0xFF);
    miEStr* out = miEStrNew("", narrow ? kEStrPDFDoc : kEStrUTF16);
    if (!narrow) {
        std::string bytes = "\xFE\xFF";
        for (char16_t u : units) {
            bytes += static_cast<char>(u >> 8);
            bytes += static_cast<char>(u & 0xFF);
        }
        miEStrSetBytes(out, bytes.data(), kEStrUTF16, static_cast<int32_t>(bytes.size()));
        return out;
    }
    for (char16_t u : units) miEStrAppendChar(out, u);
    return out;
}

extern "C" TarvBool32 CabEntryProc(TarvCab cab, const char* key, int32_t kind, void* data) {
    auto* state = static_cast<CabEntryState*>(data);
    miEStrHolder raw, mapKey;
    raw.value = miEStrNew(key ? key : "", kEStrAuto);
    mapKey.value = UnescapeCabKey(raw.value);
    if (state->run >= 0) {
        if (IsDecimal(key) && std::strtol(key, nullptr, 10) == state->run)
            ++state->run;
        else
            state->run = -1;
    }
    CValue& entry = state->target->MapEntry(mapKey.value);
    switch (kind) {
    case kTarvCabBool:
        entry.AsBool() = static_cast<int16_t>(Cab<C::GetBoolProc>(C::kGetBool, cab, key, uint16_t{0}) != 0);
        break;
    case kTarvCabInt:
        entry.AsInt() = Cab<C::GetIntProc>(C::kGetInt, cab, key, int32_t{0});
        break;
    case kTarvCabAtom:
        entry.AsAtom() = Cab<C::GetAtomProc>(C::kGetAtom, cab, key, TarvAtom{0xFFFF});
        break;
    case kTarvCabDouble:
        entry.AsDouble() = Cab<C::GetDoubleProc>(C::kGetDouble, cab, key, 0.0);
        break;
    case kTarvCabString:
        entry.SetString(Cab<C::GetStringProc>(C::kGetString, cab, key), kEStrAuto);
        break;
    case kTarvCabText: {
        TarvText text = Cab<C::GetTextProc>(C::kGetText, cab, key);
        int32_t count = 0;
        char* bytes = text ? host::Call<TarvHxText::GetPDFTextProc>(gHxExtraHFT, TarvHxText::kGetPDFText,
                                                                     text, &count)
                           : nullptr;
        entry.SetString("", kEStrAuto);
        if (bytes) {
            miEStrSetBytes(entry.AsString(), bytes, kEStrAuto, count);
            HxUtil::HostFree(bytes);
        }
        break;
    }
    case kTarvCabPointer: {
        auto* block = static_cast<TarvStream*>(Cab<C::GetPointerProc>(C::kGetPointer, cab, key, "HxStm"));
        if (block) entry.SetStream(*block, false);
        break;
    }
    case kTarvCabCab:
        Fill(entry, Cab<C::GetCabProc>(C::kGetCab, cab, key), state->flavour);
        break;
    case kTarvCabNull:
        entry.Clear();
        break;
    case kTarvCabUns:
        entry.AsInt() = static_cast<int32_t>(Cab<C::GetUnsProc>(C::kGetUns, cab, key, uint32_t{0}));
        break;
    default:
        break; // the entry stays empty
    }
    return 1;
}

void CValue::FromCab(CValue& value, TarvCab cab) {
    Fill(value, cab, 0);
}

void CValue::FromCabAtomKeyed(CValue& value, TarvCab cab) {
    Fill(value, cab, 1);
}

void CValue::PutInCab(TarvCab cab, const char* key, CValue& value) {
    value.ConvertToOneOf({kArray, kStringMap, kString, kAtom, kBool, kInt, kDouble, kStream, kIcon});
    switch (value.GetType()) {
    case kString: {
        miEStr* s = value.AsString();
        miEStrSetEncoding(s, kEStrAuto);
        TarvText text = host::Call<TarvHxText::NewFromPDFTextProc>(gHxExtraHFT, TarvHxText::kNewFromPDFText,
                                                                   StringTextOrEmpty(s));
        Cab<C::PutTextProc>(C::kPutText, cab, key, text);
        break;
    }
    case kAtom:
        Cab<C::PutAtomProc>(C::kPutAtom, cab, key, value.AsAtom());
        break;
    case kInt:
        Cab<C::PutIntProc>(C::kPutInt, cab, key, value.AsInt());
        break;
    case kBool:
        Cab<C::PutBoolProc>(C::kPutBool, cab, key, static_cast<uint16_t>(value.AsBool() != 0));
        break;
    case kDouble:
        Cab<C::PutDoubleProc>(C::kPutDouble, cab, key, value.AsDouble());
        break;
    case kStringMap:
    case kArray: {
        TarvCab sub = ToCab(value);
        Cab<C::PutCabProc>(C::kPutCab, cab, key, sub);
        break;
    }
    case kStream: {
        // The block goes with the cabinet's value.
        auto* block = static_cast<TarvStream*>(HxUtil::HostCalloc(1, sizeof(TarvStream)));
        *block = value.AsStream();
        Cab<C::PutPointerProc>(C::kPutPointer, cab, key, "HxStm", static_cast<void*>(block), &FreeStreamBlock);
        break;
    }
    case kIcon:
        Cab<C::PutPointerProc>(C::kPutPointer, cab, key, "WyIcon", value.AsIcon(), nullptr);
        break;
    default:
        break;
    }
}

TarvCab CValue::ToCab(CValue& value) {
    TarvCab cab = Cab<C::NewProc>(C::kNew);
    try {
        value.ConvertToOneOf({kArray, kStringMap});
        if (value.GetType() == kArray) {
            Array& a = value.AsArray();
            for (size_t i = 0; i < a.size(); ++i) {
                char key[16];
                std::snprintf(key, sizeof key, "%d", static_cast<int>(i));
                PutInCab(cab, key, a[i]);
            }
        } else {
            for (auto& [key, entry] : value.AsStringMap()) {
                miEStrHolder k, escaped;
                k.value = key.Get() ? miEStrCloneAs(key.Get(), kEStrPDFDoc) : nullptr;
                escaped.value = EscapeCabKey(k.value);
                PutInCab(cab, StringTextOrEmpty(escaped.value), entry);
            }
        }
    } catch (...) {
        Cab<C::DestroyProc>(C::kDestroy, cab);
        throw;
    }
    return cab;
}

} // namespace CAgg
