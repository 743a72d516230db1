// The object keeper: kept objects of the object layer stay usable after their document
// closes.  One counted node per kept object; objects of no open PDF document, and the objects
// of a PDF document that is about to close, are copied into a scratch document of the keeper's
// own, which is closed on the first idle call that finds no copy left in it.  The keeper exists
// only while it holds at least one object.
#pragma once
#include <TarvBase.h>
#include <TarvPDModelHFT.h>
#include <TarvQelHFT.h>

#include <cstdint>
#include <map>

namespace CAgg {

struct KeptObjectNode {
    TarvQelObj object;
    int32_t count;
};

// A counted reference to a node, or none.
class CKeptObjectRef {
public:
    CKeptObjectRef() = default;
    CKeptObjectRef(const CKeptObjectRef& other);
    explicit CKeptObjectRef(TarvQelObj object);
    CKeptObjectRef& operator=(const CKeptObjectRef& other);
    CKeptObjectRef& operator=(TarvQelObj object);
    ~CKeptObjectRef() { DropNode(); }

    TarvQelObj GetObject() const;
    KeptObjectNode* Node() const { return node_; }
    void DropNode();

private:
    KeptObjectNode* node_ = nullptr;
};

struct ObjectOrder {
    bool operator()(const TarvQelObj& x, const TarvQelObj& y) const {
        return x.a != y.a ? x.a < y.a : x.b < y.b;
    }
};

class CObjectKeeper {
public:
    static CObjectKeeper& Get();
    // The keeper, or null when there is none.
    static CObjectKeeper* Current();

    KeptObjectNode* Acquire(TarvQelObj object);
    void Release(TarvQelObj object);

    void OnDocumentClosing(TarvPDDoc doc);
    void OnIdle();

    TarvQelDoc ScratchDocument() const { return scratch_; }
    int32_t CopyCount() const { return copies_; }

private:
    CObjectKeeper();
    ~CObjectKeeper();
    CObjectKeeper(const CObjectKeeper&) = delete;
    CObjectKeeper& operator=(const CObjectKeeper&) = delete;
    TarvQelObj CopyIntoScratch(TarvQelObj object);

    std::map<TarvQelObj, KeptObjectNode*, ObjectOrder> map_;
    TarvQelDoc scratch_ = nullptr;
    int32_t copies_ = 0;
    TarvCallback closing59_ = nullptr;
    TarvCallback closing56_ = nullptr;
    TarvCallback idle_ = nullptr;
};

} // namespace CAgg
