// The exception of a signing server that cannot serve the client: protocol versions that do
// not meet, neither server signing nor credential exchange, no known authentication or
// enrollment mechanism, or no decryption.
#pragma once
#include <HxUtil/Exception.h>
#include <HxUtil/Iterator.h>

#include <RC/MessageValue.h>
#include <RC/SoapTypes.h>

#include <cstdint>
#include <utility>

namespace RC {

// Carries the details of a client and server mismatch from the throwing code to whoever reports
// it. The abstract class gives handlers one read-only view, selected by GetKind, and the Impl
// class holds the values behind it. A constructor takes the details of one sort of mismatch:
// version ranges, numeric parameters or name lists. The getters outside that sort still work and
// give zeros or empty ranges, so read the kind first.
class CapabilityMismatchException : public HxUtil::CErr {
public:
    // The kinds of mismatch; the error display picks its message by them.
    enum Kind : int32_t {
        kVersion = 0,
        kNoService = 1,      // neither server signing nor credential exchange
        kEnrollProtocol = 2,
        kAuthMechanism = 3,
        kDecrypt = 4,
    };
    using Names = HxUtil::CIterator<const RCString>;

    using HxUtil::CErr::CErr;
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    virtual int32_t GetKind() const = 0;
    // The pair is lowest version first, highest second, and the same holds for the server's pair.
    virtual std::pair<float, float> GetClientVersions() const = 0;
    virtual std::pair<float, float> GetServerVersions() const = 0;
    virtual int32_t GetParam1() const = 0;
    virtual int32_t GetParam2() const = 0;
    virtual int32_t GetParam3() const = 0;
    // The name iterators point into lists held by the exception, so use them only while that
    // object lives, and take both ends from the same object.
    virtual Names ClientEnrollProtocolsBegin() const = 0;
    virtual Names ClientEnrollProtocolsEnd() const = 0;
    virtual Names ServerEnrollProtocolsBegin() const = 0;
    virtual Names ServerEnrollProtocolsEnd() const = 0;
    virtual Names ClientMechanismsBegin() const = 0;
    virtual Names ClientMechanismsEnd() const = 0;
    virtual Names ServerMechanismsBegin() const = 0;
    virtual Names ServerMechanismsEnd() const = 0;
};

class CapabilityMismatchExceptionImpl final : public CapabilityMismatchException {
public:
    using NameList = HxUtil::STLVector<RCString>;

    // Four floats stand side by side, so swapped arguments still compile. With 1.0f, 1.1f, 2.0f,
    // 3.0f the client pair reads {1.0, 1.1} and the server pair {2.0, 3.0}: the ranges do not
    // meet, as 1.1 is below 2.0.
    CapabilityMismatchExceptionImpl(int32_t kind, float clientMin, float clientMax, float serverMin,
                                    float serverMax, const char* file, int32_t line);
    CapabilityMismatchExceptionImpl(int32_t kind, int32_t param1, int32_t param2, const char* file,
                                    int32_t line);
    // Kind 2 fills the enrollment-protocol lists, any other kind the mechanism lists.
    CapabilityMismatchExceptionImpl(int32_t kind, Names clientBegin, const Names& clientEnd,
                                    Names serverBegin, const Names& serverEnd, const char* file,
                                    int32_t line);
    // The name lists are copied along, so iterators taken from the source do not belong to the
    // copy.
    CapabilityMismatchExceptionImpl(const CapabilityMismatchExceptionImpl& other) = default;

    HxUtil::ChainedException* Clone() const override;
    // Another capability mismatch of the same kind.
    bool Matches(const HxUtil::ChainedException* other) const override;
    int32_t GetKind() const override { return kind_; }
    std::pair<float, float> GetClientVersions() const override { return {clientMin_, clientMax_}; }
    std::pair<float, float> GetServerVersions() const override { return {serverMin_, serverMax_}; }
    int32_t GetParam1() const override { return param1_; }
    int32_t GetParam2() const override { return param2_; }
    int32_t GetParam3() const override { return param3_; }
    Names ClientEnrollProtocolsBegin() const override { return Begin(clientEnroll_); }
    Names ClientEnrollProtocolsEnd() const override { return End(clientEnroll_); }
    Names ServerEnrollProtocolsBegin() const override { return Begin(serverEnroll_); }
    Names ServerEnrollProtocolsEnd() const override { return End(serverEnroll_); }
    Names ClientMechanismsBegin() const override { return Begin(clientMechanisms_); }
    Names ClientMechanismsEnd() const override { return End(clientMechanisms_); }
    Names ServerMechanismsBegin() const override { return Begin(serverMechanisms_); }
    Names ServerMechanismsEnd() const override { return End(serverMechanisms_); }

private:
    // Wraps the vector's position in the iterator type of the interface, which keeps the container
    // out of the callers' sight. For an empty list Begin equals End, and a loop over it does
    // nothing.
    static Names Begin(const NameList& list) { return PositionIn<RCString>(list.begin()); }
    static Names End(const NameList& list) { return PositionIn<RCString>(list.end()); }

    // The initializers here and below give a defined zero to the fields a constructor has no
    // argument for.
    int32_t kind_ = 0;
    float clientMin_ = 0, clientMax_ = 0, serverMin_ = 0, serverMax_ = 0;
    int32_t param1_ = 0, param2_ = 0, param3_ = 0;
    NameList clientEnroll_, serverEnroll_, clientMechanisms_, serverMechanisms_;
};

} // namespace RC
