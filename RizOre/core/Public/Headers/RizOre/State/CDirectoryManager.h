// CDirectoryManager: the directories the registered security handlers offer, loaded once, and
// the opening of one through its handler.
#pragma once
#include "CHxText.h"

#include <TarvSecurityHandler.h>

#include <cstdint>
#include <vector>

class CDirectoryManager {
public:
    struct Entry {
        CHxText name;
        TarvAtom id = kTarvNullAtom;
        TarvAtom type = kTarvNullAtom;
        TarvSecurityHandlerRec* handler = nullptr;
    };

    CDirectoryManager() = default;
    virtual ~CDirectoryManager() = default;

    // Handlers in the order given (the registered list, newest first, by default).
    void LoadDirectories();
    void LoadDirectories(const std::vector<TarvSecurityHandlerRec*>& handlers);
    // The handler's answer; on 1 connection holds the new connection (null before asking).
    int32_t OpenDirectory(const Entry& entry, void*& connection);

    const std::vector<Entry>& Entries() const { return entries_; }
    bool Loaded() const { return loaded_; }

private:
    std::vector<Entry> entries_;
    bool loaded_ = false;
};
