// Where the store engine keeps the keys of its stores: key items under names, held by the
// platform's key store outside the store files.  The plug-in installs the implementation that
// reaches the host's key store; tests install their own.
#pragma once
#include <HxUtil/ConstMem.h>
#include <HxUtil/SecretBytes.h>

#include <string>

class MSKeyItemStore {
public:
    virtual ~MSKeyItemStore() = default;
    // Replaces any item of that name; false when the key store refuses the item.
    virtual bool put(const std::string& name, const HxUtil::IConstMem& key) = 0;
    // False when there is no such item.
    virtual bool get(const std::string& name, HxUtil::SecretBytes& key) = 0;
    virtual void remove(const std::string& name) = 0;
};

// The process's key store of the engine (not owned); null until one is installed.
void MSSetKeyItemStore(MSKeyItemStore* store);
MSKeyItemStore* MSGetKeyItemStore();
