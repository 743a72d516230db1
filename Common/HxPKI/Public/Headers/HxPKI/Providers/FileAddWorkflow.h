// What the file provider adds to the add-digital-ID workflows: a find location ("Browse for
// Digital ID File": open an existing PKCS#12 file with its password and add it with its IDs),
// a self-signed destination ("New PKCS#12 Digital ID file"), and a per-file add workflow
// (import the IDs of another file, or add a new self-signed ID).  The steps hold the data and
// the logic; a driver fills their inputs, validates and completes them.  Passwords are kept
// masked and wiped when a step completes.
#pragma once
#include <HxPKI/Discovery.h>
#include <HxPKI/Providers/FileCredentialProvider.h>

#include <HxUtil/Workflow.h>

#include <memory>
#include <vector>

namespace HxCrypt {

// Names in the workflow's store.
constexpr const char* kOpenedKnownCredFile = "Orvane_OpenedKnownCredFile";
constexpr const char* kOpenedUnknownCredFile = "Orvane_OpenedUnknownCredFile";
// Reasons a step is not ready.
constexpr const char* kReasonEncryptionNotSupported = "P12_ENCRYPTION_NOT_SUPPORTED";
constexpr const char* kReasonWrongPassword = "P12_WRONG_PASSWORD";
// A password iteration count above kMaxPasswordIterations (HxCrypt/PasswordIterations.h).
constexpr const char* kReasonIterationsOverLimit = "P12_ITERATIONS_OVER_LIMIT";
constexpr const char* kReasonFileInUse = "P12_FILE_IN_USE";

class FileFindLocation : public HxUtil::CBase, public HxPKI::IFindLocation {
public:
    HxUtil::CText GetName() const override;
    HxUtil::CText GetDescription() const override;
    const char* GetID() const override { return "Orvane_FCP_FL"; }
    uint32_t GetKind() const override { return 0; }
    // The select-and-open step, then the select-and-add step.
    void StartWorkflow(HxUtil::Workflow& workflow) override;
};

class NewFileSSDestination : public HxUtil::CBase, public HxPKI::ISelfSignedDestination {
public:
    HxUtil::CText GetName() const override;
    HxUtil::CText GetDescription() const override;
    const char* GetID() const override { return "Orvane_NewP12File"; }
    // The attribute-collecting step, then the save-new-file step.
    void StartWorkflow(HxUtil::Workflow& workflow) override;
};

// A choice of the per-file add workflow.
class FileAddWorkflow : public HxPKI::IFace {
public:
    virtual void StartWorkflow(ICredentialFile& target, HxUtil::Workflow& workflow) = 0;
};

class FAW_ImportExistingCredentials : public HxUtil::CBase, public FileAddWorkflow {
public:
    HxUtil::CText GetName() const override;
    const char* GetID() const override { return "Orvane_FAW_Import"; }
    void StartWorkflow(ICredentialFile& target, HxUtil::Workflow& workflow) override;
};

class FAW_AddSelfSigned : public HxUtil::CBase, public FileAddWorkflow {
public:
    HxUtil::CText GetName() const override;
    const char* GetID() const override { return "Orvane_FAW_Generate"; }
    void StartWorkflow(ICredentialFile& target, HxUtil::Workflow& workflow) override;
};

// Opens a file with its password: a known file is logged in, another one unlocked and
// handed on in the store.
class SelectAndOpenCredFileStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    // Takes the accessor.
    virtual void SetFile(IBinaryFileAccessor* accessor) = 0;
    virtual void SetPassword(const CSecData& password) = 0;
    void SetPassword(const HxUtil::IConstText& password) {
        SetPassword(MakeP12PasswordKey(password));
    }
    virtual const CSecData& GetPassword() const = 0;
};

class SelectAndOpenCredFileStepImpl : public SelectAndOpenCredFileStep {
public:
    SelectAndOpenCredFileStepImpl();
    ~SelectAndOpenCredFileStepImpl() override;

    // Forgets the file and the password.
    void prepare(HxUtil::Workflow& workflow) override;
    // Ready when the password opens the file; a file whose encryption is not supported says so.
    HxUtil::StepValidation validate(HxUtil::Workflow& workflow) override;
    // 0x10000001 without a file the password opens.
    void complete(HxUtil::Workflow& workflow) override;
    void SetFile(IBinaryFileAccessor* accessor) override;
    using SelectAndOpenCredFileStep::SetPassword;
    void SetPassword(const CSecData& password) override { password_ = password; }
    const CSecData& GetPassword() const override { return password_; }

private:
    void Forget();

    FCPFile* known_ = nullptr;
    std::unique_ptr<ICredentialFileImpl> unknown_;
    CSecData password_;
    FCPSession* session_ = nullptr;
};

// Adds the opened file (when new, at the front of the session) and every one of its IDs to
// the workflow's results.
class SelectAndAddCredentialsStepImpl : public HxPKI::SelectAndAddCredentialsStep {
public:
    void prepare(HxUtil::Workflow& workflow) override;
    void complete(HxUtil::Workflow& workflow) override;
    CertIterator CertificatesBegin() const override;
    CertIterator CertificatesEnd() const override;

private:
    std::vector<CCert> certs_;
};

// Saves a new self-signed ID in a new password-protected file.
class SaveNewCredFileStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    virtual void SetFile(IBinaryFileAccessor* accessor) = 0;
    virtual void SetPassword(const CSecData& password) = 0;
    void SetPassword(const HxUtil::IConstText& password) {
        SetPassword(MakeP12PasswordKey(password));
    }
};

class SaveNewCredFileStepImpl : public SaveNewCredFileStep {
public:
    void prepare(HxUtil::Workflow& workflow) override;
    // Not ready without a file or a password, nor while an observer keeps an ID of the known
    // file at that path (P12_FILE_IN_USE).
    HxUtil::StepValidation validate(HxUtil::Workflow& workflow) override;
    // The known file at the path is replaced; when it cannot be let go nothing is written.
    void complete(HxUtil::Workflow& workflow) override;
    void SetFile(IBinaryFileAccessor* accessor) override { file_.reset(accessor); }
    using SaveNewCredFileStep::SetPassword;
    void SetPassword(const CSecData& password) override { password_ = password; }

private:
    std::unique_ptr<IBinaryFileAccessor> file_;
    CSecData password_;
};

// The choice of the per-file add workflow.
class ChooseFileAddWorkflowStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    using Choices = HxUtil::CIterator<FileAddWorkflow>;

    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    virtual IBinaryFileAccessor* GetTargetFile() const = 0;
    virtual Choices ChoicesBegin() const = 0;
    virtual Choices ChoicesEnd() const = 0;
    // An end iterator chooses nothing.
    virtual void SetChoice(const Choices& choice) = 0;
    virtual FileAddWorkflow* GetChoice() const = 0;
};

class ChooseFileAddWorkflowStepImpl : public ChooseFileAddWorkflowStep {
public:
    explicit ChooseFileAddWorkflowStepImpl(ICredentialFile* target);

    void prepare(HxUtil::Workflow& workflow) override;
    HxUtil::StepValidation validate(HxUtil::Workflow& workflow) override;
    void complete(HxUtil::Workflow& workflow) override;
    IBinaryFileAccessor* GetTargetFile() const override { return target_->getAccessor(); }
    Choices ChoicesBegin() const override { return choices_.IterBegin<FileAddWorkflow>(); }
    Choices ChoicesEnd() const override { return choices_.IterEnd<FileAddWorkflow>(); }
    void SetChoice(const Choices& choice) override;
    FileAddWorkflow* GetChoice() const override { return choice_; }

private:
    ICredentialFile* target_;
    HxUtil::CPtrList<FileAddWorkflow> choices_{true};
    FileAddWorkflow* choice_ = nullptr;
};

// Imports the opened file's IDs into the target (those already there are skipped).
class FinishFileAddWorkflowStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    using CertIterator = HxUtil::CIterator<const CCert>;

    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    virtual IBinaryFileAccessor* GetTargetFile() const = 0;
    virtual CertIterator CertificatesBegin() const = 0;
    virtual CertIterator CertificatesEnd() const = 0;
};

class FinishFileAddWorkflowStepImpl : public FinishFileAddWorkflowStep {
public:
    explicit FinishFileAddWorkflowStepImpl(ICredentialFile* target) : target_(target) {}

    void prepare(HxUtil::Workflow& workflow) override;
    void complete(HxUtil::Workflow& workflow) override;
    IBinaryFileAccessor* GetTargetFile() const override { return target_->getAccessor(); }
    CertIterator CertificatesBegin() const override;
    CertIterator CertificatesEnd() const override;

private:
    ICredentialFile* target_;
    std::vector<CCert> certs_;
    std::vector<CPrivateKey> keys_;
};

// Collects a new ID's specification and adds the ID to the target file.
class FileSpecificCollectSelfSignedAttributesStep : public HxPKI::CollectSelfSignedAttributesStep {
public:
    explicit FileSpecificCollectSelfSignedAttributesStep(ICredentialFile* target)
        : target_(target) {}
    void complete(HxUtil::Workflow& workflow) override;

private:
    ICredentialFile* target_;
};

// A workflow that captures the find location's two steps instead of running them, so that
// AddFile runs them without a user interface.
class AddFileWF : public HxUtil::Workflow {
public:
    explicit AddFileWF(HxUtil::MultiSession* context) : Workflow(context) {}
    int32_t run() override { return 2; }
    std::unique_ptr<HxUtil::StepSink> getStepSink() override;

    std::unique_ptr<SelectAndOpenCredFileStep> open;
    std::unique_ptr<HxPKI::SelectAndAddCredentialsStep> add;
};

} // namespace HxCrypt
