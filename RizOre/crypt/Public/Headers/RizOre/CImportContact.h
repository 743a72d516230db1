// A contact on its way into the address book of trusted identities: its texts, and its
// certificates each with a trust value, certificate-policy texts and the policy's display name.
// Every operation with an index checks it and throws general_error "IDS_ErrInternal" for one
// outside 0 to the number of certificates, changing nothing.
#pragma once
#include "CHxText.h"

#include "HxUtil/MemBlob.h"
#include "HxUtil/OutputIterator.h"
#include "HxUtil/Text.h"

#include <cstdint>
#include <vector>

class CImportContact {
public:
    virtual ~CImportContact() = default;
    virtual CHxText* GetName() = 0;
    virtual CHxText* GetContactInfo() = 0;
    virtual CHxText* GetEmail() = 0;
    virtual CHxText* GetGroup() = 0;
    virtual int32_t GetCertificateCount() const = 0;
    virtual HxUtil::CMemBlob GetCertificate(int32_t index) const = 0;
    virtual int32_t GetTrust(int32_t index) const = 0;
    virtual void GetPolicies(int32_t index, HxUtil::IOutputIterator<HxUtil::CText>& out) const = 0;
    virtual CHxText GetPolicyName(int32_t index) const = 0;
    virtual void AddCertificate(const HxUtil::IConstMem& cert, int32_t trust,
                                const std::vector<HxUtil::CText>& policies) = 0;
    virtual void AddCertificateWithName(const HxUtil::IConstMem& cert, int32_t trust,
                                        const std::vector<HxUtil::CText>& policies,
                                        const CHxText& policyName) = 0;
    virtual void SetTrust(int32_t index, int32_t trust) = 0;
    virtual void SetPolicies(int32_t index, const std::vector<HxUtil::CText>& policies) = 0;
    virtual void SetPolicyName(int32_t index, const CHxText& name) = 0;
};

class CImportContactImpl final : public CImportContact {
public:
    CHxText* GetName() override { return &name_; }
    CHxText* GetContactInfo() override { return &contactInfo_; }
    CHxText* GetEmail() override { return &email_; }
    CHxText* GetGroup() override { return &group_; }
    int32_t GetCertificateCount() const override {
        return static_cast<int32_t>(certificates_.size());
    }
    HxUtil::CMemBlob GetCertificate(int32_t index) const override;
    int32_t GetTrust(int32_t index) const override;
    void GetPolicies(int32_t index, HxUtil::IOutputIterator<HxUtil::CText>& out) const override;
    CHxText GetPolicyName(int32_t index) const override;
    void AddCertificate(const HxUtil::IConstMem& cert, int32_t trust,
                        const std::vector<HxUtil::CText>& policies) override;
    void AddCertificateWithName(const HxUtil::IConstMem& cert, int32_t trust,
                                const std::vector<HxUtil::CText>& policies,
                                const CHxText& policyName) override;
    void SetTrust(int32_t index, int32_t trust) override;
    void SetPolicies(int32_t index, const std::vector<HxUtil::CText>& policies) override;
    void SetPolicyName(int32_t index, const CHxText& name) override;

private:
    size_t Check(int32_t index) const;

    CHxText name_, contactInfo_, email_, group_;
    std::vector<HxUtil::CMemBlob> certificates_;
    std::vector<int32_t> trust_;
    std::vector<std::vector<HxUtil::CText>> policies_;
    std::vector<CHxText> policyNames_;
};

// Collects policy texts into a list.
class PolicyList : public HxUtil::IOutputIterator<HxUtil::CText> {
public:
    explicit PolicyList(std::vector<HxUtil::CText>& list) : list_(list) {}
    PolicyList* Clone() const override { return new PolicyList(list_); }
    void Put(const HxUtil::CText& text) override { list_.push_back(text); }

private:
    std::vector<HxUtil::CText>& list_;
};
