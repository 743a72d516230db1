// CPDDoc: the plug-in's handle on one PD document (the PDModel table).  Copies name the same
// document; a document is closed only by Close.  Host raises become asraise_error ("CPDDoc").
#pragma once
#include "CHxPathName.h"
#include "CWyDoc.h"

#include <TarvPDModelHFT.h>
#include <TarvQelHFT.h>
#include <TarvTextHFT.h>

#include <cstdint>
#include <string>

class CPDDoc {
public:
    CPDDoc() = default;
    explicit CPDDoc(TarvPDDoc doc) : doc_(doc) {}

    TarvPDDoc Doc() const { return doc_; }
    bool IsEmpty() const { return doc_ == nullptr; }

    void Open(const CHxPathName& path, int16_t flags, TarvCallback procedure);
    void Create();
    void Save(const CHxPathName& path, uint32_t flags);
    void Close();
    void AddRef();
    void DropRef();
    // False for an empty wrapper or a document the host no longer knows.
    bool IsValid() const;

    TarvQelDoc GetQelDoc() const;
    TarvFile GetFile() const; // the document's
    // The name of the document's file (no folder); empty when it was read from none.
    std::string FileName() const;
    CWyDoc GetWyDoc() const;
    uint32_t GetFlags() const;
    void SetFlags(uint32_t flags);
    int32_t GetNumPages() const;
    TarvPDPage AcquirePage(int32_t page) const;
    TarvPDPage CreatePage(int32_t after, int32_t left, int32_t top, int32_t right, int32_t bottom);
    void DeletePages(int32_t first, int32_t last);
    // 0 when permitted.
    int32_t PermRequest(int32_t object, int32_t operation, void* data) const;
    void SetInfo(const char* key, const void* bytes, int32_t length);
    // The text as a PDF text string; null removes the entry.
    void SetInfo(const char* key, TarvText text);

private:
    TarvPDDoc doc_ = nullptr;
};
