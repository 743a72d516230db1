/*
 * Keeps sessions under text identifiers and owns them. A session is deleted on removal, on
 * replacement under the same identifier or with the container, unless TakeSession hands it back to
 * the caller. GetSession only lends its pointer, and a null identifier counts as the empty one.
 */
#include <HxPKI/MultiSession.h>

#include <utility>

namespace HxUtil {

MultiSession::MultiSession() : sessions_(HostNew<STLMap<STLBasicString, ISession*>>()) {}

MultiSession::~MultiSession() {
    for (auto& [id, session] : *sessions_)
        delete std::exchange(session, nullptr);
    Destroy(sessions_);
}

ISession* MultiSession::AddSession(const char* id, ISession* session) {
    const STLBasicString key(id ? id : "");
    auto it = sessions_->find(key);
    if (it != sessions_->end()) {
        ISession* old = it->second;
        // The entry goes first, so the map holds no pointer to a deleted session.
        sessions_->erase(it);
        delete old;
    }
    try {
        sessions_->emplace(key, session);
    } catch (...) {
        // Ownership passed with the call, so a failed insertion must free the session here.
        delete session;
        throw;
    }
    return session;
}

ISession* MultiSession::GetSession(const char* id) const {
    auto it = sessions_->find(STLBasicString(id ? id : ""));
    return it == sessions_->end() ? nullptr : it->second;
}

bool MultiSession::RemoveSession(const char* id) {
    ISession* taken = TakeSession(id);
    delete taken;
    return taken != nullptr;
}

ISession* MultiSession::TakeSession(const char* id) {
    auto it = sessions_->find(STLBasicString(id ? id : ""));
    if (it == sessions_->end()) return nullptr;
    ISession* session = it->second;
    sessions_->erase(it);
    return session;
}

} // namespace HxUtil
