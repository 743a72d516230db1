// The file provider's steps of the add-digital-ID workflows, and AddFile, which runs the find
// location's steps without a user interface.
#include <HxPKI/Providers/FileAddWorkflow.h>

#include "FileCredentialInternal.h"

#include <HxPKI/Errors.h>

#include <HxCrypt/PKCS12/PasswordIterations.h>
#include <HxCrypt/Certificates/SelfSignedID.h>
#include <HxUtil/Exception.h>
#include <HxUtil/SecretBlob.h>

namespace HxCrypt {

namespace {

using fcp::Fail;

FCPSession& SessionOf(HxUtil::Workflow& workflow) {
    HxUtil::MultiSession* context = workflow.getContext();
    FCPSession* session = context ? FileCredentialProvider::FindSession(*context) : nullptr;
    if (!session) Fail(HxPKI::kErrInternal, __LINE__);
    return *session;
}

// The known file whose accessor the store names under kOpenedKnownCredFile, or null.
FCPFile* OpenedKnownFile(HxUtil::Workflow& workflow, FCPSession& session) {
    auto* accessor = dynamic_cast<IBinaryFileAccessor*>(workflow.find(kOpenedKnownCredFile));
    if (!accessor) return nullptr;
    auto it = session.FindFile(*accessor);
    return it == session.RawEnd() ? nullptr : static_cast<FCPFile*>(*it);
}

using CertsIter = HxUtil::CSTLIterator<const CCert, std::vector<CCert>::const_iterator>;

void AddResults(HxUtil::Workflow& workflow, FCPFile& file) {
    for (auto it = file.CredentialList().RawBegin(); it != file.CredentialList().RawEnd(); ++it)
        HxPKI::AddDiscoveryResult(
            workflow, HxPKI::Credential(&file.Session().Context(), file.Session().Provider(),
                                        HxPKI::CredPosition(MakeOneFileIterator(&file, it))));
}

} // namespace

// A new self-signed ID from the specification stored under "Orvane_CertSpec" (taken out).
std::pair<CCert, CPrivateKey> NewSelfSignedID(HxUtil::Workflow& workflow) {
    std::unique_ptr<HxPKI::CertSpecHolder> holder =
        workflow.take<HxPKI::CertSpecHolder>(HxPKI::kCertSpecKey);
    const HxUtil::CCab empty;
    const SelfSignedID id = buildSelfSignedCert(holder && holder->get() ? *holder->get() : empty);
    HxUtil::CMemBlob pkcs8 = id.privateKey.getData();
    CPrivateKey key(pkcs8);
    HxUtil::WipeBlob(pkcs8);
    return {CCert(id.certificate), key};
}

// --- locations and choices ---

HxUtil::CText FileFindLocation::GetName() const {
    return HxUtil::CText("Browse for Digital ID File");
}
HxUtil::CText FileFindLocation::GetDescription() const {
    return HxUtil::CText(
        "Use this option to locate a Digital ID that is stored in a file on your computer. The "
        "most common format for such files is a PKCS#12 file, which uses a .pfx or .p12 file "
        "extension and is a password protected storage container for Digital IDs. This Digital "
        "ID file format is supported by most security software applications, including major "
        "web browsers.");
}
void FileFindLocation::StartWorkflow(HxUtil::Workflow& workflow) {
    HxUtil::AppendStep(workflow, std::make_unique<SelectAndOpenCredFileStepImpl>());
    HxUtil::AppendStep(workflow, std::make_unique<SelectAndAddCredentialsStepImpl>());
}

HxUtil::CText NewFileSSDestination::GetName() const {
    return HxUtil::CText("New PKCS#12 Digital ID file");
}
HxUtil::CText NewFileSSDestination::GetDescription() const {
    return HxUtil::CText(
        "Creates a new password protected Digital ID file that uses the standard PKCS#12 "
        "format. This common Digital ID file format is supported by most security software "
        "applications, including major web browsers. PKCS#12 files have .pfx or .p12 file "
        "extensions.");
}
void NewFileSSDestination::StartWorkflow(HxUtil::Workflow& workflow) {
    HxUtil::AppendStep(workflow, std::make_unique<HxPKI::CollectSelfSignedAttributesStep>());
    HxUtil::AppendStep(workflow, std::make_unique<SaveNewCredFileStepImpl>());
}

HxUtil::CText FAW_ImportExistingCredentials::GetName() const {
    return HxUtil::CText("Import existing digital IDs");
}
void FAW_ImportExistingCredentials::StartWorkflow(ICredentialFile& target,
                                                  HxUtil::Workflow& workflow) {
    HxUtil::AppendStep(workflow, std::make_unique<SelectAndOpenCredFileStepImpl>());
    HxUtil::AppendStep(workflow, std::make_unique<FinishFileAddWorkflowStepImpl>(&target));
}

HxUtil::CText FAW_AddSelfSigned::GetName() const {
    return HxUtil::CText("Add a new Self-Signed Digital ID");
}
void FAW_AddSelfSigned::StartWorkflow(ICredentialFile& target, HxUtil::Workflow& workflow) {
    HxUtil::AppendStep(workflow,
                       std::make_unique<FileSpecificCollectSelfSignedAttributesStep>(&target));
}

void FileCredentialProvider::GetFindLocations(
    HxUtil::MultiSession&, HxUtil::IOutputIterator<HxPKI::IFindLocation*>& sink) {
    sink.Put(new FileFindLocation());
}

void FileCredentialProvider::GetSelfSignedDestinations(
    HxUtil::MultiSession&, HxUtil::IOutputIterator<HxPKI::ISelfSignedDestination*>& sink) {
    sink.Put(new NewFileSSDestination());
}

void FCPFile::startAddWorkflow(HxUtil::Workflow& workflow) {
    HxUtil::AppendStep(workflow, std::make_unique<ChooseFileAddWorkflowStepImpl>(this));
}

// --- select and open ---

void SelectAndOpenCredFileStep::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs<SelectAndOpenCredFileStep>(*this, visitor);
}
void SelectAndOpenCredFileStep::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs<const SelectAndOpenCredFileStep>(*this, visitor);
}

SelectAndOpenCredFileStepImpl::SelectAndOpenCredFileStepImpl() = default;
SelectAndOpenCredFileStepImpl::~SelectAndOpenCredFileStepImpl() = default;

void SelectAndOpenCredFileStepImpl::Forget() {
    known_ = nullptr;
    unknown_.reset();
    password_ = CSecData();
}

void SelectAndOpenCredFileStepImpl::prepare(HxUtil::Workflow& workflow) {
    Forget();
    session_ = &SessionOf(workflow);
}

void SelectAndOpenCredFileStepImpl::SetFile(IBinaryFileAccessor* accessor) {
    std::unique_ptr<IBinaryFileAccessor> owned(accessor);
    if (!session_) Fail(HxPKI::kErrInternal, __LINE__);
    auto it = session_->FindFile(*owned);
    if (it != session_->RawEnd()) {
        known_ = static_cast<FCPFile*>(*it);
        unknown_.reset();
        return;
    }
    unknown_.reset(session_->Imports().openCredentialFile(owned.release()));
    known_ = nullptr;
}

HxUtil::StepValidation SelectAndOpenCredFileStepImpl::validate(HxUtil::Workflow&) {
    HxUtil::StepValidation result;
    const ICredentialFileImpl* impl = nullptr;
    if (known_) {
        result.flag = known_->login(password_) ? 1 : 0;
        impl = &known_->Impl();
    } else if (unknown_) {
        result.flag = unknown_->unlock(password_) ? 1 : 0;
        impl = unknown_.get();
    } else {
        result.flag = 0;
    }
    const uint32_t failure = !result.flag && impl ? impl->getUnlockFailure() : 0;
    if (failure == kErrEncryptionNotSupported)
        result.reason = HxUtil::CText(kReasonEncryptionNotSupported);
    else if (failure == kErrWrongPassword)
        result.reason = HxUtil::CText(kReasonWrongPassword);
    else if (failure == kIterationCountTooLarge)
        result.reason = HxUtil::CText(kReasonIterationsOverLimit);
    return result;
}

void SelectAndOpenCredFileStepImpl::complete(HxUtil::Workflow& workflow) {
    if (known_) {
        if (!known_->isLoggedIn() && !known_->login(password_)) Fail(HxPKI::kErrInternal, 1247);
        workflow.put(kOpenedKnownCredFile, known_->getAccessor()->Clone());
    } else if (unknown_) {
        if (!unknown_->isUnlocked() && !unknown_->unlock(password_))
            Fail(HxPKI::kErrInternal, 1252);
        workflow.put(kOpenedUnknownCredFile, unknown_.release());
    } else {
        Fail(HxPKI::kErrInternal, 1258);
    }
    Forget();
    session_ = nullptr;
}

// --- select and add ---

void SelectAndAddCredentialsStepImpl::prepare(HxUtil::Workflow& workflow) {
    certs_.clear();
    if (auto* impl = dynamic_cast<ICredentialFileImpl*>(workflow.find(kOpenedUnknownCredFile))) {
        const CertIterator end = impl->credentialsEnd();
        for (CertIterator it = impl->credentialsBegin(); !(it == end); ++it)
            certs_.push_back(*it);
        return;
    }
    if (FCPFile* file = OpenedKnownFile(workflow, SessionOf(workflow))) {
        const CertIterator end = file->KeyPairsEnd();
        for (CertIterator it = file->KeyPairsBegin(); !(it == end); ++it)
            certs_.push_back(*it);
    }
}

void SelectAndAddCredentialsStepImpl::complete(HxUtil::Workflow& workflow) {
    FCPSession& session = SessionOf(workflow);
    FCPFile* file = nullptr;
    if (std::unique_ptr<ICredentialFileImpl> impl =
            workflow.take<ICredentialFileImpl>(kOpenedUnknownCredFile)) {
        auto made = std::make_unique<FCPFile>(&session, std::move(impl));
        file = made.get();
        session.AddFileFront(std::move(made));
    } else {
        file = OpenedKnownFile(workflow, session);
    }
    if (file) AddResults(workflow, *file);
}

SelectAndAddCredentialsStepImpl::CertIterator
SelectAndAddCredentialsStepImpl::CertificatesBegin() const {
    return CertIterator(new CertsIter(certs_.cbegin()));
}
SelectAndAddCredentialsStepImpl::CertIterator
SelectAndAddCredentialsStepImpl::CertificatesEnd() const {
    return CertIterator(new CertsIter(certs_.cend()));
}

// --- a new file ---

void SaveNewCredFileStep::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs<SaveNewCredFileStep>(*this, visitor);
}
void SaveNewCredFileStep::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs<const SaveNewCredFileStep>(*this, visitor);
}

void SaveNewCredFileStepImpl::prepare(HxUtil::Workflow&) {
    file_.reset();
    password_ = CSecData();
}

namespace {
// Whether an observer keeps an ID of the file.
bool Kept(FCPFile& file) {
    for (FCPCredential* c : file.CredentialList())
        if (HxPKI::AskCredentialObservers(file.Handle(c))) return true;
    return false;
}
} // namespace

HxUtil::StepValidation SaveNewCredFileStepImpl::validate(HxUtil::Workflow& workflow) {
    HxUtil::StepValidation result;
    result.flag = file_ && password_.size() >= 3 ? 1 : 0;
    if (!result.flag) return result;
    FCPSession& session = SessionOf(workflow);
    auto known = session.FindFile(*file_);
    if (known != session.RawEnd() && Kept(*static_cast<FCPFile*>(*known))) {
        result.flag = 0;
        result.reason = HxUtil::CText(kReasonFileInUse);
    }
    return result;
}

void SaveNewCredFileStepImpl::complete(HxUtil::Workflow& workflow) {
    if (!file_ || password_.size() < 3) Fail(HxPKI::kErrInternal, __LINE__);
    FCPSession& session = SessionOf(workflow);
    // The known file at the path gives way to the new one; when an observer keeps one of its
    // IDs nothing is written, so the file on disk and its object stay.
    auto known = session.FindFile(*file_);
    if (known != session.RawEnd() && Kept(*static_cast<FCPFile*>(*known)))
        Fail(HxPKI::kErrInternal, __LINE__);
    const auto [cert, key] = NewSelfSignedID(workflow);
    auto created = std::make_unique<P12CredentialFile>(cert, key, password_, file_->Clone());
    known = session.FindFile(*file_);
    if (known != session.RawEnd()) {
        FileCredentialProvider* provider = session.Provider();
        const FileIterator end = provider->FilesEnd(session.Context());
        for (FileIterator it = provider->FilesBegin(session.Context()); !(it == end); ++it) {
            if (&*it != static_cast<FCPFile*>(*known)) continue;
            provider->RemoveFile(session.Context(), it);
            break;
        }
    }
    auto file = std::make_unique<FCPFile>(&session, std::move(created));
    FCPFile* raw = file.get();
    session.AddFileFront(std::move(file));
    password_ = CSecData();
    file_.reset();
    if (!raw->CredentialList().empty())
        HxPKI::AddDiscoveryResult(workflow,
                                  HxPKI::Credential(&session.Context(), session.Provider(),
                                                    HxPKI::CredPosition(MakeOneFileIterator(
                                                        raw, raw->CredentialList().RawBegin()))));
}

// --- the per-file add workflow ---

void ChooseFileAddWorkflowStep::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs<ChooseFileAddWorkflowStep>(*this, visitor);
}
void ChooseFileAddWorkflowStep::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs<const ChooseFileAddWorkflowStep>(*this, visitor);
}

ChooseFileAddWorkflowStepImpl::ChooseFileAddWorkflowStepImpl(ICredentialFile* target)
    : target_(target) {
    choices_.push_back(new FAW_ImportExistingCredentials());
    choices_.push_back(new FAW_AddSelfSigned());
}

void ChooseFileAddWorkflowStepImpl::prepare(HxUtil::Workflow&) {
    choice_ = nullptr;
}

HxUtil::StepValidation ChooseFileAddWorkflowStepImpl::validate(HxUtil::Workflow&) {
    HxUtil::StepValidation result;
    result.flag = choice_ ? 1 : 0;
    return result;
}

void ChooseFileAddWorkflowStepImpl::complete(HxUtil::Workflow& workflow) {
    if (!choice_) Fail(HxPKI::kErrInternal, __LINE__);
    choice_->StartWorkflow(*target_, workflow);
}

void ChooseFileAddWorkflowStepImpl::SetChoice(const Choices& choice) {
    choice_ = nullptr;
    if (choice == ChoicesEnd()) return;
    for (FileAddWorkflow* c : choices_)
        if (c == &*choice) choice_ = c;
}

// --- importing into a file ---

void FinishFileAddWorkflowStep::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs<FinishFileAddWorkflowStep>(*this, visitor);
}
void FinishFileAddWorkflowStep::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs<const FinishFileAddWorkflowStep>(*this, visitor);
}

void FinishFileAddWorkflowStepImpl::prepare(HxUtil::Workflow& workflow) {
    certs_.clear();
    keys_.clear();
    struct Pairs : HxUtil::CBase, HxUtil::IOutputIterator<std::pair<CCert, CPrivateKey>> {
        FinishFileAddWorkflowStepImpl* step;
        explicit Pairs(FinishFileAddWorkflowStepImpl* s) : step(s) {}
        IOutputIterator* Clone() const override { return new Pairs(step); }
        void Put(const std::pair<CCert, CPrivateKey>& p) override {
            step->certs_.push_back(p.first);
            step->keys_.push_back(p.second);
        }
    } sink(this);
    SessionOf(workflow).Provider()->GetOpenedKeyPairs(workflow, sink);
}

void FinishFileAddWorkflowStepImpl::complete(HxUtil::Workflow&) {
    auto* target = dynamic_cast<FCPFile*>(target_);
    if (!target) Fail(HxPKI::kErrInternal, __LINE__);
    for (size_t i = 0; i < certs_.size(); ++i)
        target->AddKeyPair(certs_[i], keys_[i]);
    keys_.clear();
}

FinishFileAddWorkflowStepImpl::CertIterator
FinishFileAddWorkflowStepImpl::CertificatesBegin() const {
    return CertIterator(new CertsIter(certs_.cbegin()));
}
FinishFileAddWorkflowStepImpl::CertIterator FinishFileAddWorkflowStepImpl::CertificatesEnd() const {
    return CertIterator(new CertsIter(certs_.cend()));
}

void FileSpecificCollectSelfSignedAttributesStep::complete(HxUtil::Workflow& workflow) {
    HxPKI::CollectSelfSignedAttributesStep::complete(workflow);
    auto* target = dynamic_cast<FCPFile*>(target_);
    if (!target) Fail(HxPKI::kErrInternal, __LINE__);
    const auto [cert, key] = NewSelfSignedID(workflow);
    target->AddKeyPair(cert, key);
}

// --- the provider's workflow services ---

namespace {
class AddFileWFSink : public HxUtil::CBase, public HxUtil::StepSink {
public:
    explicit AddFileWFSink(AddFileWF* workflow) : workflow_(workflow) {}
    HxUtil::StepSink* Clone() const override { return new AddFileWFSink(*this); }
    void Put(HxUtil::IWorkflowStep* const& step) override {
        std::unique_ptr<HxUtil::IWorkflowStep> owned(step);
        if (auto* open = dynamic_cast<SelectAndOpenCredFileStep*>(step)) {
            (void)owned.release();
            workflow_->open.reset(open);
        } else if (auto* add = dynamic_cast<HxPKI::SelectAndAddCredentialsStep*>(step)) {
            (void)owned.release();
            workflow_->add.reset(add);
        }
    }

private:
    AddFileWF* workflow_;
};
} // namespace

std::unique_ptr<HxUtil::StepSink> AddFileWF::getStepSink() {
    return std::make_unique<AddFileWFSink>(this);
}

FileIterator FileCredentialProvider::AddFile(HxUtil::MultiSession& store,
                                             IBinaryFileAccessor* accessor,
                                             const CSecData& password) {
    std::unique_ptr<IBinaryFileAccessor> owned(accessor);
    AddFileWF workflow(&store);
    FileFindLocation().StartWorkflow(workflow);
    if (!workflow.open || !workflow.add) Fail(HxPKI::kErrInternal, __LINE__);
    const std::unique_ptr<IBinaryFileAccessor> kept(owned->Clone());
    workflow.open->prepare(workflow);
    workflow.open->SetFile(owned.release());
    workflow.open->SetPassword(password);
    if (!workflow.open->validate(workflow).flag) return FilesEnd(store);
    workflow.open->complete(workflow);
    workflow.add->prepare(workflow);
    workflow.add->validate(workflow);
    workflow.add->complete(workflow);
    workflow.open->SetPassword(CSecData());
    const FileIterator end = FilesEnd(store);
    for (FileIterator it = FilesBegin(store); !(it == end); ++it)
        if (it->getAccessor()->IsSameFile(*kept)) return it;
    return end;
}

void FileCredentialProvider::PushSelectAndOpenFileStep(HxUtil::Workflow& workflow) {
    HxUtil::AppendStep(workflow, std::make_unique<SelectAndOpenCredFileStepImpl>());
}

void FileCredentialProvider::GetOpenedKeyPairs(
    HxUtil::Workflow& workflow, HxUtil::IOutputIterator<std::pair<CCert, CPrivateKey>>& out) {
    if (auto* impl = dynamic_cast<ICredentialFileImpl*>(workflow.find(kOpenedUnknownCredFile))) {
        const CertIterator end = impl->credentialsEnd();
        for (CertIterator it = impl->credentialsBegin(); !(it == end); ++it)
            out.Put({*it, impl->getPrivateKey(it)});
        return;
    }
    if (FCPFile* file = OpenedKnownFile(workflow, SessionOf(workflow))) {
        const CertIterator end = file->KeyPairsEnd();
        for (CertIterator it = file->KeyPairsBegin(); !(it == end); ++it)
            out.Put({*it, file->GetKeyPairKey(it)});
    }
}

} // namespace HxCrypt
