// The two back-end classes of a section interface whose members are all built from tables:
// Cab<Name> (a cabinet node under its key) and XML<Name> (an element of its name).
#pragma once
#include "RizOre/Settings/CabSettings.h"
#include "RizOre/Settings/XMLSettings.h"

#define TARV_SECTION_FORMS(Iface, Name)                                                        \
    class Cab##Name : public Iface, public CabSetting {                                        \
    public:                                                                                    \
        explicit Cab##Name(const std::string& key);                                            \
    };                                                                                         \
    class XML##Name : public Iface, public XMLTag {                                            \
    public:                                                                                    \
        explicit XML##Name(const std::string& name);                                           \
    };
