// The object layer's handles at the host's tables: documents, PD documents, pages, and object
// values of two words.
//
// Object words: a = kind << 28 | document id; b = the value (integer, fixed, boolean, atom),
// the handle of a direct string, array, dictionary or stream, or an indirect object's number.
#pragma once
#include "pdf/model/Document.h"
#include "pdf/security/StandardSecurity.h"
#include "pdf/model/Writer.h"
#include "core/Host.h"

#include <TarvPDModelHFT.h>
#include <TarvQelHFT.h>

#include <osutil/SecretBytes.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

struct TarvQelDocRec {
    uint32_t id = 0;
    std::unique_ptr<tarv::pdf::Document> doc;
    std::vector<tarv::pdf::NodePtr> handles{nullptr}; // slot 0 unused
    TarvPDDoc pd = nullptr;                           // the PD document holding it, if any
};

// A document's security under a registered crypt handler (CryptDocs.h).
struct TarvPDSecurityRec {
    std::string handler;          // the crypt handler's name; empty when none ("Standard": the
                                  // host's password security, with standard below)
    void* securityData = nullptr; // the handler's block
    // Named crypt filters' methods and keys that the handler set ("Qel" 240 and 241).
    std::map<std::string, std::pair<std::string, osutil::SecretBytes>> filters;
    std::shared_ptr<tarv::pdf::StandardSettings> standard; // the password security to write
    bool owner = false; // the password security was opened with the owner password
};

struct TarvPDDocRec {
    TarvPDSecurityRec current; // what it was opened with
    TarvPDSecurityRec next;    // what the next save writes, when nextSet
    bool nextSet = false;
    TarvQelDoc qel = nullptr;
    TarvFile file = nullptr; // the file it was read from, open for reading
    int64_t fileSize = -1;   // its length and change time when read: while they hold, the file
    int64_t fileChanged = 0; // still holds the document's source bytes
    int uses = 1;
    uint32_t flags = 0;
};

struct TarvPDPageRec {
    TarvPDDoc doc = nullptr;
    uint32_t num = 0; // the page dictionary's object number
    int uses = 1;
};

namespace tarv::host::pdf {

using tarv::pdf::Kind;
using tarv::pdf::Object;

// Runs body and turns a failure of the pure layer into a host raise with its code.
template <class F> auto Guard(F&& body) -> decltype(body());
[[noreturn]] void RaiseCode(uint32_t code);
[[noreturn]] void RaiseCode(uint32_t code, const std::string& cause);

// Documents.
TarvQelDoc AddDoc(std::unique_ptr<tarv::pdf::Document> doc);
TarvQelDocRec& DocRec(TarvQelDoc doc); // raises for a null or unknown handle
void CloseDoc(TarvQelDoc doc);
TarvPDDoc AddPDDoc(std::unique_ptr<TarvPDDocRec> rec);
TarvPDDocRec& PDRec(TarvPDDoc doc);
void ClosePDDoc(TarvPDDoc doc);
TarvPDPage AddPage(TarvPDDoc doc, uint32_t num);
TarvPDPageRec& PageRec(TarvPDPage page);
void ReleasePage(TarvPDPage page);
size_t LiveDocs();
size_t LivePDDocs();
size_t LivePages();
void ResetDocs();

// A decoded object value.
struct Value {
    TarvQelDocRec* doc = nullptr; // null for values made without a document
    Object obj;                   // the value itself (references resolved)
    bool indirect = false;
    uint32_t num = 0; // the indirect object's number
};
Value Decode(TarvQelObj o);
// The two words for a value of doc (references become indirect handles, nodes direct ones).
TarvQelObj Encode(TarvQelDocRec* doc, const Object& value);
TarvQelObj EncodeIndirect(TarvQelDocRec& doc, uint32_t num);
// The object to store in a container of doc for a value handed in by the plug-in.
Object Stored(TarvQelDocRec& doc, TarvQelObj value);
// Marks what holds the value as changed.
void Touch(const Value& v);

int32_t ToFixed(const Object& o);    // numbers as 16.16, clamped
std::string AtomText(TarvAtom atom); // raises for an unknown atom

// After a save was written: the document reads the saved file, open as fd (mapped, nothing of
// it copied); without a file (fd -1), its source followed by `added` (an incremental update) or
// `added` alone (a full save), in memory.
void RebaseSaved(tarv::pdf::Document& doc, int fd, const std::string& name, std::string_view added,
                 const tarv::pdf::SaveResult& saved, bool full);

} // namespace tarv::host::pdf

template <class F> auto tarv::host::pdf::Guard(F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const tarv::pdf::Error& e) {
        RaiseCode(e.code, e.what());
    } catch (const std::bad_alloc&) {
        RaiseCode(tarv::pdf::kErrLimit);
    } catch (const std::length_error&) {
        RaiseCode(tarv::pdf::kErrLimit);
    }
}
