#include "KsHandlerOps.h"

namespace {

template <class F> F Proc(TarvCallback cb) { return TarvCallbackProc<F>(cb); }

} // namespace

std::string KsEngineText(const HandlerRef& r, int32_t status) {
    const char* text = nullptr;
    if (r.record && r.record->getTextProperty)
        text = Proc<TarvHandlerTextPropertyProc>(r.record->getTextProperty)(r.engine, "exception",
                                                                             status);
    return text && *text ? text : "Unknown error";
}

Bracket::Bracket(const HandlerRef& r, int32_t code, bool ui) : ref_(r), code_(code) {
    int32_t status = Proc<TarvHandlerBeginOperationProc>(r.record->selectCredential)(
        r.engine, nullptr, code, 0, 0, ui ? 1 : 0);
    if (status < 0) throw EngineError{KsEngineText(r, status)};
    open_ = status == 1;
}

Bracket::~Bracket() {
    if (open_) Proc<TarvHandlerEndOperationProc>(ref_.record->performOperation)(ref_.engine, code_);
}
