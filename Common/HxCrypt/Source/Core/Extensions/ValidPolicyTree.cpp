// The valid-policy tree: nodes kept in creation order, the root first; parents and children
// point into that list.
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Extensions/ValidPolicyTree.h>
#include <HxUtil/Base.h>

#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>

namespace HxCrypt {

// Holds the nodes and the current depth. The root has depth 0 and depth starts at 1, so for each
// certificate ProcessCertPolicies reads parents at depth - 1 and adds nodes at depth,
// ProcessPolicyMappings then works on those new nodes, and NextDepth moves on. The vector owns the
// nodes; parent and children are plain pointers that stay valid when the vector grows, because the
// nodes themselves do not move.
class ValidPolicyTreeImpl : public HxUtil::CBase {
public:
    struct Node {
        COID validPolicy;
        HxUtil::CMemBlob qualifiers;
        int32_t criticality = 0;
        // The policies that a child of this node may match at the next depth. It starts as the
        // node's own policy, and a policy mapping replaces it.
        std::set<COID> expected;
        int32_t depth = 0;
        Node* parent = nullptr;
        std::vector<Node*> children;
        // Nonzero means the next Prune deletes the node. Until then it is still in the list and
        // AtDepth still returns it.
        int32_t marked = 0;
    };

    // Fills a map from issuer-domain policy to its subject-domain policies.
    class MapOfMappingsSink : public HxUtil::CBase, public HxUtil::IOutputIterator<CPolicyMapping> {
    public:
        using Map = std::map<COID, std::set<COID>>;
        explicit MapOfMappingsSink(Map& map) : map_(&map) {}
        // The copy writes into the same map, since just the pointer is copied. The map has to
        // outlive the sink and its clones.
        HxUtil::IOutputIterator<CPolicyMapping>* Clone() const override {
            return new MapOfMappingsSink(*this);
        }
        void Put(const CPolicyMapping& m) override {
            (*map_)[m.issuerDomainPolicy()].insert(m.subjectDomainPolicy());
        }

    private:
        Map* map_;
    };

    ValidPolicyTreeImpl() {
        auto root = std::make_unique<Node>();
        root->validPolicy = AnyPolicy();
        root->expected.insert(AnyPolicy());
        nodes.push_back(std::move(root));
    }
    // Copies in two passes, because the copied parent pointers still lead into the other tree. The
    // first pass clones the nodes and records old to new; the second redirects each parent and
    // rebuilds the child lists. Going through the nodes in creation order gives children the same
    // order as in the source.
    ValidPolicyTreeImpl(const ValidPolicyTreeImpl& other) : depth(other.depth) {
        std::map<const Node*, Node*> copies;
        for (const auto& n : other.nodes) {
            auto copy = std::make_unique<Node>(*n);
            copy->children.clear();
            copies[n.get()] = copy.get();
            nodes.push_back(std::move(copy));
        }
        for (auto& n : nodes) {
            if (n->parent) {
                n->parent = copies[n->parent];
                n->parent->children.push_back(n.get());
            }
        }
    }

    static COID AnyPolicy() { return COID(OIDRow::kAnyPolicy); }

    // Appends the node to both the owning list and the parent's child list, which have to stay in
    // step. Its depth comes from the parent, not from the tree's current depth.
    Node* AddChild(Node* parent, const COID& policy, const HxUtil::CMemBlob& qualifiers,
                   int32_t criticality, std::set<COID> expected) {
        auto node = std::make_unique<Node>();
        node->validPolicy = policy;
        node->qualifiers = qualifiers;
        node->criticality = criticality;
        node->expected = std::move(expected);
        node->depth = parent->depth + 1;
        node->parent = parent;
        Node* raw = node.get();
        nodes.push_back(std::move(node));
        parent->children.push_back(raw);
        return raw;
    }

    // Returns a snapshot in creation order, so callers can add nodes while going through it. The
    // pointers must not be used after a Prune that may have deleted their nodes.
    std::vector<Node*> AtDepth(int32_t d) const {
        std::vector<Node*> out;
        for (const auto& n : nodes)
            if (n->depth == d) out.push_back(n.get());
        return out;
    }
    Node* AnyAtDepth(int32_t d) const {
        for (const auto& n : nodes)
            if (n->depth == d && n->validPolicy.is(OIDRow::kAnyPolicy)) return n.get();
        return nullptr;
    }

    // Prune does not pass a mark down to children. An unmarked child of a deleted node would stay
    // in the list with a dangling parent, so an inner node has to be marked through this method.
    void MarkSubtree(Node* n) {
        n->marked = 1;
        for (Node* c : n->children)
            MarkSubtree(c);
    }

    // Post-order: drops marked children, marks childless nodes above the current depth, then
    // deletes every marked node.
    void Prune() {
        if (nodes.empty()) return;
        // Children are handled before their parent so that emptiness travels up in one pass. With
        // depth 2, a depth-1 node that loses its last child is marked, the root then drops it, and
        // if the root is now childless it is marked too and the tree becomes null. Nodes at the
        // current depth are exempt, as they have no children yet.
        std::function<void(Node*)> walk = [&](Node* n) {
            for (Node* c : n->children)
                walk(c);
            n->children.erase(std::remove_if(n->children.begin(), n->children.end(),
                                             [](Node* c) { return c->marked != 0; }),
                              n->children.end());
            if (n->depth < depth && n->children.empty()) n->marked = 1;
        };
        // The walk must finish before the erase: it removes the child pointers to marked nodes,
        // and the erase then frees those nodes.
        walk(nodes.front().get());
        nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                                   [](const std::unique_ptr<Node>& n) { return n->marked != 0; }),
                    nodes.end());
    }

    std::vector<std::unique_ptr<Node>> nodes;
    int32_t depth = 1;
};

namespace {
HxUtil::CMemBlob QualifiersOf(const CTVPair& info) {
    const ICodec* value = info.getValue();
    return value ? EncodeToBlob(*value) : HxUtil::CMemBlob();
}
} // namespace

ValidPolicyTree::ValidPolicyTree() : impl_(HxUtil::HostNew<ValidPolicyTreeImpl>()) {}
// Makes a deep copy, so pruning or extending one tree leaves the other alone.
ValidPolicyTree::ValidPolicyTree(const ValidPolicyTree& other)
    : impl_(HxUtil::HostNew<ValidPolicyTreeImpl>(*other.impl_)) {}
ValidPolicyTree::~ValidPolicyTree() = default;

bool ValidPolicyTree::IsNull() const {
    return impl_->nodes.empty();
}
// Leaves the depth as it is. A null tree stays null, since the processing methods return early
// when there are no nodes.
void ValidPolicyTree::MakeNull() {
    impl_->nodes.clear();
}
// Call this after the policies and mappings of a certificate are done. From then on, childless
// nodes at the depth just left are removed by the next Prune.
void ValidPolicyTree::NextDepth() {
    ++impl_->depth;
}
int32_t ValidPolicyTree::Depth() const {
    return impl_->depth;
}

void ValidPolicyTree::ProcessCertPolicies(const CCertificatePolicies& policies, bool critical,
                                          bool anyPolicyAllowed) {
    ValidPolicyTreeImpl& t = *impl_;
    if (t.nodes.empty()) return;
    const COID any = ValidPolicyTreeImpl::AnyPolicy();
    const int32_t crit = critical ? 1 : 0;
    // Taken before any node is added; the loops below all work on this one set of parents.
    const std::vector<ValidPolicyTreeImpl::Node*> parents = t.AtDepth(t.depth - 1);
    const CTVPair* anyInfo = nullptr;
    for (const CTVPair* info : policies) {
        const COID policy = info->getType();
        // The any-policy entry is put aside until the end, because it fills in just what the
        // explicit policies left uncovered, whatever their order in the extension.
        if (policy == any) {
            anyInfo = info;
            continue;
        }
        const HxUtil::CMemBlob qualifiers = QualifiersOf(*info);
        bool matched = false;
        // A policy can be expected by several parents and gets a node under each of them.
        for (ValidPolicyTreeImpl::Node* p : parents)
            if (p->expected.count(policy)) {
                t.AddChild(p, policy, qualifiers, crit, {policy});
                matched = true;
            }
        // A policy that no parent expects can still descend from an any-policy parent. For the
        // first certificate the root expects just the any-policy, so a policy P fails the first
        // loop and is added under the root here.
        if (!matched)
            for (ValidPolicyTreeImpl::Node* p : parents)
                if (p->validPolicy == any) t.AddChild(p, policy, qualifiers, crit, {policy});
    }
    if (anyInfo && anyPolicyAllowed) {
        const HxUtil::CMemBlob qualifiers = QualifiersOf(*anyInfo);
        for (ValidPolicyTreeImpl::Node* p : parents) {
            const std::set<COID> expected = p->expected;
            // Adds a node for each expected policy that the parent has no child for. If a parent
            // expects A and B and the certificate lists A and the any-policy, only B is added
            // here. Under the root this adds the any-policy node itself.
            for (const COID& e : expected) {
                bool present = false;
                for (const ValidPolicyTreeImpl::Node* c : p->children)
                    present = present || c->validPolicy == e;
                if (!present) t.AddChild(p, e, qualifiers, crit, {e});
            }
        }
    }
    // Removes the branches this certificate did not continue. If no node was added at all, the
    // loss runs up to the root and the tree becomes null.
    t.Prune();
}

void ValidPolicyTree::ProcessPolicyMappings(const CPolicyMappings& mappings, int32_t policyMapping,
                                            bool critical) {
    ValidPolicyTreeImpl& t = *impl_;
    ValidPolicyTreeImpl::MapOfMappingsSink::Map map;
    ValidPolicyTreeImpl::MapOfMappingsSink sink(map);
    // Groups the mappings by issuer policy first, so that A to X and A to Y arrive together as A
    // with {X, Y}. The assignment to expected below replaces the set, so handling them one by one
    // would keep just the last.
    for (const CPolicyMapping* m : mappings)
        sink.Put(*m);
    const COID any = ValidPolicyTreeImpl::AnyPolicy();
    for (const auto& [issuerPolicy, subjects] : map) {
        if (t.nodes.empty()) return;
        std::vector<ValidPolicyTreeImpl::Node*> hits;
        // Looked up anew for each issuer policy, because the Prune of an earlier round may have
        // deleted nodes.
        for (ValidPolicyTreeImpl::Node* n : t.AtDepth(t.depth))
            if (n->validPolicy == issuerPolicy) hits.push_back(n);
        // Zero means mapping is not permitted: the nodes of the mapped policy are deleted instead
        // of getting new expected policies.
        if (policyMapping == 0) {
            for (ValidPolicyTreeImpl::Node* n : hits)
                n->marked = 1;
            t.Prune();
            continue;
        }
        for (ValidPolicyTreeImpl::Node* n : hits)
            n->expected = subjects;
        if (!hits.empty()) continue;
        ValidPolicyTreeImpl::Node* anyNode = t.AnyAtDepth(t.depth);
        ValidPolicyTreeImpl::Node* anyParent = t.AnyAtDepth(t.depth - 1);
        // With no node for the issuer policy, one is created beside the any-policy node at the
        // current depth. It takes over that node's qualifiers and expects the subject policies.
        if (anyNode && anyParent)
            t.AddChild(anyParent, issuerPolicy, anyNode->qualifiers, critical ? 1 : 0, subjects);
    }
    (void)any;
}

void ValidPolicyTree::IntersectUserPolicySet(const std::vector<COID>& userSet) {
    ValidPolicyTreeImpl& t = *impl_;
    const COID any = ValidPolicyTreeImpl::AnyPolicy();
    if (t.nodes.empty()) return;
    // A user set of just the any-policy accepts everything, so the tree is left as it is.
    if (userSet.size() == 1 && userSet.front() == any) return;
    auto inUserSet = [&](const COID& p) {
        return std::find(userSet.begin(), userSet.end(), p) != userSet.end();
    };
    // Only nodes directly below an any-policy node are compared with the user set; nodes further
    // down stand or fall with them. An empty user set matches none of them.
    for (const auto& n : t.nodes)
        if (!(n->validPolicy == any) && n->parent && n->parent->validPolicy == any &&
            !inUserSet(n->validPolicy))
            t.MarkSubtree(n.get());
    t.Prune();
    ValidPolicyTreeImpl::Node* anyNode = t.AnyAtDepth(t.depth);
    if (!anyNode) return;
    ValidPolicyTreeImpl::Node* anyParent = t.AnyAtDepth(t.depth - 1);
    // The any-policy node at the current depth is replaced by the user policies that are still
    // missing. With the user set {A, B} and a root whose children are A and the any-policy, B is
    // added, the any-policy node goes, and A and B remain.
    for (const COID& p : userSet) {
        bool present = false;
        for (const auto& n : t.nodes)
            present =
                present || (n->validPolicy == p && n->parent && n->parent->validPolicy == any);
        if (!present && anyParent)
            t.AddChild(anyParent, p, anyNode->qualifiers, anyNode->criticality, {p});
    }
    // Marked last, because the loop above still reads its qualifiers and criticality.
    anyNode->marked = 1;
    t.Prune();
}

void ValidPolicyTree::GetValidPolicies(int32_t depth,
                                       HxUtil::IOutputIterator<CTVPair>& sink) const {
    for (ValidPolicyTreeImpl::Node* n : impl_->AtDepth(depth)) {
        // Without qualifiers the pair gets just its type and no value is set.
        if (n->qualifiers.Size() == 0) {
            CTVPair pair;
            pair.setType(n->validPolicy);
            sink.Put(pair);
        } else {
            sink.Put(CTVPair(n->validPolicy, n->qualifiers));
        }
    }
}

void ValidPolicyTree::GetPolicySet(HxUtil::IOutputIterator<COID>& sink) const {
    const ValidPolicyTreeImpl& t = *impl_;
    const COID any = ValidPolicyTreeImpl::AnyPolicy();
    // An any-policy node at the current depth means no restriction, so it is reported alone.
    // Otherwise the set consists of the policies directly below any-policy nodes, at whatever
    // depth; a null tree reports nothing.
    if (t.AnyAtDepth(t.depth)) {
        sink.Put(any);
        return;
    }
    for (const auto& n : t.nodes)
        if (!(n->validPolicy == any) && n->parent && n->parent->validPolicy == any)
            sink.Put(n->validPolicy);
}

} // namespace HxCrypt
