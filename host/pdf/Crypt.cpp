#include "Crypt.h"

namespace tarv::pdf {

bool CryptSeam::Applies(uint32_t num, const Node* dict) const {
    if (!handler_ || (exempt_ && num == exempt_)) return false;
    if (dict) {
        const Object* type = dict->Find("Type");
        if (type && type->kind == Kind::Name && type->name == "XRef") return false;
    }
    return true;
}

void CryptSeam::ReadStrings(Object& obj, uint32_t num, uint16_t gen, int depth) {
    if (!obj.node || depth > kMaxDepth) return;
    Node& n = *obj.node;
    if (n.kind == Kind::String) {
        n.bytes = handler_->DecryptString(n.bytes, num, gen);
        return;
    }
    for (auto& item : n.items)
        ReadStrings(item, num, gen, depth + 1);
    for (auto& [k, v] : n.entries)
        ReadStrings(v, num, gen, depth + 1);
    if (n.dict)
        for (auto& [k, v] : n.dict->entries)
            ReadStrings(v, num, gen, depth + 1);
}

void CryptSeam::ReadObject(Object& obj, uint32_t num, uint16_t gen) {
    if (!Applies(num, obj.kind == Kind::Stream ? obj.node->dict.get() : nullptr)) return;
    ReadStrings(obj, num, gen, 0);
}

std::string CryptSeam::ReadStream(std::string_view raw, uint32_t num, uint16_t gen,
                                  const Node& dict) {
    if (!Applies(num, &dict)) return std::string(raw);
    return handler_->DecryptStream(raw, num, gen, dict);
}

std::string CryptSeam::WriteString(std::string_view bytes, uint32_t num, uint16_t gen) {
    if (!Applies(num, nullptr)) return std::string(bytes);
    return handler_->EncryptString(bytes, num, gen);
}

std::string CryptSeam::WriteStream(std::string_view bytes, uint32_t num, uint16_t gen,
                                   const Node& dict) {
    if (!Applies(num, &dict)) return std::string(bytes);
    return handler_->EncryptStream(bytes, num, gen, dict);
}

} // namespace tarv::pdf
