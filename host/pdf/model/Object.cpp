/*
 * Builds, searches, copies and releases the values of the object model. Scalars, names and
 * references live in the Object itself, while strings, arrays, dictionaries and streams live in a
 * Node that copies of the Object share, so a change through one copy shows in the others. DeepCopy
 * breaks that sharing, and Adopt records on a tree's nodes which owner holds them.
 */
#include "Object.h"

#include <algorithm>

namespace tarv::pdf {

Object Object::Bool(bool v) {
    Object o;
    o.kind = Kind::Bool;
    o.b = v;
    return o;
}

Object Object::Int(int64_t v) {
    Object o;
    o.kind = Kind::Int;
    o.i = v;
    return o;
}

Object Object::Real(double v) {
    Object o;
    o.kind = Kind::Real;
    o.r = v;
    return o;
}

Object Object::Name(std::string v) {
    Object o;
    o.kind = Kind::Name;
    o.name = std::move(v);
    return o;
}

Object Object::Ref(uint32_t num, uint16_t gen) {
    Object o;
    o.kind = Kind::Ref;
    o.num = num;
    o.gen = gen;
    return o;
}

Object Object::String(std::string bytes, bool hex) {
    Object o;
    o.kind = Kind::String;
    o.node = std::make_shared<Node>(Kind::String);
    o.node->bytes = std::move(bytes);
    o.node->hex = hex;
    return o;
}

Object Object::Array() {
    Object o;
    o.kind = Kind::Array;
    o.node = std::make_shared<Node>(Kind::Array);
    return o;
}

Object Object::Dict() {
    Object o;
    o.kind = Kind::Dict;
    o.node = std::make_shared<Node>(Kind::Dict);
    return o;
}

Object Object::Stream(NodePtr dict, std::string data) {
    Object o;
    o.kind = Kind::Stream;
    o.node = std::make_shared<Node>(Kind::Stream);
    // A stream always gets a dictionary, since DictNode dereferences it without a check.
    o.node->dict = dict ? std::move(dict) : std::make_shared<Node>(Kind::Dict);
    o.node->body.owned = std::move(data);
    o.node->body.isOwned = true;
    return o;
}

// Const covers only the pointer: even through a const Object the caller can change the shared
// bytes, as with Items and DictNode.
std::string& Object::Str() const {
    return node->bytes;
}
std::vector<Object>& Object::Items() const {
    return node->items;
}
Node& Object::DictNode() const {
    return kind == Kind::Stream ? *node->dict : *node;
}

Node::~Node() {
    std::vector<NodePtr> pending;
    auto take = [&pending](Node& n) {
        for (auto& item : n.items)
            if (item.node) pending.push_back(std::move(item.node));
        for (auto& entry : n.entries)
            if (entry.second.node) pending.push_back(std::move(entry.second.node));
        if (n.dict) pending.push_back(std::move(n.dict));
    };
    take(*this);
    while (!pending.empty()) {
        NodePtr next = std::move(pending.back());
        // take leaves its node without children, so the destructor that runs for next finds
        // nothing to recurse into. A node listed twice in pending has a count of 2 at first and is
        // merely dropped; at its second turn the count is 1 and its parts are taken.
        pending.pop_back();
        // Only a node about to go gives up its parts; one held elsewhere keeps them.
        if (next.use_count() == 1) take(*next);
    }
}

// The pointer leads into the entries vector, so adding or removing an entry may leave it dangling.
Object* Node::Find(std::string_view key) {
    for (auto& [k, v] : entries)
        if (k == key) return &v;
    return nullptr;
}

const Object* Node::Find(std::string_view key) const {
    for (auto& [k, v] : entries)
        if (k == key) return &v;
    return nullptr;
}

void Node::Put(const std::string& key, Object value) {
    // Replacing in place keeps the entry's position; a new key goes to the end.
    if (Object* v = Find(key))
        *v = std::move(value);
    else
        entries.emplace_back(key, std::move(value));
}

bool Node::Remove(std::string_view key) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](auto& e) { return e.first == key; });
    if (it == entries.end()) return false;
    entries.erase(it);
    return true;
}

const Object* DictFind(const Object& dict, std::string_view key) {
    if (dict.kind != Kind::Dict && dict.kind != Kind::Stream) return nullptr;
    return dict.DictNode().Find(key);
}

void Adopt(const NodePtr& node, uint32_t owner, const Node* container, int depth) {
    // References carry no node, so the walk ends at them and never enters another indirect object.
    if (!node) return;
    if (node.get() == container) Fail(kErrCycle, "a direct object cannot contain itself");
    if (depth > kMaxDepth) Fail(kErrLimit, "objects nested too deeply");
    // A node reached twice in the tree lists the owner only once. With owner 0 just the cycle and
    // depth checks are made.
    if (owner && std::find(node->owners.begin(), node->owners.end(), owner) == node->owners.end())
        node->owners.push_back(owner);
    for (auto& item : node->items)
        Adopt(item.node, owner, container, depth + 1);
    for (auto& [k, v] : node->entries)
        Adopt(v.node, owner, container, depth + 1);
    if (node->dict) Adopt(node->dict, owner, container, depth + 1);
}

Object DeepCopy(const Object& o, int depth) {
    if (depth > kMaxDepth) Fail(kErrLimit, "objects nested too deeply");
    if (!o.node) return o;
    Object c = o;
    // The new node starts without owners or a handle, as those belong to the original's place in
    // the document. A body in the source is copied as a range, sharing the source; owned bytes are
    // duplicated.
    c.node = std::make_shared<Node>(o.node->kind);
    const Node& s = *o.node;
    Node& d = *c.node;
    d.hex = s.hex;
    d.bytes = s.bytes;
    d.body = s.body;
    for (auto& item : s.items)
        d.items.push_back(DeepCopy(item, depth + 1));
    for (auto& [k, v] : s.entries)
        d.entries.emplace_back(k, DeepCopy(v, depth + 1));
    if (s.dict) {
        Object dict;
        dict.kind = Kind::Dict;
        dict.node = s.dict;
        d.dict = DeepCopy(dict, depth + 1).node;
    }
    return c;
}

} // namespace tarv::pdf
