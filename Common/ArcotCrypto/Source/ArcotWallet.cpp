// The ArcotID wallet: read, written, named and saved.
#include "ArcotCrypto/ArcotWallet.h"

#include "ArcotCrypto/ArcotCryptoException.h"
#include "ArcotCrypto/WalletFileSys.h"

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>

#include <cctype>
#include <cstring>

namespace ArcotCrypto {

namespace {

const char* const kFile = "ArcotWalletImpl";
// Parse compares this with a single byte, so the result has to fit one. Major 1 with minor 5 would
// give 5.
constexpr int32_t kDerVersion = ArcotWalletImpl::versionMajor * 100 + ArcotWalletImpl::versionMinor - 100;

HxUtil::CText Utf8(const HxUtil::IConstMem& bytes) {
    return HxUtil::CText(bytes, BER::kTagUTF8String);
}

std::string Plain(const HxUtil::IConstText& text) {
    return std::string(HxUtil::ToString(text).c_str());
}

// The folder and file name of a stored path: split at its last "/" (else its last "\");
// without a separator, the ArcotID folder.
std::unique_ptr<IWalletFolder> FolderOf(const std::string& path, std::string& name) {
    IWalletFileSys* fs = GetWalletFileSys();
    if (!fs) return nullptr;
    // A backslash counts only when the path has no "/". SaveToFile joins folder and name with "/",
    // so the paths it stores split at that last "/" again.
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    if (cut == std::string::npos) {
        name = path;
        return std::unique_ptr<IWalletFolder>(fs->ArcotIDsFolder(true));
    }
    name = path.substr(cut + 1);
    return std::unique_ptr<IWalletFolder>(fs->FolderFromPath(HxUtil::CText(path.substr(0, cut).c_str())));
}

} // namespace

// Appends to cards_, so it is meant for a fresh wallet. When it throws, the wallet keeps what was
// read up to then, and AddWallet looks at the card count in that state.
void ArcotWalletImpl::Parse(const HxUtil::CMemBlob& der) {
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    const HxUtil::CMemBlob version = d.readIntegerBytes();
    if (version.Size() != 1 || version.Data()[0] != kDerVersion)
        throw ArcotCryptoException(0x15000001, kFile, __LINE__);
    name_ = d.readString();
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    // Each card is passed on as its complete encoding, tag included, because the ArcotCardImpl
    // constructor opens the sequence itself.
    while (d.hasMore() && d.currentRecord().number == BER::kTagSequence)
        cards_.push_back(std::make_unique<ArcotCardImpl>(d.readEncoded()));
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
    if (d.hasMore() && d.currentRecord().number == BER::kTagSequence)
        attributes_.Parse(d.readEncoded(), 0x10);
    // AddWallet recognises this refusal by its code together with kFile, so neither can change
    // here alone.
    if (cards_.empty()) throw ArcotCryptoException(0x15000002, kFile, __LINE__);
    // A non-empty devlock_typeused on the first card makes the whole wallet unreadable here, with
    // the same code as an unsupported version.
    HxUtil::CMemBlob devlock;
    if (cards_[0]->getAttribute(HxUtil::CText("devlock_typeused"), devlock) && devlock.Size())
        throw ArcotCryptoException(0x15000001, kFile, __LINE__);
    UpdateDisplayInfo();
    LoadAccounts();
}

void ArcotWalletImpl::LoadAccounts() {
    if (cards_.empty()) return;
    HxUtil::CMemBlob value;
    if (cards_[0]->getAttribute(HxUtil::CText("TqrvAccounts"), value) && value.Size())
        accounts_.DecodeAccounts(value);
    // Cleared so that the accounts just read cannot be taken for SAML records.
    value.Clear();
    if (cards_[0]->getAttribute(HxUtil::CText("TqrvAccountSAML"), value) && value.Size())
        accounts_.DecodeSAMLRecords(value);
}

// The accounts live in attributes of the first card, so they are encoded back into it before Write
// runs; LoadAccounts reads the same two names. A wallet without a path returns false at once, and
// its changes stay in memory only.
bool ArcotWalletImpl::Save() {
    if (HxUtil::IsEmpty(filePath_)) return false;
    SetCardAttribute(HxUtil::CText("TqrvAccounts"), accounts_.EncodeAccounts());
    SetCardAttribute(HxUtil::CText("TqrvAccountSAML"), accounts_.EncodeSAMLRecords());
    return SaveToFile(Write(), "");
}

// Writes the elements in the order Parse reads them: version, name, card list, then the wallet
// attributes if there are any.
HxUtil::CMemBlob ArcotWalletImpl::Write() const {
    BER::CSequenceEncoder cards;
    BER::newSequenceEncoder(cards);
    for (const auto& card : cards_) {
        BER::CSequenceEncoder one;
        BER::newSequenceEncoder(one);
        BER::addToConstructed(cards, card->Encode(one));
    }
    BER::CEncoderRef cardList;
    BER::flattenEncoder(cardList, cards);
    BER::CSequenceEncoder outer;
    BER::newSequenceEncoder(outer);
    BER::addToConstructed(outer, BER::newIntegerEncoder(kDerVersion));
    BER::addToConstructed(outer, BER::newTextEncoder(name_, BER::kTagUTF8String));
    BER::addToConstructed(outer, cardList);
    if (attributes_.HasAttributes())
        BER::addToConstructed(outer, BER::newVerbatimEncoder(attributes_.Encode()));
    BER::CEncoderRef flat;
    BER::flattenEncoder(flat, outer);
    return BER::encodeToBlob(flat);
}

bool ArcotWalletImpl::GetAttribute(const HxUtil::IConstText& name, HxUtil::CMemBlob& value) const {
    return attributes_.Get(name, value);
}

void ArcotWalletImpl::UpdateDisplayInfo() {
    if (cards_.empty()) return;
    const ArcotCardImpl& card = *cards_[0];
    HxUtil::CMemBlob value;
    // Leaves the text it found in value, so each successful test below also supplies the data that
    // is used next.
    auto nonEmpty = [&](bool cert, const char* name) {
        value.Clear();
        const bool found = cert ? card.getCertAttribute(HxUtil::CText(name), value)
                                : card.getAttribute(HxUtil::CText(name), value);
        return found && value.Size() != 0;
    };
    if (nonEmpty(true, "CommonName") || nonEmpty(false, "userid")) {
        // Copied because the organisation test overwrites value. With the common name "Ann" and
        // the organisation "Lab" the result is "Ann  (Lab)"; without an organisation it is just
        // "Ann". The certificate's entries win over the card's. If no name is found, displayName_
        // keeps its earlier value.
        HxUtil::CMemBlob s = value;
        if (nonEmpty(true, "Organization") || nonEmpty(false, "Org")) {
            s.Append("  (", 3);
            s.Append(value);
            s.Append(')');
        }
        displayName_ = Utf8(s);
    }
    if (nonEmpty(false, "url_main")) mainURL_ = Utf8(value);
}

// Returns true only when the card really changed, which AddWallet uses to decide whether to encode
// the wallet again. Storing an empty value under an absent name counts as a change.
bool ArcotWalletImpl::SetCardAttribute(const HxUtil::IConstText& name, const HxUtil::IConstMem& value) {
    if (cards_.empty()) return false;
    HxUtil::CMemBlob old;
    if (cards_[0]->getAttribute(name, old) && old.Size() == value.Size() &&
        (value.Size() == 0 || std::memcmp(old.Data(), value.Data(), value.Size()) == 0))
        return false;
    cards_[0]->setAttribute(name, value);
    // These are the card attributes the display name and main URL are built from, so both are
    // refreshed at once.
    if (HxUtil::EqualCString(name, "userid") || HxUtil::EqualCString(name, "Org") ||
        HxUtil::EqualCString(name, "url_main"))
        UpdateDisplayInfo();
    return true;
}

// Joins the display name with the suffix or, without one, the host of the main URL. "Ann  (Lab)"
// with the host part "host:443/x" gives "Ann___Lab_host.aid".
std::string ArcotWalletImpl::NewFileName(const char* suffix) const {
    std::string name = Plain(displayName_);
    if (suffix && *suffix) {
        name += suffix;
    } else {
        std::string host = Plain(mainURL_);
        if (host.rfind("https://", 0) == 0)
            host.erase(0, 8);
        else if (host.rfind("http://", 0) == 0)
            host.erase(0, 7);
        host = host.substr(0, host.find('/'));
        host = host.substr(0, host.find(':'));
        name += host;
    }
    for (char& c : name) {
        // isalnum needs an unsigned value, as a negative char would be undefined behaviour. The
        // replacement works by byte, so a two-byte UTF-8 character becomes two underscores.
        // Slashes and dots are replaced too, which keeps the name inside its folder.
        const unsigned char u = static_cast<unsigned char>(c);
        if (!(u < 0x80 && (std::isalnum(u) || c == '_'))) c = '_';
    }
    return name + ".aid";
}

bool ArcotWalletImpl::SaveToFile(const HxUtil::IConstMem& data, const char* suffix) {
    std::string name;
    std::unique_ptr<IWalletFolder> folder;
    // A wallet with a file is rewritten in place; one without gets a new file.
    if (!HxUtil::IsEmpty(filePath_)) {
        folder = FolderOf(Plain(filePath_), name);
    } else if (IWalletFileSys* fs = GetWalletFileSys()) {
        name = NewFileName(suffix);
        folder.reset(fs->ArcotIDsFolder(true));
    }
    // Cleared before the write, so a failed save leaves the wallet without a path and a later Save
    // returns false. The old path has already been split above.
    filePath_ = HxUtil::CText();
    if (!folder || !folder->WriteFile(name.c_str(), data.Data(), data.Size())) return false;
    // Built as folder, "/" and name, the same form AvoidOthersFile compares against.
    filePath_ = HxUtil::CText((std::string(folder->PathName().Text()) + "/" + name).c_str());
    return true;
}

void ArcotWalletImpl::DeleteFile() {
    if (HxUtil::IsEmpty(filePath_)) return;
    std::string name;
    std::string path = Plain(filePath_);
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    if (cut == std::string::npos) {
        // Without a separator: a name in the ArcotID folder, which is not made for a delete.
        IWalletFileSys* fs = GetWalletFileSys();
        std::unique_ptr<IWalletFolder> folder(fs ? fs->ArcotIDsFolder(false) : nullptr);
        if (folder) folder->DeleteFile(path.c_str());
        return;
    }
    if (std::unique_ptr<IWalletFolder> folder = FolderOf(path, name)) folder->DeleteFile(name.c_str());
}

// Reads the two texts through a temporary wallet, without touching the store. When it returns
// false, both outputs are left as they were.
bool ArcotWallet::Load(const HxUtil::CMemBlob& der, HxUtil::CText& displayName, HxUtil::CText& mainURL) {
    ArcotWalletImpl wallet;
    try {
        wallet.Parse(der);
    } catch (const ArcotCryptoException&) {
        return false;
    }
    displayName = wallet.GetDisplayName();
    mainURL = wallet.GetMainURL();
    return true;
}

} // namespace ArcotCrypto
