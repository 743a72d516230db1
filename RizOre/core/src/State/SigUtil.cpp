#include "SigUtil.h"

#include <exception>

namespace sig {
namespace {

struct EnumData {
    const std::function<bool(TarvAtom, const CQelObj&)>* fn;
    std::exception_ptr failure; // the callback's, thrown again once the host has returned
};

TarvBool32 EnumEntry(TarvQelObj key, TarvQelObj value, void* data) {
    auto* d = static_cast<EnumData*>(data);
    try {
        CQelObj k(key);
        if (k.GetType() != kName) return 1;
        return (*d->fn)(k.GetName(), CQelObj(value)) ? 1 : 0;
    } catch (...) {
        d->failure = std::current_exception();
        return 0;
    }
}

} // namespace

void DestroyCallback(TarvCallback cb) {
    if (cb) WithHostFrame([&] { HostDestroyCallback(cb); }, [](uint32_t) {});
}

std::string AtomString(TarvAtom atom) {
    if (atom == kTarvNullAtom) return "";
    const char* s = HX_HOST_CALL("CSigDict", HostEntry<TarvCore::AtomGetStringProc>(
                                                 gCoreHFT, TarvCore::kAtomGetString)(atom));
    return s ? s : "";
}

CQelObj Get(const CQelObj& obj, const char* key) {
    int32_t t = obj.GetType();
    if (t != kDict && t != kStream) return CQelObj();
    return obj.DictGet(A(key));
}

bool IsType(const CQelObj& obj, int32_t type) {
    return obj.GetType() == type;
}

bool IsName(const CQelObj& obj, const char* name) {
    return obj.GetType() == kName && obj.GetName() == A(name);
}

void EnumDict(const CQelObj& dict, const std::function<bool(TarvAtom, const CQelObj&)>& fn) {
    if (dict.GetType() != kDict) return;
    EnumData data{&fn};
    TarvCallback cb =
        HX_HOST_CALL("CSigDict", HostCallback(reinterpret_cast<TarvProc>(&EnumEntry)));
    try {
        HX_HOST_CALL("CSigDict", HostEntry<TarvQel::EnumProc>(gQelHFT, TarvQel::kEnum)(dict.Value(),
                                                                                       cb, &data));
    } catch (...) {
        DestroyCallback(cb);
        throw;
    }
    DestroyCallback(cb);
    if (data.failure) std::rethrow_exception(data.failure);
}

} // namespace sig
