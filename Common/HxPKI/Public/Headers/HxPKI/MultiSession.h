// The session store: objects that providers and the signing and verification code keep for
// one operation, each under a text key and owned by the store.
#pragma once
#include <HxUtil/Allocator.h>
#include <HxUtil/Base.h>
#include <HxUtil/VirtualDestructor.h>

namespace HxUtil {

// What a store keeps; only its virtual destructor is used.
class ISession : public VirtualDestructor {};

class MultiSession : public CBase, public ISession {
public:
    MultiSession();
    MultiSession(const MultiSession&) = delete;
    MultiSession& operator=(const MultiSession&) = delete;
    // Deletes every stored session, in key order.
    ~MultiSession() override;

    // Stores session under id (the store owns it), deleting the one stored there before.
    virtual ISession* AddSession(const char* id, ISession* session);
    // The session stored under id, or null; the store keeps it.
    virtual ISession* GetSession(const char* id) const;
    // Deletes the session stored under id; whether there was one.
    virtual bool RemoveSession(const char* id);
    // Hands the session stored under id to the caller, or null; the entry is gone.
    virtual ISession* TakeSession(const char* id);

    // The session under id when it is of class T, else null.
    template <class T> T* Find(const char* id) const { return dynamic_cast<T*>(GetSession(id)); }

private:
    STLMap<STLBasicString, ISession*>* sessions_;
};

} // namespace HxUtil
