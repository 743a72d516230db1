// The valid-policy tree of a certification path.  The path validation feeds it the policy
// extensions of each certificate in turn, moves it to the next depth after each one, and
// reads the policies that stay valid.  An empty tree is the NULL tree.
#pragma once
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Extensions/PolicyExtensions.h>
#include <HxCrypt/Certificates/TVPair.h>
#include <HxUtil/OutputIterator.h>
#include <HxUtil/PImpl.h>

#include <cstdint>
#include <vector>

namespace HxCrypt {

class ValidPolicyTreeImpl;

class ValidPolicyTree {
public:
    // The root (depth 0, anyPolicy, expecting anyPolicy); the current depth is 1.
    ValidPolicyTree();
    ValidPolicyTree(const ValidPolicyTree& other);
    ValidPolicyTree& operator=(const ValidPolicyTree&) = delete;
    ~ValidPolicyTree();

    bool IsNull() const;
    void MakeNull();
    void NextDepth();
    int32_t Depth() const;

    // The certificate's policies at the current depth, then pruning.
    void ProcessCertPolicies(const CCertificatePolicies& policies, bool critical,
                             bool anyPolicyAllowed);
    // The certificate's mappings at the current depth (none may name anyPolicy).
    void ProcessPolicyMappings(const CPolicyMappings& mappings, int32_t policyMapping,
                               bool critical);
    // Intersection with the user-initial-policy-set at the current depth.
    void IntersectUserPolicySet(const std::vector<COID>& userSet);

    // Each node of that depth, in creation order, as (policy, qualifier DER).
    void GetValidPolicies(int32_t depth, HxUtil::IOutputIterator<CTVPair>& sink) const;
    // {anyPolicy} when a node of the current depth is anyPolicy; otherwise the policies of the
    // nodes below an anyPolicy node that are not anyPolicy themselves.
    void GetPolicySet(HxUtil::IOutputIterator<COID>& sink) const;

private:
    HxUtil::PImpl<ValidPolicyTreeImpl> impl_;
};

} // namespace HxCrypt
