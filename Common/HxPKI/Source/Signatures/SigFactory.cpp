// The registries of signature creators and parsers.
#include <HxPKI/Errors.h>
#include <HxPKI/SigFactory.h>

#include "SigInternal.h"

#include <HxUtil/Allocator.h>
#include <HxUtil/Base.h>
#include <HxUtil/Exception.h>

#include <memory>
#include <utility>

namespace HxPKI {
namespace {

// Maps a signature kind to the functions that make its creator and its parser. Initialize must
// come before registration, which throws without the maps, whereas a lookup without them finds
// nothing. Create and CreateParser call the function found, and Holds wraps a parser into a
// yes-or-no check. The maps are shared by the whole process and have no lock, so fill them before
// other threads look kinds up. The helpers at the end serve error translation and size estimates.
constexpr const char* kFile = "SigFactory";

using CreatorMap = HxUtil::STLMap<int32_t, SigCreatorFunction>;
using ParserMap = HxUtil::STLMap<int32_t, SigParserFunction>;

CreatorMap* gCreators = nullptr;
ParserMap* gParsers = nullptr;

// A missing map, an unknown kind and a null function all give null, so callers need a single test.
template <class Map> typename Map::mapped_type Find(const Map* map, int32_t kind) {
    if (map) {
        auto it = map->find(kind);
        if (it != map->end() && it->second) return it->second;
    }
    return nullptr;
}

} // namespace

void SigFactory::Initialize() {
    // The maps are tested separately, so a repeated call keeps what is already registered.
    if (!gCreators) gCreators = HxUtil::HostNew<CreatorMap>();
    if (!gParsers) gParsers = HxUtil::HostNew<ParserMap>();
}

void SigFactory::Terminate() {
    HxUtil::Destroy(std::exchange(gCreators, nullptr));
    HxUtil::Destroy(std::exchange(gParsers, nullptr));
}

bool SigFactory::IsInitialized() {
    return gCreators && gParsers;
}

void SigFactory::RegisterCreator(int32_t kind, SigCreatorFunction function) {
    if (!gCreators) Throw(kErrInternal, kFile, __LINE__);
    // emplace does not overwrite: a second function for the same kind is ignored.
    gCreators->emplace(kind, function);
}

void SigFactory::RegisterParser(int32_t kind, SigParserFunction function) {
    if (!gParsers) Throw(kErrInternal, kFile, __LINE__);
    gParsers->emplace(kind, function);
}

ISigCreator* SigFactory::Create(int32_t kind, const HxCrypt::CCert& cert, HxCrypt::IPrivateKey* key,
                                const HxCrypt::CAlgorithmID& digestAlgorithm) {
    SigCreatorFunction function = Find(gCreators, kind);
    if (!function) {
        // Create takes over the key when called. With no function to pass it to, it must be freed
        // here before the throw.
        delete key;
        Throw(kErrNoSigFormat, kFile, __LINE__);
    }
    return function(cert, key, digestAlgorithm);
}

ISigParser* SigFactory::CreateParser(int32_t kind, const HxUtil::CMemBlob& signatureValue,
                                     HxUtil::IDataSource& signedData) {
    SigParserFunction function = Find(gParsers, kind);
    if (!function) Throw(kErrNoSigFormat, kFile, __LINE__);
    return function(kind, signatureValue, signedData);
}

bool SigFactory::Holds(int32_t kind, const HxUtil::CMemBlob& signatureValue,
                       HxUtil::IDataSource& signedData, const HxCrypt::CCert& signer) {
    try {
        HxCrypt::CPublicKey key = signer.getPublicKey();
        // An earlier reader may have left the source at its end, and the check has to start from
        // the first byte.
        signedData.Rewind();
        const std::unique_ptr<ISigParser> parser(CreateParser(kind, signatureValue, signedData));
        return parser && parser->Verify(key) == 0;
    } catch (const HxUtil::CErr&) {
        // A missing format, an undecodable value or an unsuitable key thus counts as not holding;
        // exceptions of other types pass through.
        return false;
    }
}

// --- shared helpers ---

void RaiseAs(uint32_t code, const char* file, int32_t line) {
    try {
        // Rethrows the exception being handled just to sort it by type. Outside a handler there is
        // nothing to rethrow, and the program would terminate.
        throw;
    } catch (const HxUtil::SimpleException& e) {
        HxUtil::ThrowChained(code, file, line, e.Innermost());
    } catch (const HxUtil::ChainedException& e) {
        HxUtil::ThrowChained(code, file, line, e);
    } catch (...) {
        throw HxUtil::SimpleException(code, file, line);
    }
}

bool HasCode(const HxUtil::ChainedException& e, uint32_t code) {
    auto* simple = dynamic_cast<const HxUtil::SimpleException*>(&e);
    return simple && simple->Code() == code;
}

// Counts one tag byte and the length field, which is one byte below 128 and otherwise one byte
// plus the length's own bytes: 127 gives 129, 128 gives 131, 256 gives 260.
uint32_t DerElementSize(uint32_t n) {
    if (n < 0x80) return 2 + n;
    if (n < 0x100) return 3 + n;
    if (n < 0x10000) return 4 + n;
    if (n < 0x1000000) return 5 + n;
    return 6 + n;
}

} // namespace HxPKI
