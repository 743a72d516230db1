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
        {"wyDocStatusSecurityTip", "This document has security settings."},
        {"wyDocStatusSecurityNoEditOrPrintOrCopy",
         "Changing, printing and copying this document are not allowed."},
        {"wyDocStatusSecurityNoEditOrPrint", "Changing and printing this document are not allowed."},
        {"wyDocStatusSecurityNoEditOrCopy", "Changing and copying this document are not allowed."},
        {"wyDocStatusSecurityNoEdit", "Changing this document is not allowed."},
        {"wyDocStatusSecurityNoPrintOrCopy", "Printing and copying this document are not allowed."},
        {"wyDocStatusSecurityNoPrint", "Printing this document is not allowed."},
        {"wyDocStatusSecurityNoCopy", "Copying this document is not allowed."},
    };
    auto it = strings.find(key ? key : "");
    return it == strings.end() ? nullptr : it->second;
}

} // namespace tarv::host::os
