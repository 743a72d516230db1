// The user's saved signature appearances: one PDF document, "appearances.tarvdata", in the
// profile, one appearance per page.  CAPIconFile opens it for its users with a use count,
// follows the changes other holders save (the "APIconFile" data channel), loads, stores and
// deletes appearances, and offers to delete a file that cannot be opened.
#pragma once
#include "RizOre/Appearances/APData.h"
#include "RizOre/Appearances/APPageGraphic.h"
#include "RizOre/State/CDataSync.h"

#include "CHxPathName.h"
#include "CHxText.h"
#include "CPDDoc.h"
#include "CQelObj.h"

#include "HxUtil/Exception.h"

#include <cstdint>
#include <memory>

// "appearances.tarvdata" in the user's security folder.
CHxPathName APIconFilePath();

// The permission bracket around changes of a document the host's permissions would refuse.
class CDocPermBracket {
public:
    CDocPermBracket(TarvPDDoc doc, int32_t object, int32_t operation);
    ~CDocPermBracket();
    CDocPermBracket(const CDocPermBracket&) = delete;
    CDocPermBracket& operator=(const CDocPermBracket&) = delete;
    bool TookFirst() const { return first_; }
    bool TookSecond() const { return second_; }

private:
    TarvPDDoc doc_;
    int32_t object_, operation_;
    bool first_ = false, second_ = false;
};

// A file_error for the path with the cause chained.
[[noreturn]] void ThrowAppearanceFileError(const CHxPathName& path, uint32_t code, const char* file,
                                           int32_t line, const HxUtil::CErr* cause);
// The host's yes/no alert; true for yes.
bool AskAppearanceQuestion(const CHxText& message);

class CAPIconFile {
public:
    explicit CAPIconFile(const CHxPathName& path);
    ~CAPIconFile(); // closes with saving
    CAPIconFile(const CAPIconFile&) = delete;
    CAPIconFile& operator=(const CAPIconFile&) = delete;

    bool Acquire(bool recover, bool createIfMissing);
    void Release();
    int32_t Count();
    CHxText GetName(int32_t index);
    CHxText GetDisplayTitle(int32_t index);
    bool Load(CAPIconData& data, int32_t index);
    void Store(int32_t index, const CAPIconData* data);
    bool Delete(int32_t index);
    void Save();
    void Close(bool save);
    bool IsOpen() const { return !doc_.IsEmpty(); }

    const CHxPathName& Path() const { return path_; }
    CPDDoc Document() const { return doc_; }
    bool IsDirty() const { return dirty_; }
    int32_t Users() const { return users_; }
    bool IsStale() const { return sync_ && sync_->stale; }

    CHxText owner;

private:
    void Open(bool createIfMissing);
    // Closes the document without saving; an empty file is deleted from disk.
    void CloseDocument();
    void EndTracking();
    // The damaged-file dialog for the error: true when the user deleted the file.
    bool OfferDelete(const HxUtil::CErr& error);
    // Closes the held document, dropping the use a new one was given; the file stays.
    void DropDocument();
    CQelObj NamesArray(bool create);
    CQelObj PageDict(int32_t index);
    CHxText KeyString(const CHxText& name) const;

    CPDDoc doc_;
    bool created_ = false; // doc_ was made here and holds a use of its own
    CHxPathName path_;
    bool dirty_ = false;
    int32_t reserved_ = 0;
    int32_t users_ = 0;
    std::unique_ptr<CAPIconDataSync> sync_;
    bool locked_ = false;
};
