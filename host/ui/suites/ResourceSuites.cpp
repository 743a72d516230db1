// "Rtk Custom Resource Suite" and "Hx Data Filter Suite".
#include "ui/script/Runner.h"
#include "Suites.h"

#include <TarvDialogResources.h>

#include <algorithm>
#include <cstring>

namespace tarv::host::ui {
namespace {

namespace custom {
using namespace TarvCustomResourceSuite;

TarvDataStream Convert(TarvResourceConverter converter, TarvResource resource, int32_t, int32_t) {
    // The result is dropped on purpose: the call is there to raise when the handle is not a live
    // converter.
    Resolve<Converter>(converter, ObjKind::Converter);
    auto s = std::make_unique<Stream>();
    // The stream gets its own copy of the text, so its bytes do not depend on the resource
    // afterwards.
    s->bytes = Resolve<Resource>(resource, ObjKind::Resource).text;
    Ui::Get().streams.push_back(std::move(s));
    // The cast to Obj* comes first because the registry is keyed by the address of the Obj part,
    // and ResolveObj turns the handle straight back into an Obj.
    return ToHandle<TarvDataStream>(static_cast<Obj*>(Ui::Get().streams.back().get()));
}

void CloseStream(TarvDataStream h) {
    Stream& s = Resolve<Stream>(h, ObjKind::Stream);
    auto& v = Ui::Get().streams;
    // Erasing the owning pointer destroys the stream, and Obj's destructor takes it out of the
    // registry. Closing the same handle again therefore raises.
    v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p.get() == &s; }), v.end());
}

TarvResource Load(TarvPluginRef ref, const char* type, int32_t id, int32_t) {
    if (!type) Fail(kTarvUiErrParameter);
    std::string t = type;
    auto text = FindLayoutText(ref, t == kTarvRtkDialogResource ? std::string() : t, id);
    // A resource that is not found gives null, while a null type raises.
    if (!text) return nullptr;
    auto r = std::make_unique<Resource>();
    r->text = std::move(*text);
    Ui::Get().resources.push_back(std::move(r));
    return ToHandle<TarvResource>(static_cast<Obj*>(Ui::Get().resources.back().get()));
}

TarvResourceConverter FindConverter(const char* source, const TarvResourceTarget* target) {
    if (!source || !target || !target->typeName) return nullptr;
    if (std::strcmp(source, kTarvRtkDialogResource) != 0 ||
        std::strcmp(target->typeName, kTarvExpressViewResource) != 0)
        return nullptr;
    // There is one converter, owned by Ui, so repeated calls give the same handle and the caller
    // has nothing to release.
    return ToHandle<TarvResourceConverter>(static_cast<Obj&>(Ui::Get().converter));
}

int32_t Add(const char* type, int32_t, TarvPluginRef ref, int32_t id, const char* bytes,
            int32_t count) {
    // Null bytes are accepted with a count of 0 and stored as an empty resource. Adding under the
    // same type, plug-in and id replaces the earlier bytes.
    if (!type || count < 0 || (count > 0 && !bytes)) Fail(kTarvUiErrParameter);
    Ui::Get().registered[{type, ref, id}] =
        std::string(bytes ? bytes : "", static_cast<size_t>(count));
    return 0;
}

int32_t Remove(const char* type, int32_t, TarvPluginRef ref, int32_t id) {
    if (!type) Fail(kTarvUiErrParameter);
    // Removing something that was not registered returns an error code instead of raising.
    return Ui::Get().registered.erase({type, ref, id}) ? 0
                                                       : static_cast<int32_t>(kTarvUiErrResource);
}

void Fill(Table& t) {
    t.Set<&Convert>(kConvert);
    t.Set<&CloseStream>(kCloseStream);
    t.Set<&Load>(kLoad);
    t.Set<&FindConverter>(kFindConverter);
    t.Set<&Add>(kAdd);
    t.Set<&Remove>(kRemove);
}
const SuiteModule suite(TarvSuiteName::kRtkCustomResource, 3, &Fill);
} // namespace custom

namespace filter {
using namespace TarvDataFilterSuite;

int32_t Seek(TarvDataStream h, int32_t position) {
    Stream& s = Resolve<Stream>(h, ObjKind::Stream);
    // A negative position means the end, and one past the end is cut back to it: with 10 bytes, -1
    // and 25 both give 10. This keeps pos within the size, which the subtraction in Read relies
    // on.
    s.pos = position < 0 ? s.bytes.size() : std::min(static_cast<size_t>(position), s.bytes.size());
    return static_cast<int32_t>(s.pos);
}

int32_t Read(TarvDataStream h, void* buffer, int32_t count) {
    Stream& s = Resolve<Stream>(h, ObjKind::Stream);
    if (count < 0 || (count > 0 && !buffer)) Fail(kTarvUiErrParameter);
    // A read near the end is shortened: with 10 bytes, pos 7 and count 5 it copies 3, and the next
    // read returns 0.
    size_t n = std::min(static_cast<size_t>(count), s.bytes.size() - s.pos);
    if (n) std::memcpy(buffer, s.bytes.data() + s.pos, n);
    s.pos += n;
    return static_cast<int32_t>(n);
}

void Fill(Table& t) {
    t.Set<&Seek>(kSeek);
    t.Set<&Read>(kRead);
}
const SuiteModule suite(TarvSuiteName::kHxDataFilter, 2, &Fill);
} // namespace filter

} // namespace
} // namespace tarv::host::ui
