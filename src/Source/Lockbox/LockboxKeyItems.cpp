// The store engine's key items in the host's key store ("TarvKeyStore").  Host errors become
// asraise_error; a key store the host does not have refuses every item.
#include "LockboxImpl.h"

#include "HostFrame.h"

#include <TarvKeyStoreHFT.h>

#include <utility>

namespace {

constexpr const char* kSource = "LockboxKeyItems";

TarvHFT KeyStore() {
    return HX_HOST_CALL(kSource, HostGetTable(HostAtom("TarvKeyStore"), 1));
}

class HostKeyItems : public MSKeyItemStore {
public:
    bool put(const std::string& name, const HxUtil::IConstMem& key) override {
        TarvHFT ks = KeyStore();
        if (!ks) return false;
        return HX_HOST_CALL(kSource, [&] {
            TarvEntry<TarvKeyStore::RemoveProc>(ks, TarvKeyStore::kRemove)(name.c_str());
            return TarvEntry<TarvKeyStore::AddProc>(ks, TarvKeyStore::kAdd)(
                       name.c_str(), key.Data(), key.Size()) != 0;
        }());
    }
    bool get(const std::string& name, HxUtil::SecretBytes& key) override {
        TarvHFT ks = KeyStore();
        if (!ks) return false;
        auto find = TarvEntry<TarvKeyStore::FindProc>(ks, TarvKeyStore::kFind);
        int32_t n = HX_HOST_CALL(kSource, find(name.c_str(), nullptr, 0));
        if (n < 0) return false;
        HxUtil::SecretBytes buffer(static_cast<size_t>(n));
        int32_t got = HX_HOST_CALL(
            kSource, find(name.c_str(), buffer.data(), static_cast<uint32_t>(buffer.size())));
        if (got != n) return false;
        key = std::move(buffer);
        return true;
    }
    void remove(const std::string& name) override {
        if (TarvHFT ks = KeyStore())
            HX_HOST_CALL(kSource, TarvEntry<TarvKeyStore::RemoveProc>(ks, TarvKeyStore::kRemove)(
                                      name.c_str()));
    }
};

} // namespace

MSKeyItemStore& LockboxKeyItems() {
    static HostKeyItems items;
    return items;
}
