// Workflows: ordered steps that a driver presents (a wizard, a sequence of dialogs, or no user
// interface at all).  A step knows what it needs and what it does with the answer; the
// workflow it is given holds the operation's context, a store of named objects that it owns,
// and the sink through which a step appends the steps that follow it.
#pragma once
#include "HxUtil/Base.h"
#include "HxUtil/HolderPtr.h"
#include "HxUtil/OutputIterator.h"
#include "HxUtil/Text.h"
#include "HxUtil/VirtualDestructor.h"
#include "HxUtil/Visitor.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace HxUtil {

class MultiSession;
class Workflow;

// What a step's validate answers: a non-zero flag when the step is ready, and a reason text
// (an identifier such as "NO_CREDENTIALS_FOUND" for the user interface, or empty).
struct StepValidation {
    int32_t flag = 1;
    CText reason;
};

class IWorkflowStep : public BaseVisitable {
public:
    // Accept (visitor) comes from BaseVisitable; the const form dispatches to the visitor of
    // the const class.
    virtual void Accept(BaseVisitor& visitor) const = 0;
    using BaseVisitable::Accept;
    // The step still applies in this workflow.
    virtual bool isValid(Workflow&) { return true; }
    // Called right before the step is presented or attempted.
    virtual void prepare(Workflow&) {}
    // False: a driver may try to complete the step without showing it.
    virtual bool requiresInteraction() { return true; }
    virtual StepValidation validate(Workflow&) { return StepValidation(); }
    // Applies the step's result and appends the steps that follow through getStepSink.
    virtual void complete(Workflow&) {}
};

using StepSink = IOutputIterator<IWorkflowStep*>;

class Workflow : public VirtualDestructor {
public:
    explicit Workflow(MultiSession* context) : context_(context) {}
    Workflow(const Workflow&) = delete;
    Workflow& operator=(const Workflow&) = delete;
    // Deletes every object left in the store.
    ~Workflow() override;

    // 0 when every step was completed, 2 when the user cancelled (or a step gave up).
    virtual int32_t run() = 0;
    // A driver for a nested workflow of the mechanism, owned by the caller; null for none.
    virtual Workflow* createNestedDriver(const char*) { return nullptr; }
    // Each step put into the sink is appended to this workflow, which then owns it.
    virtual std::unique_ptr<StepSink> getStepSink() = 0;

    MultiSession* getContext() const { return context_; }

    // Stores object under name (the store owns it), deleting an object stored there before.
    // When storing fails the object is deleted.
    void put(const char* name, VirtualDestructor* object);
    // The stored object, still owned by the store, or null.
    VirtualDestructor* find(const char* name) const;
    // The stored object when it is a text, still owned by the store; otherwise null.
    CText* findText(const char* name) const;
    // The stored object when it is a T: removed from the store and handed to the caller.
    // Absent or of another type: null, and the store is left as it was.
    template <class T> std::unique_ptr<T> take(const char* name) {
        auto* typed = dynamic_cast<T*>(find(name));
        if (!typed) return nullptr;
        release(name);
        return std::unique_ptr<T>(typed);
    }
    // Removes the entry and hands its object over, whatever its type; null when absent.
    std::unique_ptr<VirtualDestructor> takeUntyped(const char* name);

private:
    // Forgets the entry without deleting its object.
    void release(const char* name);

    MultiSession* context_;
    std::map<std::string, std::unique_ptr<VirtualDestructor>> store_;
};

// A workflow that a user interface presents (a wizard, a sequence of dialogs): what a login
// conversation that needs more than a password runs its steps with.
class IWorkflowDriver : public Workflow {
public:
    using Workflow::Workflow;
};

// Puts one step through a sink; the sink's workflow owns it from then on.  A step the sink
// refuses (an exception) is deleted.
void AppendStep(Workflow& workflow, std::unique_ptr<IWorkflowStep> step);

} // namespace HxUtil
