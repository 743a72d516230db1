// A workflow driver without any user interface: every step is answered from a cabinet of
// named parameters ("oRDN", "cURI", "cUserId", "cPassword", "cDIPath", "cPFX", "iSlotID",
// "cTokenLabel"), then validated and completed.  The sink wraps each step appended to the
// run in the headless step of its kind; a step of a kind it does not know is neither run
// nor kept.  Steps a step appends run right after it, in the order appended.
#pragma once
#include <HxPKI/Providers/CredentialFile.h>

#include <HxUtil/Cab.h>
#include <HxUtil/Text.h>
#include <HxUtil/VirtualDestructor.h>
#include <HxUtil/Workflow.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace HxPKI {

// The digital-ID file open of a headless run could not be completed.
constexpr uint32_t kErrHeadlessFileOpen = 0x3000032Au;

// What a headless run needs from its caller: the accessors of digital-ID files and what is
// raised when a file cannot be opened or saved.
class HeadlessServices : public HxUtil::VirtualDestructor {
public:
    // A new accessor over the file the path names (a CFilePathAccessor here).
    virtual HxCrypt::IBinaryFileAccessor* NewFileAccessor(const HxUtil::IConstText& path);
    // Whether a new digital-ID file may be made at the path: nothing is there yet (an
    // existing file keeps its keys) and its folder exists.
    virtual bool NewFileAllowed(const HxUtil::IConstText& path);
    // A new accessor over PKCS#12 bytes in memory; null here (no such accessor).
    virtual HxCrypt::IBinaryFileAccessor* NewPFXAccessor(const HxUtil::IConstMem& bytes);
    // Raised when the file step refuses the file or its password, or another step says why it
    // is not ready, with the step's reason (empty, or a reason key such as
    // HxCrypt::kReasonEncryptionNotSupported or PKCS11::kReasonPinRefused); kErrHeadlessFileOpen
    // here.
    [[noreturn]] virtual void StepRefused(int32_t line, const std::string& reason);
};

// What a path names for the run: a digital-ID file (extension "pfx", "p12" or "dov", any
// letter case), a PKCS#11 module (a name and another extension), or nothing.
enum class HeadlessPathKind { kNothing, kFile, kModule };
HeadlessPathKind ClassifyHeadlessPath(const std::string& path);

// The bytes of hexadecimal digits, two per byte, every other character skipped; an odd last
// digit gives a byte with that high half.
HxUtil::CMemBlob DecodeHeadlessHex(const std::string& text);

// A text answer as UTF-8 ("" when absent or of another type), and "cPassword" as a text,
// never copied into another buffer on the way.
std::string HeadlessAnswerText(const HxUtil::CCab& answers, const char* key);
HxUtil::CText HeadlessPassword(const HxUtil::CCab& answers);

class HeadlessWorkflowDriver;

// One step of a headless run: answered, validated and completed by perform.
class IHeadlessStep : public HxUtil::VirtualDestructor {
public:
    // False: the run stops.
    virtual bool perform(HeadlessWorkflowDriver& workflow, const HxUtil::CCab& answers) = 0;
};

// Wraps a step of a kind that another library defines: a new headless step that owns the step,
// or null when the step is not of the wrapper's kind (the step then stays the caller's).
using HeadlessStepWrapper = IHeadlessStep* (*)(HxUtil::IWorkflowStep& step);
// Sinks made from then on ask the wrapper first, wrappers in the order registered; registering
// one twice keeps one.
void RegisterHeadlessStepWrapper(HeadlessStepWrapper wrapper);
void UnregisterHeadlessStepWrapper(HeadlessStepWrapper wrapper);

class HeadlessWorkflowDriver : public HxUtil::Workflow {
public:
    // Neither the answers nor the services are owned; both outlive the driver.  Without
    // services the defaults above serve.
    HeadlessWorkflowDriver(HxUtil::MultiSession* context, const HxUtil::CCab& answers,
                           HeadlessServices* services = nullptr);
    ~HeadlessWorkflowDriver() override;

    // 0 when every step was performed, 2 as soon as one was not.
    int32_t run() override;
    Workflow* createNestedDriver(const char*) override { return nullptr; }
    std::unique_ptr<HxUtil::StepSink> getStepSink() override;

    HeadlessServices& Services() { return *services_; }
    // The steps held (run or not).
    size_t Count() const { return steps_.size(); }

private:
    friend class HeadlessStepSink;
    using Steps = std::list<std::unique_ptr<IHeadlessStep>>;

    const HxUtil::CCab& answers_;
    HeadlessServices defaults_;
    HeadlessServices* services_;
    Steps steps_;
    // The step being run and the one that followed it when it began (steps it appends go
    // before that one, in order); both the end while no run is in progress.
    Steps::iterator current_ = steps_.end();
    Steps::iterator next_ = steps_.end();
};

} // namespace HxPKI
