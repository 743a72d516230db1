// The name-constraint state of one certification path: the excluded subtrees gathered so far
// (a union) and the permitted subtrees (an intersection per general-name form).  Only the base
// of each subtree counts.  A directory name lies within a base whose RDNs begin it, RDN by RDN
// (the attributes of one RDN in any order); rfc822Name and dNSName by their trailing labels;
// other forms are not supported and raise 0x22000028 when a certificate name meets a
// constraint of the same form.
#pragma once
#include <HxCrypt/Certificates/GeneralName.h>

#include <cstdint>
#include <map>
#include <vector>

namespace HxCrypt {

class CCert;

constexpr uint32_t kUnsupportedNameForm = 0x22000028u;

using SubtreeBases = std::vector<CGeneralName>;

// Whether name lies within the subtree whose base is base (same form, not otherName).
bool IsWithinSubtree(const CGeneralName& name, const CGeneralName& base);

class ExcludedSubtrees {
public:
    explicit ExcludedSubtrees(const SubtreeBases& bases) : bases_(bases) {}
    void Add(const SubtreeBases& bases);
    // A name of the certificate (subject, its emailAddress, subjectAltName) is excluded.
    bool Excludes(const CCert& cert) const;
    const SubtreeBases& Bases() const { return bases_; }

private:
    SubtreeBases bases_;
};

class PermittedSubtrees {
public:
    using Map = std::map<int32_t, SubtreeBases>;

    explicit PermittedSubtrees(const SubtreeBases& bases);
    // Narrows every form that bases constrain; forms only one side constrains keep that side.
    void Intersect(const SubtreeBases& bases);
    // Every constrained name of the certificate lies in a permitted subtree of its form.
    bool Permits(const CCert& cert) const;
    const Map& Forms() const { return map_; }

private:
    Map map_;
};

} // namespace HxCrypt
