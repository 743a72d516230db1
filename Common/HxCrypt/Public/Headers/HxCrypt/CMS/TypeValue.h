// Typed reading of an open-typed value: the pair must carry the expected type; the raw value
// is turned into the wanted class once and installed in the pair in its place.
#pragma once
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Certificates/TVPair.h>
#include <HxUtil/Exception.h>

namespace HxCrypt {

constexpr uint32_t kTypeMismatch = 0x22000014u;

// How a typed value is made from the complete DER of the value.
template <class T> struct TypedValueTraits {
    static T* fromDER(const HxUtil::CMemBlob& der) { return new T(der); }
};

// The pair's value as T; null when the pair has no value.  Raises 0x22000014 when the
// pair's type is not table row `row`.
template <class T> T* getTypedValue(ITVPair& pair, uint32_t row) {
    if (!pair.getType().is(row)) throw HxUtil::SimpleException(kTypeMismatch, "TypeValue", 169);
    ICodec* value = pair.getValue();
    if (!value) return nullptr;
    if (T* typed = dynamic_cast<T*>(value)) return typed;
    T* typed = TypedValueTraits<T>::fromDER(EncodeToBlob(*value));
    pair.installTypedValue(typed);
    return typed;
}

} // namespace HxCrypt
