// The one place where the strings and stream data of indirect objects pass on their way in
// from a file and out to one.  Without a security handler the bytes pass unchanged; a handler
// installed on the document applies its keys here, so that the parser and the writer need no
// change when one is added.  Stream data read from the file is kept as the file holds it and
// passes here when it is read (ReadStream); data made in memory passes here when it is written
// (WriteStream); unchanged data from the file is written back as it was.  Strings are decrypted
// when their indirect object is read and encrypted when it is written; objects inside object
// streams pass with their stream.
#pragma once
#include "Object.h"

#include <memory>
#include <string>
#include <string_view>

namespace tarv::pdf {

// A document's security handler: encrypts and decrypts with the keys of one object.
class SecurityHandler {
public:
    virtual ~SecurityHandler() = default;
    virtual std::string DecryptString(std::string_view bytes, uint32_t num, uint16_t gen) = 0;
    virtual std::string EncryptString(std::string_view bytes, uint32_t num, uint16_t gen) = 0;
    virtual std::string DecryptStream(std::string_view bytes, uint32_t num, uint16_t gen,
                                      const Node& dict) = 0;
    virtual std::string EncryptStream(std::string_view bytes, uint32_t num, uint16_t gen,
                                      const Node& dict) = 0;
};

class CryptSeam {
public:
    void SetHandler(std::shared_ptr<SecurityHandler> handler) { handler_ = std::move(handler); }
    bool HasHandler() const { return handler_ != nullptr; }
    // Objects that are never encrypted: the security dictionary and cross-reference streams.
    void Exempt(uint32_t num) { exempt_ = num; }

    // Strings of an indirect object just read from the file (not from an object stream).
    void ReadObject(Object& obj, uint32_t num, uint16_t gen);
    // The bytes of a stream as the file holds them, decrypted.
    std::string ReadStream(std::string_view raw, uint32_t num, uint16_t gen, const Node& dict);
    // A string and stream data as they go into the file.
    std::string WriteString(std::string_view bytes, uint32_t num, uint16_t gen);
    std::string WriteStream(std::string_view bytes, uint32_t num, uint16_t gen, const Node& dict);

private:
    bool Applies(uint32_t num, const Node* dict) const;
    void ReadStrings(Object& obj, uint32_t num, uint16_t gen, int depth);

    std::shared_ptr<SecurityHandler> handler_;
    uint32_t exempt_ = 0;
};

} // namespace tarv::pdf
