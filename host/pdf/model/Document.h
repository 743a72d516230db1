// A PDF document of the object layer: its source bytes, the cross-reference information of
// every revision, the indirect objects (read on first use), the trailer, and what changed.
#pragma once
#include "pdf/security/Crypt.h"
#include "Object.h"
#include "Parser.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarv::pdf {

struct OpenOptions {
    std::string header = "%PDF-"; // the prefix the header line must begin with
    bool repair = true;           // rebuild a damaged cross-reference table by scanning
};

class Document {
public:
    static std::unique_ptr<Document> Open(SourcePtr bytes, const OpenOptions& options = {});
    static std::unique_ptr<Document> Open(std::shared_ptr<const std::string> bytes,
                                          const OpenOptions& options = {});
    // The same, for bytes that only the document holds: later incremental saves append to
    // them in place.
    static std::unique_ptr<Document> Open(std::shared_ptr<std::string> bytes,
                                          const OpenOptions& options = {});
    // A new document holding a catalog; with pages, an empty page tree too (a document without
    // one is not a sound PDF file).
    static std::unique_ptr<Document> Create(bool pages = false);

    Object& Trailer() { return trailer_; }
    Object Root();
    // The value itself: references are followed (a missing object is null).
    Object Resolve(const Object& o);
    // The indirect object num (read on first use); null when there is none.
    const Object& Get(uint32_t num);
    uint16_t Generation(uint32_t num) const;
    // Where the file defines object num: its offset, or for an object in an object stream the
    // stream's offset; -1 for an object the file does not define (new, changed or freed).
    // Fails with kErrSyntax for an object whose object stream lies in an object stream.
    int64_t DefinedAt(uint32_t num);
    bool Exists(uint32_t num);
    // Numbers of every object that is in use, ascending.
    std::vector<uint32_t> ObjectNumbers() const;
    uint32_t NextNumber() const { return next_; }

    // A new indirect object, or a new value for an existing one.
    uint32_t Add(Object o);
    void Replace(uint32_t num, Object o);
    void Free(uint32_t num);

    // Marks the indirect objects (or the trailer) that hold node as changed.
    void Touch(const Node& node);
    void Touch(uint32_t num);
    bool IsDirty() const { return dirty_; }
    void SetDirty(bool d) { dirty_ = d; }
    // Objects changed, made or freed since the document was read or last saved, ascending.
    std::vector<uint32_t> Changed() const;
    bool IsFreed(uint32_t num) const;
    bool TrailerChanged() const { return trailerDirty_; }

    // Stream data: as the file holds it (decrypted) or with its filters undone.
    std::string StreamRaw(const Object& stream, uint32_t num);
    std::string StreamData(const Object& stream, uint32_t num, size_t limit = kMaxDecoded);
    // The length of what StreamData gives, counted without holding the decoded data.
    size_t StreamDataLength(const Object& stream, uint32_t num, size_t limit = kMaxDecoded);

    // End offsets of the revisions, the newest first.
    const std::vector<int64_t>& RevisionEnds() const { return revisions_; }
    const std::string& HeaderLine() const { return header_; }
    const SourcePtr& Source() const { return source_; }
    bool WasRepaired() const { return repaired_; }
    bool LastXrefIsStream() const { return lastIsStream_; }
    int64_t LastXrefOffset() const { return lastXref_; }
    CryptSeam& Crypt() { return crypt_; }
    // The streams read so far hold their data (decrypted) themselves: the file they were read
    // from is about to be overwritten.
    void OwnStreams();
    // Forgets the objects read so far that did not change, so that they are read again (through
    // a security handler installed after opening).
    void DropLoaded();
    // Forgets object num if it was read from the file at an offset of its own and did not
    // change: what holds it keeps it, the next Get reads it again.
    void DropLoaded(uint32_t num);

    // After a save was written out: the document now reads the new file, whose bytes are the
    // source followed by `added` (an incremental update) or `added` alone (a full save), and in
    // which each written object stands at its offset.
    void Rebase(std::string_view added, const std::vector<std::pair<uint32_t, size_t>>& written,
                int64_t xrefOffset, bool xrefStream, int64_t end, bool full);
    // The same, reading `file`, which holds the whole new file (a mapping of the saved file):
    // nothing of the old source or the update is copied.
    void Rebase(SourcePtr file, const std::vector<std::pair<uint32_t, size_t>>& written,
                int64_t xrefOffset, bool xrefStream, int64_t end, bool full);

private:
    // The stream's dictionary with its filters and their parameters resolved.
    Node FilterDict(const Object& stream);
    struct Entry {
        uint8_t type = 0; // 0 free, 1 at an offset, 2 in an object stream
        uint16_t gen = 0;
        uint64_t offset = 0; // type 1: file offset; type 2: the object stream's number
        uint32_t index = 0;  // type 2: index in the object stream
    };
    struct Slot {
        Object obj;
        bool loaded = false;
        bool loading = false;
    };

    Document() = default;
    static std::unique_ptr<Document> Read(SourcePtr bytes, const OpenOptions& options);
    void Rebased(SourcePtr source, const std::vector<std::pair<uint32_t, size_t>>& written,
                 int64_t xrefOffset, bool xrefStream, int64_t end, bool full);
    void ReadXref();
    size_t ReadTable(size_t pos, Object& trailer);
    size_t ReadXrefStream(size_t pos, Object& trailer);
    void SetEntry(uint32_t num, const Entry& e);
    bool Validate();
    void Repair();
    void LoadObjStm(uint32_t stm);
    void Load(uint32_t num, Slot& slot);
    int64_t SectionEnd(size_t from) const;
    // Counts bytes read as syntax; a damaged file that makes the reading go over the same bytes
    // again and again fails with kErrLimit instead of taking without bound.
    void Charge(size_t bytes);
    tarv::pdf::IndirectObject ReadAt(size_t offset);
    // Points body at the data of stream num where the source holds it; false when it does not.
    bool WrittenBodyAt(uint32_t num, StreamBody& body);
    void NoteNumber(uint32_t num);

    SourcePtr source_;
    std::shared_ptr<std::string> owned_; // the source's string, when only the document holds it
    SourcePtr ownedSource_;               // the source over owned_
    std::string header_;
    std::unordered_map<uint32_t, Entry> entries_;
    std::unordered_set<uint32_t> seen_;
    std::unordered_map<uint32_t, Slot> slots_;
    std::unordered_set<uint32_t> objStmsRead_;
    std::unordered_set<uint32_t> changed_;
    std::unordered_set<uint32_t> freed_;
    Object trailer_;
    std::vector<int64_t> revisions_;
    uint32_t next_ = 1;
    size_t maxEntries_ = 0;
    int depth_ = 0;
    int64_t budget_ = 0;
    EndstreamCache endstream_;
    bool dirty_ = false;
    bool trailerDirty_ = false;
    bool repaired_ = false;
    bool limited_ = false; // the repair left out objects beyond the limits
    bool lastIsStream_ = false;
    int64_t lastXref_ = -1;
    CryptSeam crypt_;
};

} // namespace tarv::pdf
