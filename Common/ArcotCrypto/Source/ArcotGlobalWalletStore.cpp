// The global wallet store: loading the wallet folders, adding and removing wallets, the
// attribute filter and the domain reduction, and the rules of the current store.
#include "ArcotCrypto/ArcotGlobalWalletStore.h"

#include "ArcotCrypto/ArcotCryptoException.h"
#include "ArcotCrypto/WalletFileSys.h"

#include <HxCrypt/BER/Tag.h>

#include <Jq_TimeImpl.h>

#include <algorithm>
#include <string>
#include <cctype>
#include <cstring>
#include <new>

namespace ArcotCrypto {

namespace {

const char* const kFile = "ArcotGlobalWalletStoreImpl";

// Set through SetGlobalWalletStoreAccessor. While it is null, GetGlobalWalletStore returns null,
// so callers have to check.
ArcotGlobalWalletStore* (*gAccessor)(bool, bool) = nullptr;

// Every wallet the stores made: a wallet that leaves a store stays valid until the current
// store is reset (the plug-in's end).
std::vector<ArcotWallet*>& Kept() {
    // The vector itself is not destroyed at program exit, so code running during shutdown can
    // still reach the list. The wallets in it are freed by ReleaseKept.
    static auto* kept = new std::vector<ArcotWallet*>;
    return *kept;
}

void ReleaseKept() {
    for (ArcotWallet* w : Kept())
        delete w;
    Kept().clear();
}

// Moves ownership from the unique_ptr to the kept list. The push comes first: if it throws, the
// unique_ptr still frees the wallet.
ArcotWallet* Keep(std::unique_ptr<ArcotWallet> wallet) {
    Kept().push_back(wallet.get());
    return wallet.release();
}

// Folds ASCII A to Z only, whatever the locale. The bytes of multi-byte UTF-8 characters pass
// unchanged, so accented letters still differ by case.
HxUtil::STLBasicString Lowered(HxUtil::STLBasicString s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

HxUtil::CText Utf8(const HxUtil::STLBasicString& s) {
    return HxUtil::CText(HxUtil::CConstMem(s.data(), static_cast<uint32_t>(s.size())), BER::kTagUTF8String);
}

// The first card's certificate start as seconds; false when absent or unreadable.
bool ValidFrom(const ArcotWallet& wallet, int64_t& seconds) {
    const auto& cards = wallet.Impl().Cards();
    if (cards.empty()) return false;
    HxUtil::CMemBlob text;
    if (!cards[0]->getCertAttribute(HxUtil::CText("ValidFrom"), text) || !text.Size()) return false;
    // The text is the GeneralizedTime that getCertAttribute builds. seconds is written only after
    // the parse has succeeded.
    CHxDate* date = Jq_TimeParse(text.Data(), text.Size(), kJq_GeneralizedTime);
    if (!date) return false;
    seconds = Jq_TimeToSeconds(date);
    ReleasePtr(date);
    return true;
}

} // namespace

ArcotGlobalWalletStoreImpl::ArcotGlobalWalletStoreImpl(bool noLoad) {
    if (!noLoad) LoadWallets();
}

// Reads the folders afresh, then takes over the older store's wallets that have no file path,
// since a reload could not find them on disk. They are erased from older so that one store lists
// them. Wallets with a path are read again as new objects.
ArcotGlobalWalletStoreImpl::ArcotGlobalWalletStoreImpl(ArcotGlobalWalletStoreImpl& older) {
    LoadWallets();
    for (auto it = older.wallets_.begin(); it != older.wallets_.end();) {
        if (HxUtil::IsEmpty((*it)->GetFilePath())) {
            wallets_.push_back(*it);
            it = older.wallets_.erase(it);
        } else {
            ++it;
        }
    }
}

void ArcotGlobalWalletStoreImpl::AddFolderTree(std::unique_ptr<IWalletFolder> folder,
                                               std::vector<std::unique_ptr<IWalletFolder>>& folders) {
    // A folder already listed is dropped without walking its subfolders again, so overlapping top
    // folders do not load the same wallet twice.
    for (const auto& known : folders)
        if (known->PathName().Equals(folder->PathName())) return;
    // The raw pointer stays good after the move, because a growing vector moves the unique_ptrs
    // and not the folder objects. The loop still needs it to step through the subfolders while the
    // recursion adds to the list.
    IWalletFolder* added = folder.get();
    folders.push_back(std::move(folder));
    for (std::unique_ptr<IWalletFolder> sub(added->FirstSubfolder()); sub; sub.reset(added->NextSubfolder()))
        AddFolderTree(std::move(sub), folders);
}

void ArcotGlobalWalletStoreImpl::LoadWallets() {
    IWalletFileSys* fs = GetWalletFileSys();
    if (!fs) return;
    std::vector<std::unique_ptr<IWalletFolder>> folders;
    for (IWalletFolder* top : {fs->ArcotIDsFolder(false), fs->IDsFolder(), fs->WalletsFolder()})
        if (top) AddFolderTree(std::unique_ptr<IWalletFolder>(top), folders);
    for (const auto& folder : folders) {
        for (std::unique_ptr<IWalletFile> file(folder->FirstFile()); file; file.reset(folder->NextFile())) {
            HxUtil::CMemBlob bytes;
            try {
                // A file that cannot be read whole (a short read) is skipped like a bad one.
                std::unique_ptr<uint8_t[]> contents(file->ReadContents());
                if (!contents) continue;
                bytes.Assign(contents.get(), file->Size());
            } catch (const HxUtil::ChainedException&) {
                continue;
            } catch (const std::bad_alloc&) {
                continue; // a file too large to hold is no wallet either
            }
            auto wallet = std::make_unique<ArcotWallet>();
            try {
                // Entering the list is the last step in the try, so a wallet that fails to parse
                // is freed by its unique_ptr and leaves no pointer in wallets_.
                wallet->Parse(bytes);
                wallet->SetFilePath(HxUtil::CText(file->PathName().Text()));
                wallets_.push_back(wallet.get());
            } catch (const HxUtil::ChainedException&) {
                // Not a wallet (or a damaged one): the store holds the others.
                continue;
            }
            Keep(std::move(wallet));
        }
    }
}

// Returns null for data without a card, otherwise the new wallet, which the kept list owns. Other
// parse errors, and the refusal of an outdated copy, are thrown before the store's list changes.
ArcotWallet* ArcotGlobalWalletStoreImpl::AddWallet(const HxUtil::CMemBlob& der,
                                                   const HxUtil::STLBasicString& userId,
                                                   const HxUtil::STLBasicString& domain, bool save) {
    auto wallet = std::make_unique<ArcotWallet>();
    // ArcotCardImpl also throws 0x15000002, for a bad card version, so the code alone does not
    // identify an empty wallet; the file name and the card count do. Parse fills the wallet as it
    // goes, which is why the count can be read after a throw.
    try {
        wallet->Parse(der);
    } catch (const ArcotCryptoException& e) {
        // The wallet's own "no card" refusal: a wallet without cards is no ArcotID to add.
        if (e.GetCode() == 0x15000002 && e.File() && std::strcmp(e.File(), "ArcotWalletImpl") == 0 &&
            wallet->GetCardCount() == 0)
            return nullptr;
        throw;
    }
    if (wallet->GetCardCount() == 0) return nullptr;
    ArcotWalletImpl& impl = wallet->Impl();
    bool changed = false;
    if (!userId.empty())
        changed = impl.SetCardAttribute(HxUtil::CText("userid"),
                                        HxUtil::CConstMem(userId.data(), static_cast<uint32_t>(userId.size())));
    if (!domain.empty() && impl.SetCardAttribute(HxUtil::CText("domain"), ArcotGlobalWalletStore::GetDomain(domain)))
        changed = true;

    // The older copies of the same ArcotID (same display name and main URL).
    std::vector<ArcotWallet*> replaced;
    int64_t newFrom = 0;
    const bool newHasFrom = ValidFrom(*wallet, newFrom);
    for (ArcotWallet* old : wallets_) {
        if (!HxUtil::EqualText(old->GetDisplayName(), wallet->GetDisplayName()) ||
            !HxUtil::EqualText(old->GetMainURL(), wallet->GetMainURL()))
            continue;
        // A stored copy whose certificate starts later refuses the new one: 2000 in the store
        // against 1000 in the new wallet throws. With equal starts, or a start missing on either
        // side, the new copy replaces the old.
        int64_t oldFrom = 0;
        if (old->GetCardCount() != 0 && newHasFrom && ValidFrom(*old, oldFrom) && oldFrom > newFrom)
            throw ArcotCryptoException(0x1500000F, kFile, 134);
        // Only collected here, because RemoveWallet erases from wallets_, which this loop is still
        // walking.
        replaced.push_back(old);
    }

    ArcotWallet* added = Keep(std::move(wallet));
    if (!save) {
        for (ArcotWallet* old : replaced)
            RemoveWallet(old);
        wallets_.push_back(added);
        return added;
    }
    // The new wallet is saved before the replaced files go, so a failed save loses nothing.
    wallets_.push_back(added);
    const char* suffix = domain.c_str();
    // Has to run before SaveToFile, which settles the file name.
    AvoidOthersFile(*added, suffix, replaced);
    // A wallet with no altered attribute is stored as the exact bytes received; only a changed one
    // is encoded again.
    const bool saved = changed ? added->SaveToFile(added->Write(), suffix) : added->SaveToFile(der, suffix);
    // After a failed save the new wallet stays listed without a path, and the ones it would have
    // replaced stay too.
    if (!saved) return added;
    const HxUtil::STLBasicString newPath = HxUtil::ToString(added->GetFilePath());
    for (ArcotWallet* old : replaced) {
        // A replaced wallet whose file the new one has just rewritten keeps that file.
        if (HxUtil::ToString(old->GetFilePath()) == newPath)
            Forget(old);
        else
            RemoveWallet(old);
    }
    return added;
}

// Gives the wallet a path of its own only when its default name belongs to another wallet in this
// store. Files of wallets about to be replaced do not count, so the new wallet may take over their
// name.
void ArcotGlobalWalletStoreImpl::AvoidOthersFile(ArcotWallet& wallet, const char* suffix,
                                                 const std::vector<ArcotWallet*>& replaced) const {
    IWalletFileSys* fs = GetWalletFileSys();
    std::unique_ptr<IWalletFolder> folder(fs ? fs->ArcotIDsFolder(true) : nullptr);
    if (!folder || !HxUtil::IsEmpty(wallet.GetFilePath())) return;
    const std::string base = std::string(folder->PathName().Text()) + "/";
    auto taken = [&](const std::string& path) {
        for (ArcotWallet* w : wallets_)
            if (w != &wallet && std::find(replaced.begin(), replaced.end(), w) == replaced.end() &&
                std::string(HxUtil::ToString(w->GetFilePath()).c_str()) == path)
                return true;
        return false;
    };
    const std::string name = wallet.Impl().NewFileName(suffix);
    if (!taken(base + name)) return;
    // Cuts the four characters of ".aid" so that the number goes before the extension. With
    // "x.aid" and "x_2.aid" taken, the wallet gets "x_3.aid".
    const std::string stem = base + name.substr(0, name.size() - 4);
    std::string path;
    for (int i = 2; taken(path = stem + "_" + std::to_string(i) + ".aid"); ++i)
        ;
    // With a path set, SaveToFile takes its rewrite branch and does not derive the name again.
    wallet.SetFilePath(HxUtil::CText(path.c_str()));
}

// Only takes the wallet off the list. Its file stays, and the object lives on in the kept list, so
// pointers held elsewhere remain valid until the slot is reset.
bool ArcotGlobalWalletStoreImpl::Forget(ArcotWallet* wallet) {
    auto it = std::find(wallets_.begin(), wallets_.end(), wallet);
    if (it == wallets_.end()) return false;
    wallets_.erase(it);
    return true;
}

bool ArcotGlobalWalletStoreImpl::RemoveWallet(ArcotWallet* wallet) {
    if (!wallet) return false;
    wallet->Impl().DeleteFile();
    return Forget(wallet);
}

// Wraps an iterator of wallets_ itself, so adding or removing wallets during a walk can invalidate
// it. Find returns a separate vector, which callers can walk while they change the store.
HxUtil::CIterator<ArcotWallet*> ArcotGlobalWalletStoreImpl::WalletsBegin() {
    return HxUtil::CIterator<ArcotWallet*>(new HxUtil::CSTLIterator<ArcotWallet*, Wallets::iterator>(wallets_.begin()));
}

HxUtil::CIterator<ArcotWallet*> ArcotGlobalWalletStoreImpl::WalletsEnd() {
    return HxUtil::CIterator<ArcotWallet*>(new HxUtil::CSTLIterator<ArcotWallet*, Wallets::iterator>(wallets_.end()));
}

void ArcotGlobalWalletStore::predCompareAttributes::AddAttribute(const HxUtil::IConstText& name,
                                                                 const HxUtil::IConstText& value) {
    names_.emplace_back(name);
    // Lowercased once here, to match the lowercasing of each candidate in operator().
    values_.push_back(Utf8(Lowered(HxUtil::ToString(value))));
}

bool ArcotGlobalWalletStore::predCompareAttributes::operator()(ArcotWallet* wallet) const {
    if (names_.empty()) return true;
    if (!wallet || wallet->GetCardCount() == 0) return false;
    const ArcotCardImpl& card = *wallet->Impl().Cards()[0];
    for (size_t i = 0; i < names_.size(); ++i) {
        HxUtil::STLBasicString candidate;
        // "principal" is not looked up on the card: it stands for the wallet's display name.
        if (HxUtil::EqualCString(names_[i], "principal")) {
            candidate = HxUtil::ToString(wallet->GetDisplayName());
        } else {
            HxUtil::CMemBlob value;
            if (card.getAttribute(names_[i], value))
                candidate = HxUtil::ToString(HxUtil::CText(value, BER::kTagUTF8String));
        }
        candidate = Lowered(candidate);
        // An attribute that is absent or empty does not rule the wallet out; only a present,
        // different value does.
        if (candidate.empty()) continue;
        if (candidate != HxUtil::ToString(values_[i])) return false;
    }
    return true;
}

// Keeps two labels after a listed ending and three after others: "A.B.com" gives "b.com", and
// "a.b.c.uk" gives "b.c.uk". Names with fewer labels come back whole, in lowercase.
HxUtil::CMemBlob ArcotGlobalWalletStore::GetDomain(const HxUtil::STLBasicString& name) {
    const HxUtil::STLBasicString s = Lowered(name);
    auto blob = [](const HxUtil::STLBasicString& part) {
        return HxUtil::CMemBlob(part.data(), static_cast<uint32_t>(part.size()));
    };
    const size_t last = s.rfind('.');
    // A dot at position 0 is caught because last - 1 would wrap to npos and search the whole
    // string again. The test of second against 0 further down has the same reason.
    if (last == HxUtil::STLBasicString::npos || last == 0) return blob(s);
    const size_t second = s.rfind('.', last - 1);
    if (second == HxUtil::STLBasicString::npos) return blob(s);
    const HxUtil::STLBasicString tld = s.substr(last + 1);
    if (!tld.empty() && std::isdigit(static_cast<unsigned char>(tld[0]))) return blob(s);
    static const char* const kGeneric[] = {"com", "net", "edu", "org", "gov", "mil", "int", "se"};
    for (const char* g : kGeneric)
        if (tld == g) return blob(s.substr(second + 1));
    if (second == 0) return blob(s);
    const size_t third = s.rfind('.', second - 1);
    if (third == HxUtil::STLBasicString::npos) return blob(s);
    return blob(s.substr(third + 1));
}

std::vector<ArcotWallet*> ArcotGlobalWalletStore::Find(const predCompareAttributes& filter) {
    std::vector<ArcotWallet*> found;
    HxUtil::CIterator<ArcotWallet*> end = WalletsEnd();
    FilteredIterator it(WalletsBegin(), end, filter);
    for (FilteredIterator stop(end, end, filter); !it.Equals(&stop); it.Next())
        found.push_back(it.Get());
    return found;
}

// Makes the store on first use. If that call had noLoad, a later one without it finds
// walletsLoaded_ false and rebuilds the store from disk. A rebuild deletes the old store, so
// callers must not hold on to a store pointer; wallet pointers survive it.
ArcotGlobalWalletStore* GlobalWalletStoreSlot::Get(bool reload, bool noLoad) {
    if (!current_) {
        current_ = new ArcotGlobalWalletStore(noLoad);
        walletsLoaded_ = !noLoad;
    } else if (reload || (!noLoad && !walletsLoaded_)) {
        // The new store is built while the old one still exists, because its constructor takes the
        // wallets without a file out of *current_.
        auto* next = new ArcotGlobalWalletStore(*current_);
        delete current_;
        current_ = next;
        walletsLoaded_ = true;
    }
    return current_;
}

void GlobalWalletStoreSlot::Reset() {
    // The store goes first, since its list points to the wallets that ReleaseKept then deletes.
    // After this, wallet pointers obtained earlier are dangling.
    delete current_;
    current_ = nullptr;
    walletsLoaded_ = false;
    ReleaseKept();
}

ArcotGlobalWalletStore* GetGlobalWalletStore(bool reload, bool noLoad) {
    return gAccessor ? gAccessor(reload, noLoad) : nullptr;
}

void SetGlobalWalletStoreAccessor(ArcotGlobalWalletStore* (*accessor)(bool, bool)) {
    gAccessor = accessor;
}

} // namespace ArcotCrypto
