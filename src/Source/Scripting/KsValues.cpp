#include "KsCall.h"
#include "KsValues.h"

namespace CKs {

namespace {

template <class Proc, class... A> TarvKsVal Make(TarvKs::Entry n, A... args) {
    return KsNeed(KsCall([&] { return KsEntry<Proc>(n)(args...); }));
}

template <class Proc, class... A> void Assign(TarvKsVal v, TarvKs::Entry n, A... args) {
    KsCall([&] { KsEntry<Proc>(n)(KsNeed(v), args...); });
}

} // namespace

Val::Val(const Context& ctx) {
    handle_ = Make<TarvKs::NewValueProc>(TarvKs::kNewValue, ctx.Handle(), 0);
    SetUndefined();
}

Val::Val(const Context& ctx, bool truth)
    : handle_(Make<TarvKs::NewBoolProc>(TarvKs::kNewBool, ctx.Handle(), 0,
                                        static_cast<TarvKsBool16>(truth ? 1 : 0))) {}

Val::Val(const Context& ctx, int32_t number)
    : handle_(Make<TarvKs::NewIntProc>(TarvKs::kNewInt, ctx.Handle(), 0, number)) {}

Val::Val(const Context& ctx, uint32_t number)
    : handle_(Make<TarvKs::NewUnsProc>(TarvKs::kNewUns, ctx.Handle(), 0, number)) {}

Val::Val(const Context& ctx, double number) : Val(ctx) { *this = number; }

Val::Val(const Context& ctx, const char* utf8)
    : handle_(Make<TarvKs::NewStringProc>(TarvKs::kNewString, ctx.Handle(), 0, utf8)) {}

Val::Val(const Context& ctx, const CHxText& text)
    : handle_(Make<TarvKs::NewTextValueProc>(TarvKs::kNewTextValue, ctx.Handle(), 0,
                                             text.Text())) {}

Val::Val(const Context& ctx, TarvKsObject object)
    : handle_(Make<TarvKs::NewObjectValueProc>(TarvKs::kNewObjectValue, ctx.Handle(), 0,
                                               object)) {}

Val::Val(const Object& object) : Val(object.Ctx(), object.Handle()) {}

Val Val::Global(const Context& ctx) {
    TarvKsObject g = KsNeed(KsCall(
        [&] { return KsEntry<TarvKs::GlobalObjectProc>(TarvKs::kGlobalObject)(ctx.Handle()); }));
    return Val(ctx, g);
}

Val Val::OfDocument(TarvPDDoc document) {
    TarvKsObject o = KsNeed(
        KsCall([&] { return KsEntry<TarvKs::DocObjectProc>(TarvKs::kDocObject)(document); }));
    return Val(Context::OfObject(o), o);
}

Val Val::NewOf(const Context& ctx, const char* className) {
    Object o(ctx, className);
    return Val(o);
}

Val::Val(TarvKsVal handle, bool adopt) {
    if (adopt) {
        handle_ = handle;
        return;
    }
    Context ctx = Context::OfValue(handle);
    handle_ = Make<TarvKs::CopyValueProc>(TarvKs::kCopyValue, ctx.Handle(), 0, handle);
}

Val::Val(const Val& other) : Val(other.handle_, false) {}

Val::~Val() {
    if (!handle_) return;
    TarvKsVal v = std::exchange(handle_, nullptr);
    KsQuietly([&] { KsEntry<TarvKs::ValueProc>(TarvKs::kReleaseValue)(v); });
}

int32_t Val::Type() const {
    return KsEntry<TarvKs::TypeOfProc>(TarvKs::kTypeOf)(KsNeed(handle_));
}

bool Val::IsNullOrUndefined() const {
    int32_t t = Type();
    return t == kTarvKsTypeUndefined || t == kTarvKsTypeNull;
}

bool Val::Bool() const {
    return KsCall([&] { return KsEntry<TarvKs::ToBoolProc>(TarvKs::kToBool)(KsNeed(handle_)); }) !=
           0;
}

int32_t Val::Int() const {
    return KsCall([&] { return KsEntry<TarvKs::ToIntProc>(TarvKs::kToInt)(KsNeed(handle_)); });
}

uint32_t Val::Uns() const {
    return KsCall([&] { return KsEntry<TarvKs::ToUnsProc>(TarvKs::kToUns)(KsNeed(handle_)); });
}

double Val::Double() const {
    return KsCall(
        [&] { return KsEntry<TarvKs::ToDoubleProc>(TarvKs::kToDouble)(KsNeed(handle_)); });
}

CHxText Val::Text() const {
    return CHxText::Adopt(
        KsCall([&] { return KsEntry<TarvKs::ToTextProc>(TarvKs::kToText)(KsNeed(handle_)); }));
}

namespace {

// The layer's buffer for the value (flag as entry 24 takes it), copied and freed.
bool ToUtf8(TarvKsVal v, int32_t flag, std::string& out) {
    char* buffer =
        KsCall([&] { return KsEntry<TarvKs::ToStringProc>(TarvKs::kToString)(KsNeed(v), flag); });
    if (!buffer) return false;
    out.assign(buffer);
    TarvKsContext ctx = KsEntry<TarvKs::ValueContextProc>(TarvKs::kValueContext)(v);
    KsQuietly([&] { KsEntry<TarvKs::FreeBufferProc>(TarvKs::kFreeBuffer)(ctx, buffer, 0); });
    return true;
}

} // namespace

std::string Val::String() const {
    std::string s;
    ToUtf8(handle_, 0, s);
    return s;
}

bool Val::StringIfString(std::string& out) const { return ToUtf8(handle_, 1, out); }

TarvKsObject Val::ObjectHandle() const {
    return KsCall(
        [&] { return KsEntry<TarvKs::ToObjectProc>(TarvKs::kToObject)(KsNeed(handle_), 1); });
}

bool Val::IsArray() const {
    if (Type() != kTarvKsTypeObject) return false;
    TarvKsObject o = ObjectHandle();
    return o && KsCall([&] { return KsEntry<TarvKs::IsArrayProc>(TarvKs::kIsArray)(o); }) != 0;
}

uint32_t Val::Length() const {
    if (!IsArray()) return 0;
    TarvKsObject o = ObjectHandle();
    return KsCall([&] { return KsEntry<TarvKs::ArrayLengthProc>(TarvKs::kArrayLength)(o); });
}

Val& Val::operator=(bool truth) {
    Assign<TarvKs::SetBoolProc>(handle_, TarvKs::kSetBool, static_cast<TarvKsBool16>(truth));
    return *this;
}

Val& Val::operator=(int32_t number) {
    Assign<TarvKs::SetIntProc>(handle_, TarvKs::kSetInt, number);
    return *this;
}

Val& Val::operator=(uint32_t number) {
    Assign<TarvKs::SetUnsProc>(handle_, TarvKs::kSetUns, number);
    return *this;
}

Val& Val::operator=(double number) {
    Assign<TarvKs::SetDoubleProc>(handle_, TarvKs::kSetDouble, number);
    return *this;
}

Val& Val::assignString(const char* bytes) {
    Assign<TarvKs::SetStringProc>(handle_, TarvKs::kSetString, bytes ? bytes : "");
    return *this;
}

Val& Val::operator=(const CHxText& text) {
    Assign<TarvKs::SetTextProc>(handle_, TarvKs::kSetText, text.Text());
    return *this;
}

Val& Val::operator=(const Object& object) { return *this = object.Handle(); }

Val& Val::operator=(TarvKsObject object) {
    Assign<TarvKs::SetObjectProc>(handle_, TarvKs::kSetObject, object);
    return *this;
}

void Val::SetUndefined() { Assign<TarvKs::ValueProc>(handle_, TarvKs::kSetUndefined); }
void Val::SetNull() { Assign<TarvKs::ValueProc>(handle_, TarvKs::kSetNull); }

Val& Val::operator=(const Val& other) {
    if (handle_ == other.handle_) return *this;
    switch (other.Type()) {
    case kTarvKsTypeBool: return *this = other.Bool();
    case kTarvKsTypeNumber: return *this = other.Double();
    case kTarvKsTypeObject: return *this = Object(other);
    case kTarvKsTypeString: return *this = other.String();
    case kTarvKsTypeUndefined: SetUndefined(); return *this;
    case kTarvKsTypeNull: SetNull(); return *this;
    default: return *this = other.Text();
    }
}

} // namespace CKs
