// "TessaryCrypto" (versions 0 and 1; "$TessaryCrypto" when another plug-in took the name): the
// plug-in's certificate and crypto services for other plug-ins.  Byte ranges are a pointer and
// a 32-bit length; outputs are host memory the caller frees (TarvSupport entry 3).  Every entry
// answers 0 on failure and raises nothing.  Certificate objects are made by entry 17 and are
// valid until entry 18 releases them; digests are named "SHA1", "MD2", "MD4", "MD5", "SHA256",
// "SHA384", "SHA512" or "RIPEMD160" (case counts); RC4 key sizes are bytes, 1 to 256.
#pragma once
#include "TarvBase.h"
#include "TarvCabHFT.h"
#include "TarvTextHFT.h"

#include <cstdint>

namespace TarvTessaryCrypto {
enum Entry : unsigned {
    kGenerateWrappedKey = 1,  // (size, cert, len, out key, out len, out wrapped, out len)
    kDecryptRC4 = 2,          // (data, len, key, len, out, out len)
    kUnwrapAndEncryptRC4 = 3, // (data, len, wrapped key, len, PKCS#8 key, len, out, out len)
    kGetCertificateInfo = 4,  // (cert, len, cabinet)
    kVerifyCertificateSignature = 5, // (cert, len, SubjectPublicKeyInfo, len)
    kComputeDigest = 6,              // (data, len, out, out len, digest name)
    kCanSavePasswords = 7,           // ()
    kGetSavedPassword = 8,           // (id, user text, password text): both set
    kSavePassword = 9,               // (user text, password text, out id)
    kRemoveSavedPassword = 10,       // (id)
    kComputeHMAC = 11,               // (digest name, key, len, data, len, out, out len)
    kVerifySignature = 12,           // (signature, len, data, len, digest name, key cabinet)
    kDSASignatureFromDER = 13,       // (DER, len, out 40 bytes, out len)
    kDSASignatureToDER = 14,         // (40 bytes, len, out DER, out len)
    kGenerateRC4Key = 15,            // (size, out key, out len)
    kEncryptForCertificate = 16,     // (data, len, cert, len, out, out len)
    kNewCertificate = 17,            // (DER, len) -> object or null
    kReleaseObject = 18,             // (object)
    kGetCertificateDER = 19,         // (object, out DER) -> length
    kShowCertificate = 20,           // (owner, object)
    kReserved21 = 21,
    kReserved22 = 22,
};
using Bytes = const uint8_t*;
using OutBytes = uint8_t**;
using GenerateWrappedKeyProc = TarvBool32 (*)(int32_t size, Bytes cert, uint32_t certLength,
                                              OutBytes key, uint32_t* keyLength, OutBytes wrapped,
                                              uint32_t* wrappedLength);
using DecryptRC4Proc = TarvBool32 (*)(Bytes data, uint32_t length, Bytes key, uint32_t keyLength,
                                      OutBytes out, uint32_t* outLength);
using UnwrapAndEncryptRC4Proc = TarvBool32 (*)(Bytes data, uint32_t length, Bytes wrapped,
                                               uint32_t wrappedLength, Bytes privateKey,
                                               uint32_t privateKeyLength, OutBytes out,
                                               uint32_t* outLength);
using GetCertificateInfoProc = TarvBool32 (*)(Bytes cert, uint32_t length, TarvCab info);
using VerifyCertificateSignatureProc = TarvBool32 (*)(Bytes cert, uint32_t length, Bytes key,
                                                      uint32_t keyLength);
using ComputeDigestProc = TarvBool32 (*)(Bytes data, uint32_t length, OutBytes out,
                                         uint32_t* outLength, const char* digest);
using CanSavePasswordsProc = TarvBool32 (*)();
using GetSavedPasswordProc = TarvBool32 (*)(const char* id, TarvText user, TarvText password);
using SavePasswordProc = TarvBool32 (*)(TarvText user, TarvText password, char** id);
using RemoveSavedPasswordProc = TarvBool32 (*)(const char* id);
using ComputeHMACProc = TarvBool32 (*)(const char* digest, Bytes key, uint32_t keyLength,
                                       Bytes data, uint32_t length, OutBytes out,
                                       uint32_t* outLength);
using VerifySignatureProc = TarvBool32 (*)(Bytes signature, uint32_t signatureLength, Bytes data,
                                           uint32_t length, const char* digest, TarvCab key);
using DSASignatureProc = TarvBool32 (*)(Bytes in, uint32_t length, OutBytes out,
                                        uint32_t* outLength);
using GenerateRC4KeyProc = TarvBool32 (*)(int32_t size, OutBytes key, uint32_t* keyLength);
using EncryptForCertificateProc = TarvBool32 (*)(Bytes data, uint32_t length, Bytes cert,
                                                 uint32_t certLength, OutBytes out,
                                                 uint32_t* outLength);
using NewCertificateProc = void* (*)(Bytes der, uint32_t length);
using ReleaseObjectProc = void (*)(void* object);
using GetCertificateDERProc = uint32_t (*)(void* object, OutBytes der);
using ShowCertificateProc = TarvBool32 (*)(void* owner, void* object);
using ReservedProc = uint32_t (*)();
} // namespace TarvTessaryCrypto
