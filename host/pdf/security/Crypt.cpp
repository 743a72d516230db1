#include "Crypt.h"

namespace tarv::pdf {
namespace {

// Data decrypted by one coder and encrypted by the next.
class Chain final : public StreamCoder {
public:
    Chain(std::unique_ptr<StreamCoder> first, std::unique_ptr<StreamCoder> second)
        : first_(std::move(first)), second_(std::move(second)) {}
    size_t Size() const override { return second_->Size(); }
    void Update(std::string_view in, std::string& out) override {
        between_.clear();
        first_->Update(in, between_);
        second_->Update(between_, out);
    }
    void Final(std::string& out) override {
        between_.clear();
        first_->Final(between_);
        second_->Update(between_, out);
        second_->Final(out);
    }

private:
    std::unique_ptr<StreamCoder> first_, second_;
    std::string between_;
};

} // namespace

std::string SecurityHandler::DecryptStream(std::string_view bytes, uint32_t num, uint16_t gen,
                                           const Node& dict) {
    auto coder = StreamDecrypter(bytes.size(), TailOf(bytes), num, gen, dict);
    return coder ? RunCoder(*coder, bytes) : std::string(bytes);
}

std::string SecurityHandler::EncryptStream(std::string_view bytes, uint32_t num, uint16_t gen,
                                           const Node& dict) {
    auto coder = StreamEncrypter(bytes.size(), num, gen, dict);
    return coder ? RunCoder(*coder, bytes) : std::string(bytes);
}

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

std::unique_ptr<StreamCoder> CryptSeam::Writing(bool fromFile, size_t size, std::string_view tail,
                                                uint32_t num, uint16_t gen, const Node& dict) {
    if (fromFile && !recode_) return nullptr;
    std::unique_ptr<StreamCoder> decrypt;
    if (fromFile && Applies(handler_.get(), exempt_, num, &dict)) {
        decrypt = handler_->StreamDecrypter(size, tail, num, gen, dict);
        if (decrypt) size = decrypt->Size();
    }
    std::unique_ptr<StreamCoder> encrypt;
    if (Applies(writer_.get(), writeExempt_, num, &dict))
        encrypt = writer_->StreamEncrypter(size, num, gen, dict);
    if (!decrypt || !encrypt) return decrypt ? std::move(decrypt) : std::move(encrypt);
    return std::make_unique<Chain>(std::move(decrypt), std::move(encrypt));
}

} // namespace tarv::pdf
