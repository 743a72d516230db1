#include "ViewerStrings.h"

#include <map>
#include <string>

namespace tarv::host::os {

const char* ViewerString(const char* key) {
    static const std::map<std::string, const char*> strings = {
        {"wyDenyChangeSecurityDocSigned",
         "This document is signed. Its security cannot be changed."},
        {"wyDenyChangeSecurityParentSigned",
         "The document holding this one is signed. Its security cannot be changed."},
        {"wyConfirmChangeSecurity",
         "Are you sure you want to change the security of this document?"},
    };
    auto it = strings.find(key ? key : "");
    return it == strings.end() ? nullptr : it->second;
}

} // namespace tarv::host::os
