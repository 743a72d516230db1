// The host calls of the aggregate values, each in a host frame (a raise becomes asraise_error
// with the source "CAgg").
#pragma once
#include <HostAccess.h>
#include <HostFrame.h>
#include <miEStr.h>

#include <TarvCabHFT.h>
#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvQelHFT.h>
#include <TarvTextHFT.h>

namespace CAgg::host {

template <class F, class... A> auto Call(const HostTable& t, unsigned n, A... a) {
    return HostCall("CAgg", static_cast<int32_t>(n), [&] { return HostEntry<F>(t, n)(a...); });
}

inline TarvQelObj NullObject() {
    return Call<TarvQel::NewNullProc>(gQelHFT, TarvQel::kNewNull);
}
inline int32_t Kind(TarvQelObj o) {
    return Call<TarvQel::GetTypeProc>(gQelHFT, TarvQel::kGetType, o);
}
inline bool IsIndirect(TarvQelObj o) {
    return Call<TarvQel::IsIndirectProc>(gQelHFT, TarvQel::kIsIndirect, o) != 0;
}
inline TarvQelDoc DocOf(TarvQelObj o) {
    return Call<TarvQel::GetDocProc>(gQelHFT, TarvQel::kGetDoc, o);
}
inline TarvQelObj CopyInto(TarvQelObj o, TarvQelDoc doc) {
    return Call<TarvQel::CopyProc>(gQelHFT, TarvQel::kCopy, o, doc, int16_t{1});
}
// The PD document of an object-layer document, null when it has none.
TarvPDDoc PDDocOf(TarvQelDoc doc);
inline TarvQelDoc QelDocOf(TarvPDDoc doc) {
    return Call<TarvPDModel::GetQelDocProc>(gPDModelHFT, TarvPDModel::kGetQelDoc, doc);
}

inline TarvText NewText() {
    return Call<TarvHxText::NewProc>(gHxExtraHFT, TarvHxText::kNew);
}
inline void DestroyText(TarvText t) {
    Call<TarvHxText::DestroyProc>(gHxExtraHFT, TarvHxText::kDestroy, t);
}

inline const char* AtomName(TarvAtom a) {
    return Call<TarvCore::AtomGetStringProc>(gCoreHFT, TarvCore::kAtomGetString, a);
}
inline TarvAtom AtomOf(const char* name) {
    return Call<TarvCore::AtomFromStringProc>(gCoreHFT, TarvCore::kAtomFromString, name);
}

// The atom of a map key (a UTF-16 key converted to 8-bit first; no key: the empty name).
TarvAtom KeyAtom(const ::miEStr* key);

} // namespace CAgg::host
