/*
 * Gathers the directory entries that security handlers list into entries_, and opens a connection
 * through the handler an entry came from. Loading is done once per object, with loaded_ turning
 * later calls away. Each entry holds a plain pointer to its handler record, so the record has to
 * outlive the list.
 */
#include "RizOre/State/CDirectoryManager.h"

#include "CHxCab.h"
#include "HostFrame.h"
#include "SecurityHandler.h"
#include "SecurityHandlerLookup.h"

#include <string>

void CDirectoryManager::LoadDirectories() {
    std::vector<TarvSecurityHandlerRec*> handlers;
    ListDirectoryHandlers(handlers);
    LoadDirectories(handlers);
}

void CDirectoryManager::LoadDirectories(const std::vector<TarvSecurityHandlerRec*>& handlers) {
    if (loaded_) return;
    for (TarvSecurityHandlerRec* h : handlers) {
        if (!h || !h->directory[0] || !h->directory[1]) continue;
        CHxCab list;
        list.EnsureCab();
        auto listProc = TarvCallbackProc<TarvHandlerListDirectoriesProc>(h->directory[1]);
        TarvCab cab = list.Cab();
        if (!HX_HOST_CALL("CDirectoryManager", listProc(h->engine, cab))) continue;
        // Keys run from 0 without gaps: the first missing one ends the list, and key 19 is the
        // last one read.
        for (int32_t i = 0; i < 20 && list.HasKey(i); ++i) {
            CHxCab dir = list.GetCab(i);
            Entry e;
            e.id = dir.GetAtom("dirStdEntryID", kTarvNullAtom);
            e.type = dir.GetAtom("dirStdEntryDirType", kTarvNullAtom);
            TarvText name = dir.GetTextRef("dirStdEntryName");
            // An entry without an ID or a name is skipped, but the ones after it are still read.
            if (e.id == kTarvNullAtom || !name) continue;
            e.name = CHxText(name);
            e.handler = h;
            entries_.push_back(std::move(e));
        }
    }
    loaded_ = true;
}

int32_t CDirectoryManager::OpenDirectory(const Entry& entry, void*& connection) {
    connection = nullptr;
    if (!entry.handler || !entry.handler->directory[4]) return 0;
    auto open = TarvCallbackProc<TarvHandlerOpenDirectoryProc>(entry.handler->directory[4]);
    void* fresh = nullptr;
    int32_t result =
        HX_HOST_CALL("CDirectoryManager", open(entry.handler->engine, entry.id, 0, 1, &fresh));
    // The connection is passed on for result 1 alone; with other results the caller sees null.
    if (result == 1) connection = fresh;
    return result;
}
