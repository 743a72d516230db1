// The BER reader: a pull cursor over one encoding held in memory.  Callers open constructed
// elements, look at the tag of the next element and read primitive values one after the
// other; every failed check raises HxUtil::SimpleException 0x21000003.
#pragma once
#include <HxCrypt/BER/BitString.h>
#include <HxCrypt/BER/Tag.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <vector>

namespace HxCrypt {
class COID;
}
namespace HxUtil {
class CText;
class CTime;
} // namespace HxUtil

namespace BER {

// The reader's failure code.
constexpr uint32_t kDecodeError = 0x21000003u;
// Open constructed elements a reader follows before it gives up.
constexpr size_t kMaxNesting = 64;

// Contents octets to an unsigned 32-bit value, without sign extension; *overflow is set when
// a value does not fit.
uint32_t bytesToLong(const HxUtil::IConstMem& contents, bool* overflow = nullptr);

class CDecoder {
public:
    // One element header as read from the input.
    struct Record : CType, CLength {
        uint32_t start = 0;      // offset of the identifier octets
        uint32_t headerSize = 0; // identifier and length octets
        uint32_t limit = 0;      // offset that neither this element nor its children may pass
        bool endMarker = false;  // the end of the enclosing element
        bool relabelled = false; // implicitTag changed the tag

        // The identifier and length octets of this record, written anew.
        HxUtil::CMemBlob encodeHeader() const;
        uint32_t contentsStart() const { return start + headerSize; }
        uint32_t end() const { return start + headerSize + length; } // definite lengths only
        bool operator==(const Record& o) const {
            return tagClass == o.tagClass && form == o.form && number == o.number &&
                   length == o.length && endMarker == o.endMarker;
        }
    };

    // Shares input when it is an HxUtil::CMemBlob, copies it otherwise; reads the first header.
    explicit CDecoder(const HxUtil::IConstMem& input);

    const Record& currentRecord() const { return stack_.back(); }
    uint32_t currentLength() const { return stack_.back().length; }
    uint32_t bytesLeft() const { return input_.Size() - position_; }
    bool hasMore() const { return !stack_.back().endMarker; }

    void beginConstructed(uint32_t tagClass, uint32_t number);
    void endConstructed(uint32_t tagClass, uint32_t number);
    // Relabels the current element (form and length kept); nothing is consumed.
    void implicitTag(uint32_t tagClass, uint32_t number, uint32_t newClass, uint32_t newNumber);

    HxUtil::CMemBlob readEncoded();
    HxUtil::CMemBlob readContents();
    bool readBoolean();
    void readNull();
    HxUtil::CMemBlob readIntegerBytes();
    HxUtil::CMemBlob readUnsignedIntegerBytes();
    uint32_t readInteger(bool* overflow = nullptr);
    uint32_t readEnumerated(bool* overflow = nullptr);
    HxCrypt::COID readOID();
    HxUtil::CMemBlob readOctetString();
    CBitString readBitString();
    HxUtil::CText readString();
    HxUtil::CTime readTime();

private:
    struct Span {
        uint32_t start, end; // the whole element
        Record record;
    };

    [[noreturn]] static void fail(int line);
    void require(bool ok, int line) const {
        if (!ok) fail(line);
    }
    void pushHeader(uint32_t limit);
    void pushEnd();
    void step();
    void stepInto();
    void consume(uint32_t newPosition);
    void leave();
    HxUtil::CMemBlob contents(const Record& r) const;
    const Record& primitive(uint32_t number, int line) const;
    Span readSpan();

    HxUtil::CMemBlob input_;
    uint32_t position_ = 0;
    std::vector<Record> stack_;
};

} // namespace BER
