// CQelDoc: the plug-in's handle of one object-layer document (the Qel table): new objects of
// every kind, the root, the changed mark, revisions, and standalone files that the plug-in
// creates, opens and saves.  The wrapper never closes a document by itself.  Host raises
// become asraise_error ("CQelDoc"); the plug-in's own failures general_error and file_error.
#pragma once
#include "CHxFile.h"
#include "CHxPathName.h"
#include "CQelObj.h"

#include "HxUtil/ConstMem.h"

#include <TarvDateHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvQelHFT.h>
#include <TarvTextHFT.h>

#include <cstdint>

class CQelDoc {
public:
    CQelDoc() = default;
    explicit CQelDoc(TarvQelDoc doc) : doc_(doc) {}
    explicit CQelDoc(const CQelObj& object); // the document the object belongs to

    TarvQelDoc Doc() const { return doc_; }
    bool IsEmpty() const { return doc_ == nullptr; }

    void Create(uint32_t flags);
    // Opens a file whose header begins with prefix (such as "%QVKLINE-").
    void Open(const CHxPathName& path, const char* headerPrefix, uint32_t flags);
    // Writes the document to path with the header line, then closes the document.
    void SaveAs(const CHxPathName& path, const char* headerLine, int16_t fileMode,
                uint32_t fileType);
    // Writes the document into the open file with the header line; the document stays open.
    void WriteTo(CHxFile& file, const char* headerLine) const;
    void Close();
    void SetDirty(bool dirty);
    CQelObj GetRoot() const;
    TarvPDDoc GetPDDoc() const; // null when it has none
    // The number of the revision that ends at target (within one byte), counted from the
    // oldest; with target 0 or less the number of revisions; -1 when none ends there.
    int32_t FindRevision(int32_t target, int32_t* count, int32_t* lastOffset) const;

    CQelObj NewNull() const;
    CQelObj NewBoolean(bool value, bool indirect) const;
    CQelObj NewInteger(int32_t value, bool indirect) const;
    CQelObj NewFixed(int32_t value, bool indirect) const;
    CQelObj NewName(TarvAtom name, bool indirect) const;
    CQelObj NewString(const void* bytes, int32_t length, bool indirect, bool hex) const;
    // A host string: 8-bit, or UTF-16 beginning FE FF.
    CQelObj NewString(const char* hostString, bool indirect, bool hex) const;
    CQelObj NewString(TarvText text, bool indirect, bool hex) const;
    CQelObj NewString(const HxUtil::IConstMem& bytes, bool indirect, bool hex) const;
    // The date (now when null) as a PDF date string.
    CQelObj NewDateString(TarvDate date, bool indirect) const;
    CQelObj NewArray(int32_t capacity, bool indirect) const;
    CQelObj NewDict(int32_t capacity, bool indirect) const;
    // An indirect stream read from data.
    CQelObj NewStream(CHxStm& data, const CQelObj& attributes, const CQelObj& parameters,
                      int32_t start, int32_t length, int16_t flag) const;

private:
    TarvQelDoc doc_ = nullptr;
};
