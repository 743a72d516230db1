// The BER reader.
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/Exception.h>

namespace BER {

namespace {
// Walks a BER input one element at a time, using a stack of records whose top is the current
// element and whose lower entries are the constructed elements open around it. beginConstructed
// enters an element and endConstructed leaves it, while the read methods consume the current one
// and step to its successor. When an open element has no more children, an end marker is pushed in
// their place, and endConstructed insists on finding it. A failed check throws with a line number
// that identifies it.
constexpr const char* kFile = "BER_Decoder";

} // namespace

void CDecoder::fail(int line) {
    throw HxUtil::SimpleException(kDecodeError, kFile, line);
}

CDecoder::CDecoder(const HxUtil::IConstMem& input) : input_(input, 64) {
    stack_.reserve(8);
    // The first header is read at once, so an empty or malformed start already throws from the
    // constructor.
    pushHeader(input_.Size());
}

// Reads the header at the position, which no part of the element may pass limit, pushes its
// record and moves past the header.
void CDecoder::pushHeader(uint32_t limit) {
    Record r;
    r.start = position_;
    const uint8_t* at = input_.Data() + position_;
    const uint32_t room = limit - position_;
    const uint32_t tagSize = r.CType::read(HxUtil::CConstMem(at, room));
    const uint32_t lengthSize = r.CLength::read(HxUtil::CConstMem(at + tagSize, room - tagSize));
    r.headerSize = tagSize + lengthSize;
    // End-of-contents octets belong only where an indefinite element may end (see step).
    require(!(r.tagClass == kUniversal && r.number == 0), 329);
    if (r.indefinite()) {
        // A primitive element has no child elements whose end markers could show where it stops,
        // so it needs a definite length.
        require(r.constructed(), 356);
        // The real end is not known yet, so children may reach as far as the enclosing limit.
        r.limit = limit;
    } else {
        // Compared against the remaining room rather than as a sum, which a huge length could wrap
        // around. end() is used only after this check.
        require(r.length <= room - r.headerSize, 345);
        r.limit = r.end();
    }
    position_ += r.headerSize;
    stack_.push_back(r);
}

void CDecoder::pushEnd() {
    Record r;
    r.start = position_;
    r.limit = position_;
    r.endMarker = true;
    stack_.push_back(r);
}

// Moves to the next element of the open element on top of the stack.
void CDecoder::step() {
    if (stack_.empty()) {
        pushEnd(); // the outermost element has been read; what follows is not looked at
        return;
    }
    const Record& open = stack_.back();
    if (!open.indefinite()) {
        // A definite element ends exactly where its last child does; a child that would run past
        // that point is refused in pushHeader.
        if (position_ == open.end())
            pushEnd();
        else
            pushHeader(open.end());
        return;
    }
    const uint32_t limit = open.limit;
    // Two zero octets close an indefinite element. They are skipped here, so position_ already
    // lies behind them while the end marker is current.
    if (limit - position_ >= 2 && input_.Data()[position_] == 0 &&
        input_.Data()[position_ + 1] == 0) {
        position_ += 2;
        pushEnd();
        return;
    }
    pushHeader(limit);
}

void CDecoder::stepInto() {
    // Every descent passes through here, so this limit also bounds the recursion of readSpan,
    // readOctetString and readBitString.
    require(stack_.size() <= kMaxNesting, 410);
    step();
}

// The current element has been read up to newPosition: drop it and move on.
void CDecoder::consume(uint32_t newPosition) {
    // The position arrives by value because pop_back destroys the record that callers computed it
    // from.
    position_ = newPosition;
    stack_.pop_back();
    step();
}

// The end marker of the open element is current: drop both and move on.
void CDecoder::leave() {
    // position_ needs no change, since it already stands behind the element when its end marker is
    // current.
    stack_.pop_back();
    stack_.pop_back();
    step();
}

HxUtil::CMemBlob CDecoder::contents(const Record& r) const {
    return HxUtil::CMemBlob(input_, r.contentsStart(), r.length, 64);
}

const CDecoder::Record& CDecoder::primitive(uint32_t number, int line) const {
    const Record& r = currentRecord();
    require(!r.endMarker && r.tagClass == kUniversal && !r.constructed() && r.number == number,
            line);
    return r;
}

void CDecoder::beginConstructed(uint32_t tagClass, uint32_t number) {
    const Record& r = currentRecord();
    require(!r.endMarker && r.constructed() && r.tagClass == tagClass && r.number == number, 410);
    // This may reallocate the stack, so r must not be used afterwards.
    stepInto();
}

void CDecoder::endConstructed(uint32_t tagClass, uint32_t number) {
    require(currentRecord().endMarker, 417);
    // After the outermost element the end marker stands alone, with no open element beneath it to
    // close.
    require(stack_.size() >= 2, 422);
    const Record& open = stack_[stack_.size() - 2];
    require(open.constructed() && open.tagClass == tagClass && open.number == number, 422);
    leave();
}

void CDecoder::implicitTag(uint32_t tagClass, uint32_t number, uint32_t newClass,
                           uint32_t newNumber) {
    // Changes the tag in the record only; form, length and position stay. The relabelled flag
    // tells readEncoded that the header in the input no longer matches.
    Record& r = stack_.back();
    require(!r.endMarker && r.tagClass == tagClass && r.number == number, 435);
    if (newClass != r.tagClass || newNumber != r.number) r.relabelled = true;
    r.tagClass = newClass;
    r.number = newNumber;
}

CDecoder::Span CDecoder::readSpan() {
    require(!currentRecord().endMarker, 329);
    // A copy, because the recursion below pushes and pops records and the result still needs this
    // one.
    const Record r = currentRecord();
    // Only by walking its children can the end of an indefinite element be found. A definite one
    // is skipped in one move, without a look at its contents.
    if (r.indefinite()) {
        stepInto();
        while (hasMore())
            readSpan();
        stack_.pop_back(); // the end marker; position_ is past the end-of-contents octets
        const uint32_t end = position_;
        consume(end);
        return {r.start, end, r};
    }
    consume(r.end());
    return {r.start, r.end(), r};
}

HxUtil::CMemBlob CDecoder::readEncoded() {
    const Span s = readSpan();
    if (!s.record.relabelled) return HxUtil::CMemBlob(input_, s.start, s.end - s.start, 64);
    // Writes a header with the new tag and appends the old contents. For an indefinite element
    // s.end includes the end-of-contents octets, which the rewritten 0x80 length still calls for.
    HxUtil::CMemBlob out = s.record.encodeHeader();
    const uint32_t from = s.record.contentsStart();
    out.Append(input_.Data() + from, s.end - from);
    return out;
}

HxUtil::CMemBlob CDecoder::readContents() {
    require(!currentRecord().endMarker, 400);
    const Span s = readSpan();
    const uint32_t from = s.record.contentsStart();
    return HxUtil::CMemBlob(input_, from, s.end - from, 64);
}

bool CDecoder::readBoolean() {
    const Record& r = primitive(kTagBoolean, 101);
    require(r.length == 1, 101);
    // Any non-zero octet counts as true, not just 0xFF.
    const bool value = input_.Data()[r.contentsStart()] != 0;
    consume(r.end());
    return value;
}

void CDecoder::readNull() {
    const Record& r = primitive(kTagNull, 90);
    require(r.length == 0, 90);
    consume(r.end());
}

HxUtil::CMemBlob CDecoder::readIntegerBytes() {
    const Record& r = primitive(kTagInteger, 278);
    HxUtil::CMemBlob value = contents(r);
    consume(r.end());
    return value;
}

HxUtil::CMemBlob CDecoder::readUnsignedIntegerBytes() {
    HxUtil::CMemBlob value = readIntegerBytes();
    if (value.Size() == 0) return value;
    // Drops the zero octet that keeps a positive number from looking negative: 00 C8 becomes C8,
    // which is 200. A first octet of 0x80 or more means a negative number and is refused below.
    if (value.Data()[0] == 0) return HxUtil::CMemBlob(value, 1, value.Size() - 1, 64);
    require(value.Data()[0] < 0x80u, 297);
    return value;
}

uint32_t CDecoder::readInteger(bool* overflow) {
    // The octets are taken as unsigned, so a single 0xFF gives 255 rather than -1.
    return bytesToLong(readIntegerBytes(), overflow);
}

uint32_t CDecoder::readEnumerated(bool* overflow) {
    const Record& r = primitive(kTagEnumerated, 312);
    const HxUtil::CMemBlob value = contents(r);
    consume(r.end());
    return bytesToLong(value, overflow);
}

HxCrypt::COID CDecoder::readOID() {
    const Record& r = primitive(kTagOID, 203);
    const HxUtil::CMemBlob value = contents(r);
    consume(r.end());
    return HxCrypt::COID(value);
}

HxUtil::CMemBlob CDecoder::readOctetString() {
    const Record& r = currentRecord();
    require(!r.endMarker && r.number == kTagOctetString, 158);
    if (!r.constructed()) {
        HxUtil::CMemBlob value = contents(r);
        consume(r.end());
        return value;
    }
    // The constructed form carries the string in segments, which may be constructed themselves;
    // they are joined in order.
    stepInto();
    HxUtil::CMemBlob joined;
    while (hasMore())
        joined.Append(readOctetString());
    leave();
    return joined;
}

CBitString CDecoder::readBitString() {
    const Record& r = currentRecord();
    require(!r.endMarker && r.number == kTagBitString, 115);
    if (!r.constructed()) {
        CBitString value;
        if (r.length > 0) {
            // The first contents octet counts the unused bits: 05 A0 is the three bits 101. With
            // no contents at all the value stays empty.
            const uint8_t unused = input_.Data()[r.contentsStart()];
            value = CBitString(HxUtil::CMemBlob(input_, r.contentsStart() + 1, r.length - 1, 64),
                               unused);
        }
        consume(r.end());
        return value;
    }
    stepInto();
    CBitString joined;
    // append throws if the string joined so far has unused bits, so only the last segment may end
    // inside an octet.
    while (hasMore())
        joined.append(readBitString());
    leave();
    return joined;
}

} // namespace BER
