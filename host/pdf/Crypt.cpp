#include "Crypt.h"

namespace tarv::pdf {

bool KeepsClearString(const Node& dict, std::string_view key) {
    return key == "Contents" && dict.kind == Kind::Dict && dict.Find("ByteRange");
}

bool CryptSeam::Applies(const SecurityHandler* h, uint32_t exempt, uint32_t num, const Node* dict) {
    if (!h || (exempt && num == exempt)) return false;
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
        if (!KeepsClearString(n, k)) ReadStrings(v, num, gen, depth + 1);
    if (n.dict)
        for (auto& [k, v] : n.dict->entries)
            ReadStrings(v, num, gen, depth + 1);
}

void CryptSeam::ReadObject(Object& obj, uint32_t num, uint16_t gen) {
    if (!Applies(handler_.get(), exempt_, num,
                 obj.kind == Kind::Stream ? obj.node->dict.get() : nullptr))
        return;
    ReadStrings(obj, num, gen, 0);
}

std::string CryptSeam::ReadStream(std::string_view raw, uint32_t num, uint16_t gen,
                                  const Node& dict) {
    if (!Applies(handler_.get(), exempt_, num, &dict)) return std::string(raw);
    return handler_->DecryptStream(raw, num, gen, dict);
}

std::string CryptSeam::WriteString(std::string_view bytes, uint32_t num, uint16_t gen) {
    if (!Applies(writer_.get(), writeExempt_, num, nullptr)) return std::string(bytes);
    return writer_->EncryptString(bytes, num, gen);
}

std::string CryptSeam::WriteStream(std::string_view bytes, uint32_t num, uint16_t gen,
                                   const Node& dict) {
    if (!Applies(writer_.get(), writeExempt_, num, &dict)) return std::string(bytes);
    return writer_->EncryptStream(bytes, num, gen, dict);
}

std::string CryptSeam::RecodeStream(std::string_view raw, uint32_t num, uint16_t gen,
                                    const Node& dict) {
    return WriteStream(ReadStream(raw, num, gen, dict), num, gen, dict);
}

} // namespace tarv::pdf
