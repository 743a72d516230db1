// A stand-in for the bundle's icons by name while the host bridge has none: two names of the
// bundle's image table answer the host's icon of that name, any other name none.  The test
// build compiles it only when the host bridge lacks its own LoadIconImage.
#include <TarvDialogSuites.h>

#include "IconDrawer.h"

#include <cstring>

TarvRtkIcon LoadIconImage(const char* name) {
    for (const char* known : {"A_Secure_Lg_N.png", "A_Alert2_Lg_N.png"})
        if (name && std::strcmp(name, known) == 0) return HostIconByName(name);
    return nullptr;
}
