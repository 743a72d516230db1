#include "CHxCab.h"
#include "KsCall.h"
#include "KsValues.h"

#include <cstring>

namespace CKs {

namespace {

TarvKsObject Retained(const Object& o) {
    KsCall([&] { KsEntry<TarvKs::ObjectProc>(TarvKs::kRetainObject)(KsNeed(o.Handle())); });
    return o.Handle();
}

TarvKsObject ReferenceOf(const Val& v) {
    return KsNeed(KsCall([&] {
        return KsEntry<TarvKs::ToObjectProc>(TarvKs::kToObject)(KsNeed(v.Handle()), 0);
    }));
}

void GiveBack(TarvKsObject o) {
    if (o) KsQuietly([&] { KsEntry<TarvKs::ObjectProc>(TarvKs::kReleaseProperty)(o); });
}

// Runs a call with the record's pending exception cleared first; throws what script code threw.
template <class Body> TarvKsBool16 Guarded(const Context& ctx, Body&& body) {
    ctx.ClearPending();
    TarvKsBool16 ok = KsCall(body);
    ctx.ThrowPending();
    return ok;
}

// The context's pending exception, taken out (or null), and put back.
TarvKsVal SavePending(const Context& ctx) {
    Val saved(ctx);
    bool had = KsCall([&] {
        return KsEntry<TarvKs::GetExceptionProc>(TarvKs::kGetException)(ctx.Handle(),
                                                                         saved.Handle());
    }) != 0;
    return had ? saved.Release() : nullptr;
}

void Restore(const Context& ctx, TarvKsVal saved) {
    Val keep(saved, true);
    KsCall([&] { KsEntry<TarvKs::ContextCallProc>(TarvKs::kClearException)(ctx.Handle()); });
    if (saved)
        KsCall([&] {
            KsEntry<TarvKs::SetExceptionProc>(TarvKs::kSetException)(ctx.Handle(), saved);
        });
}

} // namespace

Property::Property(const Context& ctx, TarvKsObject ownedRef, Val key)
    : ctx_(ctx), object_(ownedRef), key_(std::move(key)) {}

Property::Property(const Object& object, const char* name)
    : Property(object.Ctx(), Retained(object), Val(object.Ctx(), name)) {}

Property::Property(const Object& object, int32_t index)
    : Property(object.Ctx(), Retained(object), Val(object.Ctx(), index)) {}

Property::Property(const Val& value, const char* name)
    : Property(value.Ctx(), ReferenceOf(value), Val(value.Ctx(), name)) {}

Property::Property(const Val& value, const CHxText& name)
    : Property(value.Ctx(), ReferenceOf(value), Val(value.Ctx(), name)) {}

Property::Property(const Val& value, int32_t index)
    : Property(value.Ctx(), ReferenceOf(value), Val(value.Ctx(), index)) {}

Property::Property(const Property& owner, const char* name) : Property(owner.Read(), name) {}

Property::~Property() { GiveBack(object_); }

Val Property::Read() const {
    Val result(ctx_);
    TarvKsBool16 ok = Guarded(ctx_, [&] {
        return KsEntry<TarvKs::GetPropertyProc>(TarvKs::kGetProperty)(object_, key_.Handle(),
                                                                      result.Handle());
    });
    if (!ok) ThrowKsScriptError();
    return result;
}

Property& Property::operator=(const Val& value) {
    TarvKsBool16 ok = Guarded(ctx_, [&] {
        return KsEntry<TarvKs::SetPropertyProc>(TarvKs::kSetProperty)(object_, key_.Handle(),
                                                                      value.Handle());
    });
    if (!ok) ThrowKsScriptError();
    return *this;
}

bool Property::Has() const {
    TarvKsVal saved = SavePending(ctx_);
    bool present = false;
    try {
        Val v(ctx_);
        present = KsCall([&] {
                      return KsEntry<TarvKs::GetPropertyProc>(TarvKs::kGetProperty)(
                          object_, key_.Handle(), v.Handle());
                  }) != 0 &&
                  v.Type() != kTarvKsTypeUndefined;
    } catch (...) {
        Restore(ctx_, saved);
        throw;
    }
    Restore(ctx_, saved);
    return present;
}

Val Property::Call(bool event) const {
    return CallMethod(ctx_, object_, key_.String().c_str(), nullptr, 0, event, false);
}

Val Property::Call(const Val& a, bool event, bool argsArray) const {
    TarvKsVal args[] = {a.Handle()};
    return CallMethod(ctx_, object_, key_.String().c_str(), args, 1, event, argsArray);
}

Val Property::Call(const Val& a, const Val& b, bool event) const {
    TarvKsVal args[] = {a.Handle(), b.Handle()};
    return CallMethod(ctx_, object_, key_.String().c_str(), args, 2, event, false);
}

Val Property::Call(const Val& a, const Val& b, const Val& c, const Val& d, bool event) const {
    TarvKsVal args[] = {a.Handle(), b.Handle(), c.Handle(), d.Handle()};
    return CallMethod(ctx_, object_, key_.String().c_str(), args, 4, event, false);
}

Val CallMethod(const Context& ctx, TarvKsObject object, const char* method,
               const TarvKsVal* args, int32_t count, bool event, bool argsArray) {
    Val result(ctx);
    ctx.ClearPending();
    TarvKsObject array = nullptr;
    if (count > 0) {
        array = argsArray ? KsCall([&] {
            return KsEntry<TarvKs::ToObjectProc>(TarvKs::kToObject)(KsNeed(args[0]), 0);
        })
                          : KsCall([&] {
                                return KsEntry<TarvKs::NewArrayProc>(TarvKs::kNewArray)(
                                    ctx.Handle(), args, count, 0);
                            });
        KsNeed(array);
    }
    TarvKsObject eventObject = nullptr;
    bool ok = false, raised = false;
    try {
        ok = KsCall([&] {
            if (event) {
                KsEntry<TarvKs::ContextCallProc>(TarvKs::kBeginCallback)(ctx.Handle());
                eventObject = KsEntry<TarvKs::NewEventProc>(TarvKs::kNewEvent)(ctx.Handle(), 0);
                CHxCab cab = CHxCab::Borrow(static_cast<TarvCab>(
                    KsEntry<TarvKs::GetPrivateProc>(TarvKs::kGetPrivate)(eventObject, "Event")));
                cab.PutAtom("asType", HostAtom("External"));
                cab.PutAtom("asName", HostAtom("Exec"));
                KsEntry<TarvKs::PushEventProc>(TarvKs::kPushEvent)(eventObject);
            }
            return KsEntry<TarvKs::CallMethodProc>(TarvKs::kCallMethod)(object, method, array,
                                                                        result.Handle()) != 0;
        });
    } catch (...) {
        raised = true;
    }
    if (event) {
        KsQuietly([&] {
            if (eventObject) KsEntry<TarvKs::PopEventProc>(TarvKs::kPopEvent)();
            KsEntry<TarvKs::ContextCallProc>(TarvKs::kEndCallback)(ctx.Handle());
        });
        if (eventObject)
            KsQuietly([&] { KsEntry<TarvKs::ObjectProc>(TarvKs::kReleaseObject)(eventObject); });
    }
    if (array) KsQuietly([&] { KsEntry<TarvKs::ObjectProc>(TarvKs::kReleaseObject)(array); });
    if (raised) ThrowKsScriptError();
    ctx.ThrowPending();
    if (ok) return result;
    Val pending(ctx);
    if (KsCall([&] {
            return KsEntry<TarvKs::GetExceptionProc>(TarvKs::kGetException)(ctx.Handle(),
                                                                             pending.Handle());
        }))
        ThrowKsScriptException();
    ThrowKsScriptError();
}

PropertyIterator::PropertyIterator(const Val& value, bool atEnd)
    : value_(&value), position_(atEnd ? -1 : 0) {
    if (value.IsArray()) {
        array_ = true;
        if (atEnd) position_ = static_cast<int32_t>(value.Length());
        return;
    }
    if (value.Type() != kTarvKsTypeObject) return;
    Object o(value);
    if (std::string(o.ClassName() ? o.ClassName() : "") == "XML") {
        int32_t n = o["length"].Call(true).Int();
        for (int32_t i = 0; i < n; ++i) names_.push_back(std::to_string(i));
    } else {
        names_ = KsPropertyNames(value);
    }
    if (atEnd) position_ = static_cast<int32_t>(names_.size());
}

std::pair<Val, Val> PropertyIterator::operator*() const {
    Context ctx = value_->Ctx();
    if (array_) {
        Val key(ctx, position_);
        return {std::move(key), Property(*value_, position_).Read()};
    }
    if (position_ < 0 || position_ >= static_cast<int32_t>(names_.size())) ThrowKsScriptError();
    const std::string& name = names_[static_cast<size_t>(position_)];
    return {Val(ctx, name), Property(*value_, name.c_str()).Read()};
}

} // namespace CKs

std::vector<std::string> KsPropertyNames(const CKs::Val& value) {
    std::vector<std::string> names;
    if (value.Type() != kTarvKsTypeObject) return names;
    CKs::Object o(value);
    KsEnumerate(
        o.Handle(),
        [](TarvKsObject, const char* name, TarvKsVal, void* client) -> int32_t {
            try {
                static_cast<std::vector<std::string>*>(client)->emplace_back(name);
                return 1;
            } catch (...) {
                return 0;
            }
        },
        &names);
    return names;
}
