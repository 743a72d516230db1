// The identifiers of one user name, and the iterator used when there is no store.
#include "LockboxImpl.h"

class CPasswordLockboxImpl::UserNameIterator : public HxUtil::CBase, public LockboxIdIterator {
public:
    UserNameIterator(MSTypedStoreObj* store, const CHxText& user, bool active)
        : store_(store), user_(user) {
        if (active) {
            cursor_ = std::make_unique<MSTypedIteratorObj>(store_, "records", "user", kMSRangeEqual,
                                                           LockboxUserKey(user_).c_str());
            Load();
        }
    }
    LockboxIdIterator* Clone() const override {
        auto* copy = new UserNameIterator(store_, user_, true);
        while (!copy->current_.empty() && copy->current_ != current_)
            copy->Next();
        return copy;
    }
    const char* const& Get() const override { return view_; }
    bool Equals(const LockboxIdIterator* other) const override {
        auto* o = dynamic_cast<const UserNameIterator*>(other);
        return o && o->current_ == current_;
    }
    void Next() override {
        if (cursor_ && !cursor_->isDone()) cursor_->advance();
        Load();
    }

private:
    void Load() {
        current_.clear();
        if (cursor_ && !cursor_->isDone()) {
            MSRecordObj* r = cursor_->getRecord();
            const char* id = store_->getStringField(r, "id");
            current_ = id ? id : "";
            store_->freeRecord(r);
        }
        view_ = current_.c_str();
    }

    MSTypedStoreObj* store_;
    CHxText user_;
    std::string current_;
    const char* view_ = "";
    std::unique_ptr<MSTypedIteratorObj> cursor_;
};

class CPasswordLockboxImpl::EmptyUserNameIterator : public HxUtil::CBase, public LockboxIdIterator {
public:
    LockboxIdIterator* Clone() const override { return new EmptyUserNameIterator; }
    const char* const& Get() const override {
        static const char* const empty = "";
        return empty;
    }
    bool Equals(const LockboxIdIterator* other) const override {
        return dynamic_cast<const EmptyUserNameIterator*>(other) != nullptr;
    }
    void Next() override {}
};

LockboxIdIterator* CPasswordLockboxImpl::BeginIds(const CHxText& user) {
    try {
        if (!IsAvailable()) return new EmptyUserNameIterator;
        Open();
        UserNameIterator begin(store_.get(), user, true);
        return begin.Clone();
    } catch (...) {
        RethrowLockboxFailure(__LINE__, "CPasswordLockbox");
    }
}

LockboxIdIterator* CPasswordLockboxImpl::EndIds(const CHxText& user) {
    try {
        if (!IsAvailable()) return new EmptyUserNameIterator;
        Open();
        UserNameIterator end(store_.get(), user, false);
        return end.Clone();
    } catch (...) {
        RethrowLockboxFailure(__LINE__, "CPasswordLockbox");
    }
}
