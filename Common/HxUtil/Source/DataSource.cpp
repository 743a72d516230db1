#include "HxUtil/DataSource.h"

#include <algorithm>

namespace HxUtil {

CDataSource::CDataSource(const IConstMem& source) {
    if (auto* blob = dynamic_cast<const CMemBlob*>(&source)) held_ = new CMemBlob(*blob);
    const IConstMem& bytes = held_ ? *held_ : source;
    start_ = current_ = bytes.Data();
    total_ = remaining_ = bytes.Size();
}

CDataSource::~CDataSource() {
    delete held_;
}

void CDataSource::Rewind() {
    current_ = start_;
    remaining_ = total_;
}

CConstMem CDataSource::Next(uint32_t maximum) {
    uint32_t n = std::min(remaining_, maximum);
    if (n == 0) return CConstMem();
    CConstMem chunk(current_, n);
    current_ += n;
    remaining_ -= n;
    return chunk;
}

} // namespace HxUtil
