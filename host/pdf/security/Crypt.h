// The one place where the strings and stream data of indirect objects pass on their way in
// from a file and out to one.  Without a security handler the bytes pass unchanged; a handler
// installed on the document applies its keys here, so that the parser and the writer need no
// change when one is added.  Stream data read from the file is kept as the file holds it and
// passes here when it is read (ReadStream); data made in memory passes here when it is written;
// unchanged data from the file is written back as it was.  Strings are decrypted when their
// indirect object is read and encrypted when it is written; objects inside object streams pass
// with their stream.  A save that gives the document new security writes with a handler of its
// own: stream data from the file is then decrypted with the reading handler and encrypted with
// the writing one.  Stream data goes through coders that take it piece by piece (Writing), so
// that a save never holds a whole stream.
#pragma once
#include "CryptCoders.h"
#include "pdf/model/Object.h"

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
    // The coder that decrypts a stream's data of size bytes whose last bytes are tail (TailOf
    // the data), and the one that encrypts size bytes; null when the data passes unchanged.
    virtual std::unique_ptr<StreamCoder> StreamDecrypter(size_t size, std::string_view tail,
                                                         uint32_t num, uint16_t gen,
                                                         const Node& dict) = 0;
    virtual std::unique_ptr<StreamCoder> StreamEncrypter(size_t size, uint32_t num, uint16_t gen,
                                                         const Node& dict) = 0;

    // The whole-data forms.
    std::string DecryptStream(std::string_view bytes, uint32_t num, uint16_t gen, const Node& dict);
    std::string EncryptStream(std::string_view bytes, uint32_t num, uint16_t gen, const Node& dict);
};

// A signature's /Contents stays as written: its value is over the file's bytes.
bool KeepsClearString(const Node& dict, std::string_view key);

class CryptSeam {
public:
    // The handler of reading and of writing.
    void SetHandler(std::shared_ptr<SecurityHandler> handler) {
        handler_ = handler;
        writer_ = std::move(handler);
        recode_ = false;
        writeExempt_ = exempt_;
    }
    bool HasHandler() const { return handler_ != nullptr; }
    // The handler of the next saves (null: written in the clear), with the object number of the
    // security dictionary they write; stream data from the file is recoded.
    void SetWriter(std::shared_ptr<SecurityHandler> handler, uint32_t exempt) {
        writer_ = std::move(handler);
        writeExempt_ = exempt;
        recode_ = true;
    }
    bool Recodes() const { return recode_; }
    bool HasWriter() const { return writer_ != nullptr; }
    // After a full save with the writing handler: the document reads what it wrote.
    void WriterBecomesReader() {
        handler_ = writer_;
        exempt_ = writeExempt_;
        recode_ = false;
    }
    // Objects that are never encrypted: the security dictionary and cross-reference streams.
    void Exempt(uint32_t num) { exempt_ = writeExempt_ = num; }

    // Strings of an indirect object just read from the file (not from an object stream).
    void ReadObject(Object& obj, uint32_t num, uint16_t gen);
    // The bytes of a stream as the file holds them, decrypted.
    std::string ReadStream(std::string_view raw, uint32_t num, uint16_t gen, const Node& dict);
    // A string as it goes into the file.
    std::string WriteString(std::string_view bytes, uint32_t num, uint16_t gen);
    // Whether WriteString changes the strings of object num (false: they go in as they are).
    bool EncryptsStrings(uint32_t num) const {
        return Applies(writer_.get(), writeExempt_, num, nullptr);
    }
    // The coder of stream data of size bytes (whose last bytes are tail) on its way into the
    // file: data as the file holds it (fromFile) is recoded when the seam recodes, data made in
    // memory is encrypted by the writing handler; null when the data goes in unchanged.
    std::unique_ptr<StreamCoder> Writing(bool fromFile, size_t size, std::string_view tail,
                                         uint32_t num, uint16_t gen, const Node& dict);

private:
    static bool Applies(const SecurityHandler* h, uint32_t exempt, uint32_t num, const Node* dict);
    void ReadStrings(Object& obj, uint32_t num, uint16_t gen, int depth);

    std::shared_ptr<SecurityHandler> handler_;
    std::shared_ptr<SecurityHandler> writer_;
    uint32_t exempt_ = 0;
    uint32_t writeExempt_ = 0;
    bool recode_ = false;
};

} // namespace tarv::pdf
