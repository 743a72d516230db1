// The object model of the host's PDF layer: values (null, booleans, numbers, names, references)
// and shared nodes (strings, arrays, dictionaries, streams).  Pure C++: nothing here knows the
// host's tables.
#pragma once
#include "SourceBytes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarv::pdf {

// A failure of the layer, with the host code it is raised as and a short explanation.
struct Error : std::runtime_error {
    uint32_t code;
    size_t at = 0; // for syntax errors in a file: how far the reading got
    Error(uint32_t c, const std::string& what) : std::runtime_error(what), code(c) {}
};

// Host codes of the layer's failures (the same numbers as TarvQelHFT.h).
constexpr uint32_t kErrParameter = 0x40000001;
constexpr uint32_t kErrType = 0x40040001;
constexpr uint32_t kErrRange = 0x40040002;
constexpr uint32_t kErrSyntax = 0x40040003;
constexpr uint32_t kErrHeader = 0x40020001;
constexpr uint32_t kErrLimit = 0x40040005;
constexpr uint32_t kErrFilter = 0x40040006;
constexpr uint32_t kErrNoRoot = 0x40040007;
constexpr uint32_t kErrCycle = 0x40040008;
constexpr uint32_t kErrWrite = 0x40040009;
constexpr uint32_t kErrChanged = 0x4004000B; // the file changed while it was read
constexpr uint32_t kErrRead = 0x4004000C;    // the file cannot be read

[[noreturn]] inline void Fail(uint32_t code, const std::string& what) {
    throw Error(code, what);
}

// Limits that keep hostile documents bounded.
constexpr int kMaxDepth = 500;                  // nesting of arrays and dictionaries
constexpr uint32_t kMaxObjects = 8388607;       // object numbers
constexpr size_t kMaxDecoded = size_t(1) << 30; // bytes of one decoded stream

enum class Kind : uint8_t { Null, Bool, Int, Real, Name, String, Array, Dict, Stream, Ref };

struct Node;
using NodePtr = std::shared_ptr<Node>;

struct Object {
    Kind kind = Kind::Null;
    bool b = false;
    uint16_t gen = 0;
    uint32_t num = 0;
    int64_t i = 0;
    double r = 0;
    std::string name;
    NodePtr node; // String, Array, Dict, Stream

    static Object Null() { return {}; }
    static Object Bool(bool v);
    static Object Int(int64_t v);
    static Object Real(double v);
    static Object Name(std::string v);
    static Object Ref(uint32_t num, uint16_t gen);
    static Object String(std::string bytes, bool hex = false);
    static Object Array();
    static Object Dict();
    static Object Stream(NodePtr dict, std::string data);

    bool Is(Kind k) const { return kind == k; }
    bool IsNumber() const { return kind == Kind::Int || kind == Kind::Real; }
    double Number() const { return kind == Kind::Int ? static_cast<double>(i) : r; }
    // The node's parts; callers check the kind first.
    std::string& Str() const;
    std::vector<Object>& Items() const;
    Node& DictNode() const; // a dictionary's node, or a stream's dictionary
};

// Where a stream's encoded bytes are: a range of the document's source, or owned bytes.
struct StreamBody {
    std::shared_ptr<const SourceBytes> source;
    size_t offset = 0;
    size_t length = 0;
    std::string owned;
    bool isOwned = false;
    std::string_view Raw() const {
        return isOwned ? std::string_view(owned) : source->View().substr(offset, length);
    }
};

constexpr uint32_t kTrailerOwner = 0xFFFFFFFFu;

struct Node {
    Kind kind;
    bool hex = false;                                    // String
    std::string bytes;                                   // String
    std::vector<Object> items;                           // Array
    std::vector<std::pair<std::string, Object>> entries; // Dict
    NodePtr dict;                                        // Stream: its dictionary
    StreamBody body;                                     // Stream
    std::vector<uint32_t> owners; // indirect objects (or the trailer) holding this node
    uint32_t handle = 0;          // the host's handle slot, 0 when none was handed out

    explicit Node(Kind k) : kind(k) {}
    // Releases what it holds level by level: values nested without bound (made through the
    // host's entries) do not recurse on the stack.
    ~Node();
    Node(const Node&) = default;
    Node(Node&&) = default;
    Node& operator=(const Node&) = default;
    Node& operator=(Node&&) = default;

    // Dictionary operations (a Dict node).
    Object* Find(std::string_view key);
    const Object* Find(std::string_view key) const;
    void Put(const std::string& key, Object value);
    bool Remove(std::string_view key);
};

// Dictionary lookup on a dictionary or stream object; null when absent or not a dictionary.
const Object* DictFind(const Object& dict, std::string_view key);

// Adds owner (unless 0) to node and every direct node below it; fails with kErrCycle when the
// tree holds the node `container` (a direct object would contain itself).
void Adopt(const NodePtr& node, uint32_t owner, const Node* container = nullptr, int depth = 0);

// A deep copy of a direct value (references are kept as references).
Object DeepCopy(const Object& o, int depth = 0);

} // namespace tarv::pdf
