// Copies of path names for owning lists of them: each copy is a new path name in host memory
// with the host's own copy of the path (none when the source has none).
#pragma once
#include "CHxPathName.h"

#include "HxUtil/PtrList.h"

// A new path name the receiving list owns; on a host error nothing is left behind.
CHxPathName* ClonePathName(const CHxPathName& source);

// Appends a copy of source; inserts a copy before position; appends a copy of each of a run.
void AppendPathNameCopy(HxUtil::CPtrList<CHxPathName>& list, const CHxPathName& source);
HxUtil::CPtrList<CHxPathName>::iterator
InsertPathNameCopy(HxUtil::CPtrList<CHxPathName>& list,
                   HxUtil::CPtrList<CHxPathName>::iterator position, const CHxPathName& source);
template <class It> void CopyPathNames(It begin, It end, HxUtil::CPtrList<CHxPathName>& list) {
    for (It it = begin; it != end; ++it)
        AppendPathNameCopy(list, **it);
}
