// What the engine's sources share: texts, errors, the stored-ID cabinets of the handler
// preferences and the signed bytes as a data source.
#pragma once
#include "QvkHandler/Engine.h"
#include "QvkHandler/EngineGlobal.h"
#include "QvkHandler/Utf8Texts.h"

#include "CHxCab.h"
#include "CHxText.h"
#include "Errors.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/Cab.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/Text.h>

#include <TarvSigRecords.h>

#include <RizOre/SigDict/ByteRange.h>

#include <string>
#include <vector>

namespace QvkHandler {

// Pointer entries of host cabinets: the cabinet owns the object and deletes it through the
// procedure when the entry or the cabinet goes.
void PutPointerEntry(TarvCab cab, const char* key, const char* typeName, void* pointer,
                     TarvCabDestroyProc destroy);
void* GetPointerEntry(TarvCab cab, const char* key, const char* typeName);
constexpr const char* kSigSessionKey = "QvkHandler:HxPKISigSession";
constexpr const char* kSigSessionType = "HxPKI::IDocSigSession*";
constexpr const char* kVerSessionKey = "QvkHandler:HxPKIVerSession";
constexpr const char* kVerSessionType = "HxPKI::IDocVerSession*";

// The text entry of a cabinet as UTF-8 ("" when absent); the cabinet keeps its text.
std::string TextEntry(const CHxCab& cab, const char* key);
std::string TextEntry(const CHxCab& cab, int32_t index);
// The UTF-8 bytes of a text entry, in a wiped buffer (empty when absent or not a text).
osutil::SecretBytes SecretEntry(const CHxCab& cab, const char* key);
// The text of the plug-in's string of that name ("" when it has none).
std::string ResourceText(const char* name);
// general_error with the plug-in's string of that name.
[[noreturn]] void ThrowGeneral(const char* name, int32_t line);
// A question in an alert under the plug-in's title, its two buttons labelled with the strings
// of those names: the button pressed (1 or 2).  Host errors raise.
int32_t AskInAlert(const CHxText& message, const char* first, const char* second, int32_t icon);

// The handler preferences' keys of the stored default and last-used IDs of a use ("" for a
// use other than 0, 1 and 2).
const char* DefaultKey(int32_t use);
const char* LastUsedKey(int32_t use);
// Whether the cabinet stored under key names the digital ID ("CertSHA1" and "CredProvider").
bool StoredIDMatches(const char* key, const HxPKI::Credential& id);
void StoreID(const char* key, const HxPKI::Credential& id);
void RemoveStoredID(const char* key);
// Whether the certificate's key usage allows the use: signing and certifying need
// digitalSignature or nonRepudiation, encryption keyEncipherment; no key usage allows all.
bool UsageAllows(const HxCrypt::CCert& cert, int32_t use);
// The stored "CertSHA1" under key (empty when none).
HxUtil::CMemBlob StoredDigest(const char* key);
HxUtil::CMemBlob CertSHA1(const HxPKI::Credential& id);

// The engine's source of the signed bytes of a byte-range record: the signature layer's
// cursor, read from the host in chunks of kSignedBytesChunk bytes and served in pieces of at
// most the size asked.
using CRizOreDataSource = CByteRangeDataSource;

} // namespace QvkHandler
