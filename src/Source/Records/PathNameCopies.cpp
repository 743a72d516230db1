#include "PathNameCopies.h"

#include "Jq_MemImpl.h"

#include <new>

CHxPathName* ClonePathName(const CHxPathName& source) {
    void* block = Jq_MemCallocOrThrow(1, sizeof(CHxPathName));
    try {
        return ::new (block) CHxPathName(source);
    } catch (...) {
        Jq_MemFree(block);
        throw;
    }
}

void AppendPathNameCopy(HxUtil::CPtrList<CHxPathName>& list, const CHxPathName& source) {
    list.push_back(ClonePathName(source));
}

HxUtil::CPtrList<CHxPathName>::iterator
InsertPathNameCopy(HxUtil::CPtrList<CHxPathName>& list,
                   HxUtil::CPtrList<CHxPathName>::iterator position, const CHxPathName& source) {
    return list.insert(position, ClonePathName(source));
}
