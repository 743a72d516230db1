// The FDFs' script objects.
#include "FDFObjects.h"

#include "Engine.h"
#include "HostClasses.h"

namespace tarv::host::script {
namespace {

using namespace engine;

constexpr const char* kQelDocKey = "\xFF"
                                   "tarvPrivate:QelDoc";
constexpr const char* kDeadKey = "\xFF"
                                 "tarvPrivate:Dead";

} // namespace

TarvKsObject FDFObject(TarvQelDoc doc) {
    Context& cx = Get();
    if (auto it = cx.fdfs.find(doc); it != cx.fdfs.end()) return it->second;
    duk_push_object(cx.duk);
    SetClass(-1, "FDF");
    TarvKsObjectRec* h = HandleAt(-1);
    SetHidden(-1, kQelDocKey, doc);
    Retain(h);
    duk_pop(cx.duk);
    cx.fdfs[doc] = h;
    ExtendObject(h, "FDF");
    return h;
}

void FDFClosing(TarvQelDoc doc) {
    if (!Exists()) return;
    Context& cx = Get();
    auto it = cx.fdfs.find(doc);
    if (it == cx.fdfs.end()) return;
    TarvKsObjectRec* h = it->second;
    cx.fdfs.erase(it);
    PushObject(h);
    SetHidden(-1, kQelDocKey, nullptr);
    SetHidden(-1, kDeadKey, reinterpret_cast<void*>(1));
    duk_pop(cx.duk);
    Release(h);
}

void SetGlobalObject(const char* name, TarvKsObject object) {
    duk_context* d = Get().duk;
    duk_push_global_object(d);
    PushObject(&CheckObject(object));
    duk_put_prop_string(d, -2, name);
    duk_pop(d);
}

} // namespace tarv::host::script
