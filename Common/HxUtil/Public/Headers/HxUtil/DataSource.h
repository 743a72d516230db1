// A sequential cursor over bytes: hands out views of the next chunk without copying.
#pragma once
#include "HxUtil/MemBlob.h"

namespace HxUtil {

class IDataSource : public VirtualDestructor {
public:
    virtual void Rewind() = 0;
    virtual bool HasMore() const = 0;
    // A view of the next min(remaining, maximum) bytes; empty at the end.
    virtual CConstMem Next(uint32_t maximum) = 0;
};

class CDataSource : public CBase, public IDataSource {
public:
    // A CMemBlob source is kept alive by a shared copy; any other source must outlive this.
    explicit CDataSource(const IConstMem& source);
    ~CDataSource() override;
    CDataSource(const CDataSource&) = delete;
    CDataSource& operator=(const CDataSource&) = delete;

    void Rewind() override;
    bool HasMore() const override { return remaining_ > 0; }
    CConstMem Next(uint32_t maximum) override;

private:
    CMemBlob* held_ = nullptr;
    const uint8_t* current_ = nullptr;
    const uint8_t* start_ = nullptr;
    uint32_t remaining_ = 0;
    uint32_t total_ = 0;
};

} // namespace HxUtil
