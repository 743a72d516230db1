// "TessaryCrypto": the saved passwords (entries 7 to 10, on the process's lockbox when the user
// allows saving passwords), certificate objects for other plug-ins (17 to 19: only objects that
// entry 17 made and entry 18 has not released are taken), the certificate viewer (20) and the
// table itself.
#include "TessaryCrypto.h"
#include "TessaryCryptoSupport.h"

#include "CHxText.h"
#include "HostAccess.h"
#include "LockboxEntries.h"
#include "PluginUtilsLockbox.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Algorithms/SecData.h>
#include <HxUtil/Base.h>
#include <HxUtil/SecretBlob.h>

#include <TarvTextHFT.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using namespace tessary;

TessaryViewerProc gViewer = nullptr;

std::set<const void*>& LiveCertificates() {
    static std::set<const void*> live;
    return live;
}

extern "C" void* MakeCertificate(const uint8_t* der, uint32_t length);

// The text's UTF-8 bytes.
std::string Utf8Of(TarvText text) {
    auto* bytes = static_cast<char*>(HostEntry<TarvHxText::GetUnicodeProc>(
        gHxExtraHFT, TarvHxText::kGetUnicode)(text, TarvHxText::kFormUTF8));
    std::string out(bytes ? bytes : "");
    if (bytes) {
        HxUtil::Cleanse(bytes, out.size());
        HxUtil::HostFree(bytes);
    }
    return out;
}

// Replaces the characters of the caller's text (it stays the caller's object) by the UTF-8.
void SetText(TarvText text, const void* utf8, size_t length) {
    HostEntry<TarvHxText::SetUnicodeProc>(gHxExtraHFT, TarvHxText::kSetUnicode)(
        text, utf8, TarvHxText::kFormUTF8, static_cast<int32_t>(length));
}

extern "C" TarvBool32 CanSavePasswords() {
    return Guarded([] {
        GetPasswordLockbox();
        return IsPasswordSavingAllowed();
    });
}

extern "C" TarvBool32 GetSavedPassword(const char* id, TarvText user, TarvText password) {
    return Guarded([&] {
        if (!id || !*id || !user || !password || !IsPasswordSavingAllowed()) return false;
        CHxText name;
        HxCrypt::CSecData secret;
        if (!LockboxGetEntry(id, name, secret)) return false;
        std::string userName = Utf8Of(name.Text());
        HxUtil::CMemBlob plain = secret.getData();
        SetText(user, userName.data(), userName.size());
        SetText(password, plain.Data(), plain.Size());
        HxUtil::DropSecret(plain);
        return true;
    });
}

extern "C" TarvBool32 SavePassword(TarvText user, TarvText password, char** id) {
    if (id) *id = nullptr;
    return Guarded([&] {
        if (!user || !password || !id || !IsPasswordSavingAllowed()) return false;
        std::string secret = Utf8Of(password);
        CHxText name(user);
        if (secret.empty() || name.IsEmpty()) return false;
        std::string made = LockboxAddEntry(name, HxCrypt::CSecData(secret.data(),
                                                                   static_cast<uint32_t>(secret.size())));
        HxUtil::Cleanse(secret.data(), secret.size());
        if (made.empty()) return false;
        char* out = static_cast<char*>(HxUtil::HostCalloc(made.size() + 1, 1));
        std::memcpy(out, made.data(), made.size());
        *id = out;
        return true;
    });
}

extern "C" TarvBool32 RemoveSavedPassword(const char* id) {
    return Guarded([&] {
        if (!id || !*id || !IsPasswordSavingAllowed()) return false;
        GetPasswordLockbox().RemoveEntry(id);
        return true;
    });
}

extern "C" void* NewCertificate(const uint8_t* der, uint32_t length) {
    void* made = nullptr;
    Guarded([&] {
        made = MakeCertificate(der, length);
        return made != nullptr;
    });
    return made;
}

extern "C" void* MakeCertificate(const uint8_t* der, uint32_t length) {
    try {
        if (!der || !length) return nullptr;
        auto* cert = new HxCrypt::CCert(In(der, length));
        try {
            cert->getSubject(); // decoded now: a certificate object holds a certificate
            LiveCertificates().insert(cert);
        } catch (...) {
            delete cert;
            return nullptr;
        }
        return cert;
    } catch (...) {
        return nullptr;
    }
}

// The object when entry 17 made it and it is not released; null otherwise.
HxCrypt::CCert* Live(void* object) {
    return object && LiveCertificates().count(object) ? static_cast<HxCrypt::CCert*>(object)
                                                      : nullptr;
}

extern "C" void ReleaseObject(void* object) {
    Guarded([&] {
        HxCrypt::CCert* cert = Live(object);
        if (!cert) return false;
        LiveCertificates().erase(object);
        delete cert;
        return true;
    });
}

extern "C" uint32_t GetCertificateDER(void* object, uint8_t** der) {
    uint32_t length = 0;
    Guarded([&] {
        HxCrypt::CCert* cert = Live(object);
        return cert && der && Put(cert->getEncoded(), der, &length);
    });
    return length;
}

extern "C" TarvBool32 ShowCertificate(void* owner, void* object) {
    return Guarded([&] {
        HxCrypt::CCert* cert = Live(object);
        if (!cert || !gViewer) return false;
        return gViewer(owner, cert->getEncoded(), TessaryViewerOptions{});
    });
}

extern "C" uint32_t TessaryReserved() {
    return 0;
}

struct Procs {
    TarvProc procs[22];
    Procs() {
        using P = TarvProc;
        for (unsigned n = 1; n <= 22; ++n)
            procs[n - 1] = CryptoEntry(n) ? CryptoEntry(n) : reinterpret_cast<P>(&TessaryReserved);
        procs[6] = reinterpret_cast<P>(&CanSavePasswords);
        procs[7] = reinterpret_cast<P>(&GetSavedPassword);
        procs[8] = reinterpret_cast<P>(&SavePassword);
        procs[9] = reinterpret_cast<P>(&RemoveSavedPassword);
        procs[16] = reinterpret_cast<P>(&NewCertificate);
        procs[17] = reinterpret_cast<P>(&ReleaseObject);
        procs[18] = reinterpret_cast<P>(&GetCertificateDER);
        procs[19] = reinterpret_cast<P>(&ShowCertificate);
    }
};

} // namespace

const TarvProc* TessaryCryptoProcs() {
    static const Procs procs;
    return procs.procs;
}

void SetCertificateViewer(TessaryViewerProc viewer) {
    gViewer = viewer;
}
