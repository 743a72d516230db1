/*
 * Runs a credential workflow without a user: each interactive step is wrapped so that a cabinet of
 * named answers makes its choices. Steps arrive through the sink from getStepSink, which wraps
 * them and inserts them into the driver's list. run then performs the list front to back, and a
 * step may put in further steps while it is being performed. Opening files and reporting refusals
 * go through HeadlessServices, with built-in defaults when the caller gives none. An unanswered
 * step ends the run with 2, a refused one is reported through StepRefused, and 0 means that the
 * list was finished.
 */
#include <HxPKI/HeadlessWorkflow.h>

#include <HxPKI/Discovery.h>
#include <HxPKI/Providers/FileAddWorkflow.h>
#include <HxPKI/Providers/PKCS11Provider.h>

#include <HxUtil/Exception.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Visitor.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <type_traits>
#include <vector>

namespace HxPKI {

HxCrypt::IBinaryFileAccessor* HeadlessServices::NewFileAccessor(const HxUtil::IConstText& path) {
    return new HxCrypt::CFilePathAccessor(HxUtil::ToString(path).c_str());
}

// Nothing may exist under the name yet, and its folder must exist. symlink_status does not follow
// links, so a link whose target is gone still counts as existing. A failed query yields a type
// other than not_found and therefore also answers false.
bool HeadlessServices::NewFileAllowed(const HxUtil::IConstText& path) {
    std::error_code ec;
    const std::filesystem::path file(HxUtil::ToString(path).c_str());
    if (std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::not_found)
        return false;
    // A bare name such as me.p12 has no parent path, so the current directory is tested instead.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    return std::filesystem::is_directory(folder, ec);
}

// By default no accessor exists for a PFX held in memory. The null makes the file step raise
// StepRefused, so a cPFX answer needs services that supply an accessor.
HxCrypt::IBinaryFileAccessor* HeadlessServices::NewPFXAccessor(const HxUtil::IConstMem&) {
    return nullptr;
}

// The reason text is dropped and only the position is reported. The file step carries on with its
// accessor right after this call, so an implementation has to leave by throwing.
void HeadlessServices::StepRefused(int32_t line, const std::string&) {
    throw HxUtil::SimpleException(kErrHeadlessFileOpen, "HeadlessWorkflows", line);
}

// Judges by the extension of the last path component alone, without touching the disk.
// C:\keys\Me.P12 is lowered to p12 and gives kFile, libtok.so.2 has the extension 2 and gives
// kModule, while .pfx, a name ending in a dot and an empty text give kNothing.
HeadlessPathKind ClassifyHeadlessPath(const std::string& path) {
    const size_t slash = path.find_last_of("/\\:");
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = leaf.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == leaf.size())
        return HeadlessPathKind::kNothing;
    std::string ext = leaf.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "pfx" || ext == "p12" || ext == "dov") return HeadlessPathKind::kFile;
    return HeadlessPathKind::kModule;
}

// Collects digits in pairs and skips every character that is not a hex digit, so separators may
// stand anywhere. An odd last digit becomes the high half of a final byte: "4A:6" gives the bytes
// 4A and 60.
HxUtil::CMemBlob DecodeHeadlessHex(const std::string& text) {
    std::string bytes;
    int high = -1;
    for (const char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<char>(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0) bytes.push_back(static_cast<char>(high << 4));
    return HxUtil::CMemBlob(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// A missing key and an entry that is neither text nor string both give "", so a caller that must
// tell them apart has to ask KnownKey itself.
std::string HeadlessAnswerText(const HxUtil::CCab& answers, const char* key) {
    if (!answers.KnownKey(key)) return {};
    switch (answers.GetType(key)) {
    case HxUtil::CCab::kText:
        return HxUtil::ToString(answers.GetText(key)).c_str();
    case HxUtil::CCab::kString:
        return answers.GetString(key);
    default:
        return {};
    }
}

// A text entry is passed on as CText without a detour through a narrow string. An absent password
// looks the same as an empty one here, which is why the steps test KnownKey first.
HxUtil::CText HeadlessPassword(const HxUtil::CCab& answers) {
    if (!answers.KnownKey("cPassword")) return HxUtil::CText();
    switch (answers.GetType("cPassword")) {
    case HxUtil::CCab::kText:
        return answers.GetText("cPassword");
    case HxUtil::CCab::kString:
        return HxUtil::CText(answers.GetString("cPassword"));
    default:
        return HxUtil::CText();
    }
}

namespace {

std::string TextOf(const HxUtil::CCab& answers, const char* key) {
    return HeadlessAnswerText(answers, key);
}

// The reason key of a step that is not ready, or "".
std::string ReasonOf(const HxUtil::StepValidation& r) {
    const HxUtil::STLBasicString reason = HxUtil::ToString(r.reason);
    return std::string(reason.begin(), reason.end());
}

HxUtil::CText PasswordOf(const HxUtil::CCab& answers) {
    return HeadlessPassword(answers);
}

// Holds the wrapped step; perform follows the common pattern with Answer between prepare
// and validate.
template <class Step> class HeadlessStep : public HxUtil::CBase, public IHeadlessStep {
public:
    explicit HeadlessStep(Step* step) : step_(step) {}

    // The order matters: prepare comes before Answer because the answers pick among what the step
    // offers, and complete runs only after validate has accepted them.
    bool perform(HeadlessWorkflowDriver& workflow, const HxUtil::CCab& answers) override {
        step_->prepare(workflow);
        if (!Answer(workflow, answers)) return false;
        const HxUtil::StepValidation r = step_->validate(workflow);
        // A step that says why it is not ready (a PIN refused) raises the reason.
        if (!r.flag && !ReasonOf(r).empty()) workflow.Services().StepRefused(__LINE__, ReasonOf(r));
        // Without a reason the step merely lacks an answer, so no exception is raised and run
        // returns 2.
        if (!r.flag) return false;
        step_->complete(workflow);
        return true;
    }

protected:
    // False: the run stops before validation.
    virtual bool Answer(HeadlessWorkflowDriver&, const HxUtil::CCab&) { return true; }
    Step& step() { return *step_; }

private:
    std::unique_ptr<Step> step_;
};

using DumbHeadlessStep = HeadlessStep<SelectAndAddCredentialsStep>;

class HeadlessChooseDiscoveryWorkflowStep : public HeadlessStep<ChooseDiscoveryWorkflowStep> {
public:
    using HeadlessStep::HeadlessStep;

protected:
    bool Answer(HeadlessWorkflowDriver&, const HxUtil::CCab& answers) override {
        // oRDN wins over cURI when both are given, and with neither the credentials are looked for
        // at a location.
        step().SetChoice(answers.KnownKey("oRDN")   ? kDiscoverSelfSigned
                         : answers.KnownKey("cURI") ? kDiscoverRoaming
                                                    : kDiscoverAtLocation);
        return true;
    }
};

class HeadlessChooseFindLocationStep : public HeadlessStep<ChooseFindLocationStep> {
public:
    using HeadlessStep::HeadlessStep;

protected:
    bool Answer(HeadlessWorkflowDriver&, const HxUtil::CCab& answers) override {
        const HeadlessPathKind kind = ClassifyHeadlessPath(TextOf(answers, "cDIPath"));
        step().Select(step().Count()); // nothing chosen yet
        // The token test comes second, so with both cPFX and iSlotID the choice moves from kind 0
        // to kind 1, provided that kind 1 is offered.
        if (kind == HeadlessPathKind::kFile || answers.KnownKey("cPFX")) SelectKind(0);
        if (kind == HeadlessPathKind::kModule || answers.KnownKey("iSlotID") ||
            answers.KnownKey("cTokenLabel"))
            SelectKind(1);
        return true;
    }

private:
    // Selects the first offer of the kind. When there is none, the earlier selection stays, which
    // may be the index past the end that stands for no choice.
    void SelectKind(uint32_t kind) {
        size_t index = 0;
        for (IFindLocation* location : step().GetOffers()) {
            if (location->GetKind() == kind) {
                step().Select(index);
                return;
            }
            ++index;
        }
    }
};

class HeadlessChooseSelfSignedDestinationStep
    : public HeadlessStep<ChooseSelfSignedDestinationStep> {
public:
    using HeadlessStep::HeadlessStep;

protected:
    bool Answer(HeadlessWorkflowDriver&, const HxUtil::CCab& answers) override {
        const char* wanted = answers.KnownKey("cDIPath") ? "Orvane_NewP12File" : "Orvane_MSCAPI_SSD";
        // An index past the end clears the choice first, so a destination that is not offered
        // leaves nothing selected and validate decides the outcome.
        step().Select(step().Count());
        size_t index = 0;
        for (ISelfSignedDestination* destination : step().GetOffers()) {
            if (std::string(destination->GetID()) == wanted) {
                step().Select(index);
                break;
            }
            ++index;
        }
        return true;
    }
};

class HeadlessCollectSelfSignedAttributesStep
    : public HeadlessStep<CollectSelfSignedAttributesStep> {
public:
    using HeadlessStep::HeadlessStep;

protected:
    bool Answer(HeadlessWorkflowDriver&, const HxUtil::CCab& answers) override {
        // The builder reads neither the password nor the file; the file step takes both from
        // the request.
        if (HxUtil::CCab* spec = step().GetCertSpec()) {
            *spec = answers;
            spec->Remove("cPassword");
            spec->Remove("cPFX");
        }
        return true;
    }
};

// Both file steps: the password, then the file; a file the step refuses raises the
// services' failure.
template <class Step> class HeadlessFileAndPasswordStep : public HxUtil::CBase, public IHeadlessStep {
public:
    explicit HeadlessFileAndPasswordStep(Step* step) : step_(step) {}

    // Differs from HeadlessStep in that a failed validation is reported through StepRefused even
    // when the step gives no reason. Missing answers still just return false.
    bool perform(HeadlessWorkflowDriver& workflow, const HxUtil::CCab& answers) override {
        step_->prepare(workflow);
        const bool path = answers.KnownKey("cDIPath"), pfx = answers.KnownKey("cPFX");
        if ((!path && !pfx) || !answers.KnownKey("cPassword")) return false;
        if constexpr (std::is_same_v<Step, HxCrypt::SaveNewCredFileStep>) {
            // A new ID is saved only into a new file: one kept in memory would be lost, and an
            // existing file would lose the keys it holds.
            if (!path) return false;
            if (!workflow.Services().NewFileAllowed(
                    HxUtil::CText(TextOf(answers, "cDIPath").c_str())))
                workflow.Services().StepRefused(__LINE__, "");
        }
        step_->SetPassword(PasswordOf(answers));
        HxCrypt::IBinaryFileAccessor* accessor = nullptr;
        // The path is preferred when both cDIPath and cPFX are present; the PFX bytes are then
        // ignored.
        if (path) {
            accessor = workflow.Services().NewFileAccessor(
                HxUtil::CText(TextOf(answers, "cDIPath").c_str()));
        } else {
            accessor = workflow.Services().NewPFXAccessor(
                DecodeHeadlessHex(TextOf(answers, "cPFX")));
        }
        if (!accessor) workflow.Services().StepRefused(__LINE__, "");
        step_->SetFile(accessor);
        const HxUtil::StepValidation r = step_->validate(workflow);
        if (!r.flag) workflow.Services().StepRefused(__LINE__, ReasonOf(r));
        step_->complete(workflow);
        return true;
    }

private:
    std::unique_ptr<Step> step_;
};

class HeadlessSelectAndOpenTokenStep : public HeadlessStep<PKCS11::SelectAndOpenTokenStep> {
public:
    using HeadlessStep::HeadlessStep;

protected:
    // Takes the first token that meets every criterion given; without slot and label that is
    // simply the first token. When none fits, the selection stays as it was and validate judges
    // it.
    bool Answer(HeadlessWorkflowDriver&, const HxUtil::CCab& answers) override {
        const bool bySlot = answers.KnownKey("iSlotID");
        const CK_SLOT_ID slot =
            bySlot && answers.GetType("iSlotID") == HxUtil::CCab::kInt
                ? static_cast<CK_SLOT_ID>(answers.GetInt("iSlotID"))
                : 0;
        const bool byLabel = answers.KnownKey("cTokenLabel");
        const std::string label = TextOf(answers, "cTokenLabel");
        for (auto it = step().TokensBegin(), end = step().TokensEnd(); !(it == end); ++it) {
            PKCS11::IToken& token = *it;
            if (bySlot && token.GetSlotID() != slot) continue;
            if (byLabel && HxUtil::ToString(token.GetLabel()).c_str() != label) continue;
            step().SetSelection(it);
            break;
        }
        // An absent password is not set at all, which keeps it distinct from an empty one.
        if (answers.KnownKey("cPassword"))
            step().SetPassword(PasswordOf(answers));
        return true;
    }
};

// A function-local static is built on first use, so wrappers can be registered from static
// initialisers of other source files.
std::vector<HeadlessStepWrapper>& Wrappers() {
    static std::vector<HeadlessStepWrapper> wrappers;
    return wrappers;
}

} // namespace

// Wrappers are asked in the order of registration and the first to accept a step gets it.
// Registering one twice has no effect, so a single unregistration removes it.
void RegisterHeadlessStepWrapper(HeadlessStepWrapper wrapper) {
    auto& list = Wrappers();
    if (std::find(list.begin(), list.end(), wrapper) == list.end()) list.push_back(wrapper);
}

void UnregisterHeadlessStepWrapper(HeadlessStepWrapper wrapper) {
    auto& list = Wrappers();
    list.erase(std::remove(list.begin(), list.end(), wrapper), list.end());
}

// Wraps each step of a known kind in its headless step, before the position it was made with.
class HeadlessStepSink : public HxUtil::CBase,
                         public HxUtil::BaseVisitor,
                         public HxUtil::StepSink,
                         public HxUtil::Visitor<PKCS11::SelectAndOpenTokenStep>,
                         public HxUtil::Visitor<HxCrypt::SaveNewCredFileStep>,
                         public HxUtil::Visitor<HxCrypt::SelectAndOpenCredFileStep>,
                         public HxUtil::Visitor<SelectAndAddCredentialsStep>,
                         public HxUtil::Visitor<ChooseDiscoveryWorkflowStep>,
                         public HxUtil::Visitor<ChooseFindLocationStep>,
                         public HxUtil::Visitor<ChooseSelfSignedDestinationStep>,
                         public HxUtil::Visitor<CollectSelfSignedAttributesStep> {
public:
    // During a run, new steps go before the step that was next when the sink was made; outside a
    // run they go to the end.
    explicit HeadlessStepSink(HeadlessWorkflowDriver* driver)
        : driver_(driver),
          at_(driver->current_ == driver->steps_.end() ? driver->steps_.end() : driver->next_) {}

    HxUtil::StepSink* Clone() const override { return new HeadlessStepSink(*this); }
    // Takes ownership of step. Registered wrappers come before the built-in kinds, so they can
    // replace the handling of a known step.
    void Put(HxUtil::IWorkflowStep* const& step) override {
        std::unique_ptr<HxUtil::IWorkflowStep> owned(step);
        for (HeadlessStepWrapper wrap : Wrappers()) {
            if (IHeadlessStep* headless = wrap(*step)) {
                // A wrapper that returns a headless step has taken over the original, so it must
                // not be deleted here as well.
                owned.release();
                driver_->steps_.insert(at_, std::unique_ptr<IHeadlessStep>(headless));
                return;
            }
        }
        // Lets the Visit overload that matches reach the owner and release it. If none matches,
        // owned still holds the step and deletes it on return.
        pending_ = &owned;
        step->Accept(static_cast<HxUtil::BaseVisitor&>(*this));
        pending_ = nullptr;
        // A step of a kind not known here is neither run nor kept.
    }

    void Visit(PKCS11::SelectAndOpenTokenStep& s) override { Wrap<HeadlessSelectAndOpenTokenStep>(s); }
    void Visit(HxCrypt::SaveNewCredFileStep& s) override {
        Wrap<HeadlessFileAndPasswordStep<HxCrypt::SaveNewCredFileStep>>(s);
    }
    void Visit(HxCrypt::SelectAndOpenCredFileStep& s) override {
        Wrap<HeadlessFileAndPasswordStep<HxCrypt::SelectAndOpenCredFileStep>>(s);
    }
    void Visit(SelectAndAddCredentialsStep& s) override { Wrap<DumbHeadlessStep>(s); }
    void Visit(ChooseDiscoveryWorkflowStep& s) override { Wrap<HeadlessChooseDiscoveryWorkflowStep>(s); }
    void Visit(ChooseFindLocationStep& s) override { Wrap<HeadlessChooseFindLocationStep>(s); }
    void Visit(ChooseSelfSignedDestinationStep& s) override {
        Wrap<HeadlessChooseSelfSignedDestinationStep>(s);
    }
    void Visit(CollectSelfSignedAttributesStep& s) override {
        Wrap<HeadlessCollectSelfSignedAttributesStep>(s);
    }

private:
    // Ownership moves from Put's pointer to a typed one and then to the headless step. The typed
    // pointer lets go only after make_unique has succeeded, so a failed allocation does not leak
    // the step.
    template <class Headless, class Step> void Wrap(Step& step) {
        pending_->release();
        std::unique_ptr<Step> owned(&step);
        auto headless = std::make_unique<Headless>(owned.get());
        owned.release();
        driver_->steps_.insert(at_, std::move(headless));
    }

    HeadlessWorkflowDriver* driver_;
    // Reused for every Put without being renewed, so Steps must be a container whose iterators
    // survive insertion.
    HeadlessWorkflowDriver::Steps::iterator at_;
    std::unique_ptr<HxUtil::IWorkflowStep>* pending_ = nullptr;
};

// services is not owned and must outlive the driver; null selects the driver's own defaults.
HeadlessWorkflowDriver::HeadlessWorkflowDriver(HxUtil::MultiSession* context,
                                               const HxUtil::CCab& answers,
                                               HeadlessServices* services)
    : Workflow(context), answers_(answers), services_(services ? services : &defaults_) {}

HeadlessWorkflowDriver::~HeadlessWorkflowDriver() {
    // Destroys the steps while the driver's other members still exist.
    steps_.clear();
}

int32_t HeadlessWorkflowDriver::run() {
    struct Reset {
        // Runs on every way out, exceptions included, so that a sink made afterwards appends
        // instead of using a stale position.
        HeadlessWorkflowDriver* d;
        ~Reset() { d->current_ = d->next_ = d->steps_.end(); }
    } reset{this};
    for (current_ = steps_.begin(); current_ != steps_.end(); ++current_) {
        // Fixed before perform, since sinks made during the step insert here. With A and B in the
        // list, an A that puts X and then Y gives A, X, Y, B, and the loop reaches X next.
        next_ = std::next(current_);
        if (!(*current_)->perform(*this, answers_)) return 2;
    }
    return 0;
}

std::unique_ptr<HxUtil::StepSink> HeadlessWorkflowDriver::getStepSink() {
    return std::make_unique<HeadlessStepSink>(this);
}

} // namespace HxPKI
