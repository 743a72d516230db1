// Entries of host cabinets as the engine reads them (texts, secrets, owned pointers), the
// plug-in's strings, and the PKI context's configuration from the handler preferences.
#include "EngineInternal.h"

#include "CSubPluginPrefs.h"
#include "QvkHandlerGlobalPrefs.h"
#include "StringTable.h"

#include <HxUtil/Base.h>

#include <cstring>

namespace QvkHandler {

std::string TextEntry(const CHxCab& cab, const char* key) {
    if (cab.IsEmpty() || !cab.HasKey(key)) return "";
    return ToUtf8(CHxText(cab.GetTextRef(key)));
}

std::string TextEntry(const CHxCab& cab, int32_t index) {
    if (cab.IsEmpty() || !cab.HasKey(index)) return "";
    return ToUtf8(CHxText(cab.GetTextRef(index)));
}

osutil::SecretBytes SecretEntry(const CHxCab& cab, const char* key) {
    osutil::SecretBytes out;
    if (cab.IsEmpty() || !cab.HasKey(key) || cab.GetType(key) != kTarvCabText) return out;
    CHxText text(cab.GetTextRef(key));
    int32_t n = 0;
    char* bytes = text.GetBytes(&n, TextEncoding::Utf8);
    if (bytes && n > 0) out.Append(bytes, static_cast<size_t>(n));
    if (bytes) {
        std::memset(bytes, 0, static_cast<size_t>(n));
        HxUtil::HostFree(bytes);
    }
    return out;
}

HxUtil::CText SecretText(const osutil::SecretBytes& secret) {
    osutil::SecretBytes terminated(secret);
    terminated.push_back(0);
    return HxUtil::CText(reinterpret_cast<const char*>(terminated.data()));
}

void PutPointerEntry(TarvCab cab, const char* key, const char* typeName, void* pointer,
                     TarvCabDestroyProc destroy) {
    HX_HOST_CALL("QvkHandlerEngine",
                 HostEntry<TarvCabEntry::PutPointerProc>(gHxExtraHFT, TarvCabEntry::kPutPointer)(
                     cab, key, typeName, pointer, destroy));
}

void* GetPointerEntry(TarvCab cab, const char* key, const char* typeName) {
    return HX_HOST_CALL("QvkHandlerEngine",
                        HostEntry<TarvCabEntry::GetPointerProc>(gHxExtraHFT,
                                                                TarvCabEntry::kGetPointer)(
                            cab, key, typeName));
}

std::string ResourceText(const char* name) {
    const int32_t number = StringTableNumber(name);
    if (number < 0) return "";
    return ToUtf8(CHxText(static_cast<uint16_t>(number)));
}

void ThrowGeneral(const char* name, int32_t line) {
    throw general_error(static_cast<uint32_t>(StringTableNumber(name)), "QvkHandlerEngine", line);
}

HxUtil::CCab SPIConfiguration() {
    CQvkHandlerPrefs prefs;
    CHxCab host = CHxCab::Adopt(QvkHandler_GetSPIPrefs(prefs));
    const HxUtil::CCab borrowed(host.Cab());
    return HxUtil::CCab(borrowed); // a deep copy
}

} // namespace QvkHandler
