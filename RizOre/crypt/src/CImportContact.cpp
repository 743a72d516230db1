/*
 * Keeps a contact's certificates with the trust value, policy list and policy name of each, in
 * four parallel vectors where one index means the same certificate. Every access by index goes
 * through Check, which measures against the certificates only, so the vectors must stay equally
 * long; AddCertificateWithName is the place where they grow.
 */
#include "RizOre/CImportContact.h"

#include "Errors.h"

namespace {
constexpr uint16_t kErrInternal = 2001; // "IDS_ErrInternal"
}

// Throws the internal error for a negative index or one at or past the end. With two certificates,
// 0 and 1 pass and 2 throws; on an empty contact every index throws.
size_t CImportContactImpl::Check(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= certificates_.size())
        throw general_error(kErrInternal, "CImportContact", __LINE__);
    return static_cast<size_t>(index);
}

HxUtil::CMemBlob CImportContactImpl::GetCertificate(int32_t index) const {
    return HxUtil::CMemBlob(certificates_[Check(index)]);
}

int32_t CImportContactImpl::GetTrust(int32_t index) const {
    return trust_[Check(index)];
}

void CImportContactImpl::GetPolicies(int32_t index,
                                     HxUtil::IOutputIterator<HxUtil::CText>& out) const {
    for (const HxUtil::CText& p : policies_[Check(index)])
        out.Put(p);
}

CHxText CImportContactImpl::GetPolicyName(int32_t index) const {
    return policyNames_[Check(index)];
}

void CImportContactImpl::AddCertificate(const HxUtil::IConstMem& cert, int32_t trust,
                                        const std::vector<HxUtil::CText>& policies) {
    AddCertificateWithName(cert, trust, policies, CHxText());
}

void CImportContactImpl::AddCertificateWithName(const HxUtil::IConstMem& cert, int32_t trust,
                                                const std::vector<HxUtil::CText>& policies,
                                                const CHxText& policyName) {
    // All four collections grow together or not at all.
    certificates_.reserve(certificates_.size() + 1);
    trust_.reserve(trust_.size() + 1);
    policies_.reserve(policies_.size() + 1);
    policyNames_.reserve(policyNames_.size() + 1);
    // The copies are made before the first push_back: if one throws, all four vectors still have
    // their old length.
    HxUtil::CMemBlob der(cert);
    std::vector<HxUtil::CText> list(policies);
    CHxText name(policyName);
    certificates_.push_back(std::move(der));
    trust_.push_back(trust);
    policies_.push_back(std::move(list));
    policyNames_.push_back(name);
}

void CImportContactImpl::SetTrust(int32_t index, int32_t trust) {
    trust_[Check(index)] = trust;
}

void CImportContactImpl::SetPolicies(int32_t index, const std::vector<HxUtil::CText>& policies) {
    size_t k = Check(index);
    // The copy is made before the stored list is touched, so a failed copy leaves the old policies
    // in place.
    std::vector<HxUtil::CText> copy(policies);
    policies_[k].swap(copy);
}

void CImportContactImpl::SetPolicyName(int32_t index, const CHxText& name) {
    size_t k = Check(index);
    if (&policyNames_[k] == &name) return;
    policyNames_[k] = name;
}
