// The sub-plug-in's user interface: the viewer's UI task and the menu-bar menu
// "qvkline:SecPolicySecureTask", each with its set of policy commands.  A task the viewer does
// not have yet is attached when its task interface comes up.
#include "SecPolicyGlobals.h"

#include "CaughtFailure.h"
#include "SecPolicyMenus.h"

#include "SecPolicy/SecPolicyStartup.h"

#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvViewNotifyHFT.h>

namespace secpolicy {
namespace {

constexpr const char* kModule = "SecPolicy_miPI";
constexpr const char* kTaskName = "qvkline:SecPolicySecureTask";

namespace M = TarvUiMenus;

template <class F> F Ui(unsigned n) {
    return HostEntry<F>(gTarvViewUserInterfaceHFT, n);
}

} // namespace

class CSecPolicySecureUITask {
public:
    CSecPolicySecureUITask() {
        TarvUiMenu task =
            HX_HOST_CALL(kModule, Ui<M::AcquireMenuProc>(M::kAcquireTask)(kTaskName));
        if (!task) {
            HX_HOST_CALL(kModule, (HostEntry<TarvViewNotify::RegisterNamedProc>(
                                       gTarvViewHFT, TarvViewNotify::kRegisterNamed)(
                                       kTarvTaskUIInitialize,
                                       reinterpret_cast<TarvProc>(&OnTaskUIInitialize), this),
                                   0));
            registered_ = true;
        }
        MakeItemSet();
    }
    virtual ~CSecPolicySecureUITask() {
        if (registered_) try {
                Unregister();
            } catch (...) {
                LogCaughtFailure(kModule, __LINE__, "unregistering the task");
            }
    }
    CSecPolicySecureUITask(const CSecPolicySecureUITask&) = delete;
    CSecPolicySecureUITask& operator=(const CSecPolicySecureUITask&) = delete;

    CSecPolicyMenuItemSet* Set() const { return set_.get(); }

private:
    static void OnTaskUIInitialize(void*, void* client) {
        auto* self = static_cast<CSecPolicySecureUITask*>(client);
        try {
            self->Unregister();
            self->MakeItemSet();
        } catch (...) {
            LogCaughtFailure(kModule, __LINE__, "registering the task again");
        }
    }
    void Unregister() {
        registered_ = false;
        HX_HOST_CALL(kModule, (HostEntry<TarvViewNotify::UnregisterNamedProc>(
                                   gTarvViewHFT, TarvViewNotify::kUnregisterNamed)(
                                   kTarvTaskUIInitialize,
                                   reinterpret_cast<TarvProc>(&OnTaskUIInitialize), this),
                               0));
    }
    // The task's menu items, made anew when the host has the task.
    void MakeItemSet() {
        TarvUiMenu task =
            HX_HOST_CALL(kModule, Ui<M::AcquireMenuProc>(M::kAcquireTask)(kTaskName));
        if (!task) return;
        set_.reset();
        set_ = std::make_unique<CSecPolicyMenuItemSet>(task, true);
    }

    std::unique_ptr<CSecPolicyMenuItemSet> set_;
    bool registered_ = false;
};

class CSecPolicyDocumentMenu {
public:
    CSecPolicyDocumentMenu() {
        TarvUiMenu menu =
            HX_HOST_CALL(kModule, Ui<M::AcquireMenuProc>(M::kAcquireMenu)(kTaskName));
        if (menu) set_ = std::make_unique<CSecPolicyMenuItemSet>(menu, false);
    }
    virtual ~CSecPolicyDocumentMenu() = default;
    CSecPolicyMenuItemSet* Set() const { return set_.get(); }

private:
    std::unique_ptr<CSecPolicyMenuItemSet> set_;
};

SecPolicyUI::SecPolicyUI() = default;
SecPolicyUI::~SecPolicyUI() {
    menu.reset();
    task.reset();
}

void SecPolicy_CreateUI() {
    SecPolicyGlobals& g = EnsureGlobals();
    if (g.ui) return;
    g.ui = std::make_unique<SecPolicyUI>();
    if (IsPDFLibraryHost()) return;
    g.ui->task = std::make_unique<CSecPolicySecureUITask>();
    g.ui->menu = std::make_unique<CSecPolicyDocumentMenu>();
}

CSecPolicyMenuItemSet* SecPolicy_TaskItems() {
    SecPolicyGlobals* g = Globals();
    return g && g->ui && g->ui->task ? g->ui->task->Set() : nullptr;
}

CSecPolicyMenuItemSet* SecPolicy_MenuItems() {
    SecPolicyGlobals* g = Globals();
    return g && g->ui && g->ui->menu ? g->ui->menu->Set() : nullptr;
}

} // namespace secpolicy
