/*
 * Keeps named callbacks and calls each one with a document whose state is to be dropped.
 * Registering a name again replaces its callback and keeps its place in the order.
 */
#include "DocumentStates.h"

#include <HxUtil/Logger.h>

#include <exception>
#include <string>
#include <vector>

namespace {

struct Keeper {
    std::string name;
    ForgetDocumentProc forget;
};

std::vector<Keeper>& Keepers() {
    // Built on first use, so static initializers elsewhere can register early.
    static std::vector<Keeper> keepers;
    return keepers;
}

} // namespace

void RegisterDocumentState(const char* keeper, ForgetDocumentProc forget) {
    for (Keeper& k : Keepers()) {
        if (k.name == keeper) {
            k.forget = forget;
            return;
        }
    }
    Keepers().push_back({keeper, forget});
}

void ForgetDocumentStates(TarvPDDoc document) {
    // A callback must not register a new keeper: the vector may move during the loop.
    for (const Keeper& k : Keepers()) {
        // One keeper's exception is logged and the rest still run.
        try {
            k.forget(document);
        } catch (const std::exception& e) {
            HxUtil::Logger::Instance().Printf(HxUtil::Logger::kError,
                                              "cannot forget a closed document's %s: %s",
                                              k.name.c_str(), e.what());
        } catch (...) {
            HxUtil::Logger::Instance().Printf(HxUtil::Logger::kError,
                                              "cannot forget a closed document's %s",
                                              k.name.c_str());
        }
    }
}
