/*
 * Keeps named objects that the workflow owns, and lets callers store, look up, take back or disown
 * them. put replaces an object of the same name, while find lends a pointer or returns null.
 */
#include "HxUtil/Workflow.h"

namespace HxUtil {

Workflow::~Workflow() = default;

void Workflow::put(const char* name, VirtualDestructor* object) {
    // Owned at once, so the object is deleted if adding the name throws.
    std::unique_ptr<VirtualDestructor> owned(object);
    auto& slot = store_[name];
    // The old object goes after the new one is in place, so its destructor sees a whole store.
    std::unique_ptr<VirtualDestructor> old = std::exchange(slot, std::move(owned));
}

VirtualDestructor* Workflow::find(const char* name) const {
    auto it = store_.find(name);
    return it == store_.end() ? nullptr : it->second.get();
}

CText* Workflow::findText(const char* name) const {
    return dynamic_cast<CText*>(find(name));
}

// Ends the ownership without deleting: the object lives on and belongs to whoever holds its
// pointer. An unknown name is ignored.
void Workflow::release(const char* name) {
    auto it = store_.find(name);
    if (it == store_.end()) return;
    (void)it->second.release();
    store_.erase(it);
}

std::unique_ptr<VirtualDestructor> Workflow::takeUntyped(const char* name) {
    auto it = store_.find(name);
    if (it == store_.end()) return nullptr;
    std::unique_ptr<VirtualDestructor> object = std::move(it->second);
    store_.erase(it);
    return object;
}

void AppendStep(Workflow& workflow, std::unique_ptr<IWorkflowStep> step) {
    std::unique_ptr<StepSink> sink = workflow.getStepSink();
    IWorkflowStep* raw = step.get();
    // step keeps ownership until Put has returned, so a Put that throws does not leak it.
    sink->Put(raw);
    (void)step.release();
}

} // namespace HxUtil
