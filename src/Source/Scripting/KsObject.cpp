#include "KsCall.h"
#include "KsValues.h"

namespace CKs {

namespace {

TarvKsObject NewObject(const Context& ctx, const char* className) {
    return KsNeed(KsCall([&] {
        return KsEntry<TarvKs::NewObjectProc>(TarvKs::kNewObject)(ctx.Handle(), 0, className,
                                                                  nullptr);
    }));
}

// The object a value holds, with a reference of its own.
TarvKsObject TakeObject(const Val& value) {
    return KsNeed(KsCall([&] {
        return KsEntry<TarvKs::ToObjectProc>(TarvKs::kToObject)(KsNeed(value.Handle()), 0);
    }));
}

void Retain(TarvKsObject o) {
    KsCall([&] { KsEntry<TarvKs::ObjectProc>(TarvKs::kRetainObject)(o); });
}

template <class Proc, class... A> void OnObject(TarvKsObject o, TarvKs::Entry n, A... args) {
    KsCall([&] { KsEntry<Proc>(n)(KsNeed(o), args...); });
}

} // namespace

Object::Object(const Context& ctx, const char* className)
    : ctx_(ctx), handle_(NewObject(ctx, className)) {}

Object::Object(TarvKsObject object, bool takeReference) : ctx_(Context::OfObject(object)) {
    if (takeReference) Retain(object);
    handle_ = object;
}

Object::Object(const Val& value)
    : ctx_(Context::OfValue(KsNeed(value.Handle()))), handle_(TakeObject(value)) {}

Object::~Object() {
    if (!handle_) return;
    TarvKsObject o = std::exchange(handle_, nullptr);
    KsQuietly([&] { KsEntry<TarvKs::ObjectProc>(TarvKs::kReleaseObject)(o); });
}

void Object::DefineMethod(const char* name, TarvKsMethodProc method) const {
    OnObject<TarvKs::DefineMethodProc>(handle_, TarvKs::kDefineMethod, name, method);
}

void Object::DefineGetter(const char* name, TarvKsGetterProc getter) const {
    OnObject<TarvKs::DefineGetterProc>(handle_, TarvKs::kDefineGetter, name, getter);
}

void Object::DefineSetter(const char* name, TarvKsSetterProc setter) const {
    OnObject<TarvKs::DefineSetterProc>(handle_, TarvKs::kDefineSetter, name, setter);
}

void Object::SetFinalizer(TarvKsFinalizerProc finalizer) const {
    OnObject<TarvKs::SetFinalizerProc>(handle_, TarvKs::kSetFinalizer, finalizer);
}

void Object::SetPrivate(const char* name, void* pointer) const {
    OnObject<TarvKs::SetPrivateProc>(handle_, TarvKs::kSetPrivate, name, pointer);
}

void* Object::GetPrivate(const char* name) const {
    return KsCall([&] {
        return KsEntry<TarvKs::GetPrivateProc>(TarvKs::kGetPrivate)(KsNeed(handle_), name);
    });
}

bool Object::IsArray() const {
    return KsCall([&] { return KsEntry<TarvKs::IsArrayProc>(TarvKs::kIsArray)(handle_); }) != 0;
}

uint32_t Object::Length() const {
    return KsCall(
        [&] { return KsEntry<TarvKs::ArrayLengthProc>(TarvKs::kArrayLength)(handle_); });
}

const char* Object::ClassName() const {
    return KsEntry<TarvKs::ClassNameProc>(TarvKs::kClassName)(KsNeed(handle_));
}

void Object::SetClassName(const char* className) const {
    KsCall([&] {
        KsEntry<TarvKs::SetClassNameProc>(TarvKs::kSetClassName)(ctx_.Handle(), KsNeed(handle_),
                                                                 className);
    });
}

Property Object::operator[](const char* name) const { return Property(*this, name); }
Property Object::operator[](int32_t index) const { return Property(*this, index); }

} // namespace CKs
