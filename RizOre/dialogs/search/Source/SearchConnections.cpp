/*
 * Opens directory connections when they are first asked for and keeps those that worked, so a
 * later request for the same ID gets the same one. A failed attempt is not kept and is tried again
 * next time, with an error text handed back for the user. Separately, it picks directories from a
 * manager by lists of IDs.
 */
#include "SearchConnections.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "StringTable.h"

#include <HxUtil/Logger.h>

#include <TarvInetAxesHFT.h>

#include <string>

namespace {

constexpr const char* kSource = "CRtkSearchForRecipients";

// Without the table, or when the host call fails, the answer is false and the connection is tried.
bool Offline() {
    if (!gInetAxesHFT.hft) return false;
    return WithHostFrame(
        [] {
            return HostEntry<TarvInetAxes::OnlineProc>(gInetAxesHFT, TarvInetAxes::kOnline)() == 0;
        },
        [](uint32_t) { return false; });
}

} // namespace

// Answers a null text, not an empty one, when there is no record, no exception proc or no text.
CHxText LastError(const CRizOreDirConnection& c) {
    DirConnectionRecord* record = c.Record();
    if (!record || !record->exception) return CHxText(static_cast<TarvText>(nullptr));
    HandlerExceptionRecord* e = TarvCallbackProc<DirConnExceptionProc>(record->exception)(record);
    return e && e->text ? CHxText(e->text) : CHxText(static_cast<TarvText>(nullptr));
}

CRizOreDirConnection SearchConnections::Get(const DirectoryRecord& dir, CHxText& error) {
    if (auto it = connections_.find(dir.id); it != connections_.end()) return it->second;
    CHxText connectError(static_cast<uint16_t>(StringTableNumber("IDS_DIRECTORY_CONNECT_ERROR")));
    connectError.ReplaceToken("%s", dir.name);
    // Asked before OpenDirectory, so no connection attempt is made for LDAP while offline.
    if (dir.type == HostAtom("LDAP") && Offline()) {
        error = connectError;
        return {};
    }
    void* record = nullptr;
    const int32_t code = manager_.OpenDirectory(dir, record);
    // Both are needed: a result of 1 without a record counts as a failure.
    if (code == 1 && record) {
        CRizOreDirConnection c(static_cast<DirConnectionRecord*>(record));
        connections_[dir.id] = c;
        return c;
    }
    // The handler's own reason goes to the log; the user is told the connect error.
    if (dir.handler && dir.handler->getTextProperty) {
        const char* why = TarvCallbackProc<TarvHandlerTextPropertyProc>(
            dir.handler->getTextProperty)(dir.handler->engine, "exception", code);
        HxUtil::Logger::Instance().Log(2, kSource, __LINE__, "%s", why ? why : "");
    }
    error = connectError;
    return {};
}

void SelectDirectories(CDirectoryManager& manager, const CHxCab* include, const CHxCab* exclude,
                       std::vector<const DirectoryRecord*>& sink) {
    if (!manager.Loaded()) manager.LoadDirectories();
    // Reads from key 0 up to the first missing number, so a gap ends the list.
    auto listed = [](const CHxCab* ids, TarvAtom id) {
        for (int32_t i = 0; ids && ids->HasKey(i); ++i)
            if (ids->GetAtom(std::to_string(i).c_str(), kTarvNullAtom) == id) return true;
        return false;
    };
    const bool including = include && include->NumKeys() > 0;
    const bool excluding = exclude && exclude->NumKeys() > 0;
    for (const DirectoryRecord& d : manager.Entries()) {
        // A non-empty include list decides alone: an ID in both lists is taken.
        if (including ? !listed(include, d.id) : excluding && listed(exclude, d.id)) continue;
        // The pointers refer to the manager's own entries, so the manager has to outlive their
        // use.
        sink.push_back(&d);
    }
}
