/*
 * Keeps one record per script context, shared and counted by the Context objects that refer to it.
 * The first Context installs an exception hook, through which the layer reports script failures
 * into the record; ThrowPending later turns a kept failure into a C++ exception. The last Context
 * to go removes hook and record.
 */
#include "KsCall.h"
#include "CaughtFailure.h"
#include "KsValues.h"

#include <map>

namespace {

using Registry = std::map<TarvKsContext, CKs::ContextRecord*>;

Registry& Records() {
    static Registry* records = new Registry; // lives until the process ends
    return *records;
}

void ReleaseCell(TarvKsVal& cell) {
    if (!cell) return;
    // Emptied before the release, so the handle cannot be released twice through this cell.
    TarvKsVal v = std::exchange(cell, nullptr);
    KsQuietly([&] { KsEntry<TarvKs::ValueProc>(TarvKs::kReleaseValue)(v); });
}

// Told by the layer that script code threw: keeps the context's pending exception.
extern "C" int32_t KeepException(TarvKsContext context, void* client) {
    auto* record = static_cast<CKs::ContextRecord*>(client);
    try {
        TarvKsVal cell = KsCall(
            [&] { return KsEntry<TarvKs::NewValueProc>(TarvKs::kNewValue)(context, 0); });
        if (cell) {
            KsQuietly([&] {
                KsEntry<TarvKs::GetExceptionProc>(TarvKs::kGetException)(context, cell);
            });
            // One exception is held at a time; the newest replaces the older one.
            ReleaseCell(record->exception);
            record->exception = cell;
        }
    } catch (...) {
        LogCaughtFailure("KsContext", __LINE__, "keeping the script exception");
    }
    // Set even when the exception value could not be fetched, so the failure itself is not lost.
    record->pending = true;
    return 1;
}

CKs::ContextRecord* Acquire(TarvKsContext context) {
    if (!context) ThrowKsScriptError();
    Registry& records = Records();
    auto found = records.find(context);
    if (found != records.end()) {
        ++found->second->uses;
        return found->second;
    }
    auto* record = new CKs::ContextRecord;
    record->context = context;
    try {
        KsCall([&] {
            KsEntry<TarvKs::AddExceptionHookProc>(TarvKs::kAddExceptionHook)(
                context, &KeepException, 0, record);
        });
    } catch (...) {
        // The record enters the map only once its hook is in place, so a failed hook leaves
        // nothing to look up.
        delete record;
        throw;
    }
    records.emplace(context, record);
    return record;
}

void Drop(CKs::ContextRecord* record) noexcept {
    if (--record->uses > 0) return;
    Records().erase(record->context);
    // The hook holds record as its client pointer, so it has to go before the delete.
    KsQuietly([&] {
        KsEntry<TarvKs::RemoveExceptionHookProc>(TarvKs::kRemoveExceptionHook)(
            record->context, &KeepException, record);
    });
    ReleaseCell(record->exception);
    delete record;
}

} // namespace

namespace CKs {

Context::Context(TarvKsContext context) : context_(context), record_(Acquire(context)) {}

Context Context::OfObject(TarvKsObject object) {
    return Context(
        KsEntry<TarvKs::ObjectContextProc>(TarvKs::kObjectContext)(KsNeed(object)));
}

Context Context::OfValue(TarvKsVal value) {
    return Context(KsEntry<TarvKs::ValueContextProc>(TarvKs::kValueContext)(KsNeed(value)));
}

Context::Context(const Context& other) : context_(other.context_), record_(other.record_) {
    ++record_->uses;
}

Context& Context::operator=(const Context& other) {
    // Covers self-assignment and two Contexts on one script context; the count stays as it is.
    if (record_ == other.record_) return *this;
    ++other.record_->uses;
    Drop(record_);
    context_ = other.context_;
    record_ = other.record_;
    return *this;
}

Context::~Context() { Drop(record_); }

void Context::ClearPending() const {
    if (!record_->pending) return;
    record_->pending = false;
    ReleaseCell(record_->exception);
}

void Context::ThrowPending() const {
    if (!record_->pending) return;
    // Cleared first, so one script failure is thrown once and a second call returns quietly.
    ClearPending();
    ThrowKsScriptException();
}

// Counts script contexts, not Context objects: three copies on one context count as 1.
size_t LiveContextRecords() { return Records().size(); }

} // namespace CKs
