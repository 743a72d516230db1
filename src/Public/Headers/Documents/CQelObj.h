// CQelObj: the plug-in's handle of one object of the host's object layer (the Qel table), a
// value of two words that is copied freely and never frees anything.  CHxStm: the handle of
// a host read stream, closed explicitly.  Host raises become asraise_error ("CQelObj").
#pragma once
#include "HxUtil/MemBlob.h"

#include <TarvFileHFT.h>
#include <TarvQelHFT.h>
#include <TarvTextHFT.h>

#include <cstdint>
#include <string>

class CHxStm {
public:
    CHxStm() = default;
    explicit CHxStm(TarvStream stream) : stream_(stream) {}
    // A stream over the caller's bytes, which must outlive it.
    CHxStm(const void* bytes, int32_t length);

    // Whole items read; 0 without a stream.
    int32_t Read(void* buffer, int32_t itemSize, int32_t count);
    void Close();

    TarvStream Stream() const { return stream_; }
    bool IsOpen() const { return stream_ != nullptr; }

private:
    TarvStream stream_ = nullptr;
};

class CQelObj {
public:
    CQelObj(); // the null object
    explicit CQelObj(TarvQelObj value) : value_(value) {}

    TarvQelObj Value() const { return value_; }
    const TarvQelObj* Address() const { return &value_; }

    int32_t GetType() const;
    bool IsNull() const { return GetType() == 0; }
    bool IsEqual(const CQelObj& other) const;
    bool IsIndirect() const;
    TarvQelDoc GetDoc() const;
    void Destroy();

    int32_t GetInt() const;
    int32_t GetFixed() const;
    bool GetBool() const;
    TarvAtom GetName() const;

    CQelObj DictGet(TarvAtom key) const;
    CQelObj Get(TarvAtom key) const { return DictGet(key); }
    void DictPut(TarvAtom key, const CQelObj& value);
    bool DictKnown(TarvAtom key) const;
    void DictRemove(TarvAtom key);

    int32_t ArrayLength() const;
    CQelObj ArrayGet(int32_t index) const;
    void ArrayPut(int32_t index, const CQelObj& value);
    void ArrayInsert(int32_t index, const CQelObj& value);
    void ArrayRemove(int32_t index);

    int32_t StreamLength() const;
    CQelObj StreamDict() const;
    CHxStm OpenStream(int32_t flags) const;

    // String reads; other types give null or empty values.
    const char* GetStringRef(int32_t* length) const;
    std::string GetStdString() const; // up to the first zero byte
    TarvText GetText() const;         // a new text the caller owns, or null
    HxUtil::CMemBlob GetBytes() const;

    void CoreToolEntry2();

private:
    TarvQelObj value_;
};

// The atom of a name (Core entry 5), looked up in the current host.
TarvAtom QelAtom(const char* name);
