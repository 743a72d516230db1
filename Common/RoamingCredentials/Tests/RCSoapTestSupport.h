// Test support: a booted host, a PKI context with its utility SOAP context, and XML helpers.
#pragma once
#include <HxPKI/Context.h>
#include <HxPKI/Library.h>
#include <HxUtil/MemBlob.h>
#include <RC/SoapContext.h>
#include <RC/SoapErrors.h>

#include <TestHost.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace rctest {

class SoapTest : public ::testing::Test {
protected:
    void SetUp() override {
        tarv::testing::BootHost();
        HxPKI::Initialize();
        pki = std::make_unique<HxPKI::Context>();
        ctx = RC::GetSoapContext(*pki, "utility_SOAP", 0);
    }
    void TearDown() override {
        pki.reset();
        HxPKI::Terminate();
    }

    template <class T> std::string Write(T* value, const char* name) {
        HxUtil::CMemBlob xml = RC::WriteSoapXml(ctx, value, name);
        return std::string(reinterpret_cast<const char*>(xml.Data()), xml.Size());
    }
    template <class T> void Read(const std::string& xml, const char* name, T* value) {
        HxUtil::CMemBlob bytes(xml.data(), static_cast<uint32_t>(xml.size()));
        RC::ParseSoapXml(ctx, bytes, name, value);
    }

    std::unique_ptr<HxPKI::Context> pki;
    soap* ctx = nullptr;
};

inline HxUtil::CMemBlob Blob(const std::string& s) {
    return HxUtil::CMemBlob(s.data(), static_cast<uint32_t>(s.size()));
}
inline std::string Str(const HxUtil::IConstMem& b) {
    return std::string(reinterpret_cast<const char*>(b.Data()), b.Size());
}

// The texts of a roaming exception's message.
inline std::string MessageOf(const RC::SoapException& e) {
    return std::string(HxUtil::ToString(e.GetMessage()).c_str());
}

#define EXPECT_SOAP_ERROR(statement, text)                                                  \
    do {                                                                                    \
        try {                                                                               \
            statement;                                                                      \
            ADD_FAILURE() << "no SoapException";                                            \
        } catch (const RC::SoapException& e) {                                              \
            EXPECT_EQ(e.GetKind(), 2);                                                      \
            EXPECT_EQ(rctest::MessageOf(e), text);                                          \
        }                                                                                   \
    } while (0)

#define EXPECT_SIMPLE(statement, code)                                                      \
    do {                                                                                    \
        try {                                                                               \
            statement;                                                                      \
            ADD_FAILURE() << "no SimpleException";                                          \
        } catch (const HxUtil::SimpleException& e) {                                        \
            EXPECT_EQ(e.Code(), static_cast<uint32_t>(code));                               \
        }                                                                                   \
    } while (0)

} // namespace rctest
