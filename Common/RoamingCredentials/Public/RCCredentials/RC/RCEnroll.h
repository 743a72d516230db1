// Enrollment: the registry of enrollment mechanisms by name, the interface each mechanism
// implements, HTML-form enrollment, and the lookup of the page on which a user enrolls.
#pragma once
#include <HxPKI/Context.h>
#include <HxPKI/URL.h>
#include <HxUtil/Allocator.h>
#include <HxUtil/Base.h>
#include <HxUtil/VirtualDestructor.h>

#include <RC/Enroll.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace RC {

class RCServerProxy;

enum EnrollState : int32_t {
    Done = 0,              // the server answered "OK"
    ContinueInBand = 1,    // goes on; the challenge's form is in band
    ContinueOutOfBand = 2, // goes on; the form is not in band
    Aborted = 3,           // "Abort", or the user cancelled
};

class IEnroll : public HxUtil::VirtualDestructor {
public:
    virtual HxUtil::STLBasicString GetMechanism() const = 0;
    // The first exchange of an enrollment session.
    virtual EnrollState Start() = 0;
    // The page the server's challenge named; empty until Start succeeded.
    virtual HxUtil::STLBasicString GetEnrollURL() const = 0;
    // A further exchange in the same session.
    virtual EnrollState Poll() = 0;
    // The token issued when the enrollment finished, or null; the mechanism keeps it.
    virtual const SecurityToken* GetEnrollToken() const = 0;
};

using EnrollCreateFn = void (*)(std::unique_ptr<IEnroll>& result, HxPKI::Context& context,
                                const HxUtil::STLBasicString& name, const HxPKI::URL& server);

// The process-wide registry; made on first use and never destroyed (in the process's own
// memory, so that it outlives the host's).
class EnrollFactory {
public:
    // Makes the registry and registers the built-in mechanisms.
    static void Init();
    // A name registered already keeps its first function.
    static void Register(const HxUtil::STLBasicString& name, EnrollCreateFn create);
    // Exact, byte for byte.
    static bool IsRegistered(const HxUtil::STLBasicString& name);
    // A name that is not registered: SimpleException 0x22000035.
    static std::unique_ptr<IEnroll> Create(HxPKI::Context& context, const HxUtil::STLBasicString& name,
                                           const HxPKI::URL& server);

private:
    static EnrollFactory& Instance();
    std::map<std::string, EnrollCreateFn> creators_;
};

inline constexpr const char* kHTMLFormsEnrollment = "urn:orvane:names:tarvix:security:enrollment:htmlForms:1.0";

// Enrollment on a web page of the enrollment server.  Failures of Start and Poll reach the
// caller as SimpleException 0x21000038 with the reason as its cause; the user's cancel
// returns Aborted.
class HTMLEnrollHandler : public HxUtil::CBase, public IEnroll {
public:
    HTMLEnrollHandler(HxPKI::Context& context, const HxUtil::STLBasicString& mechanism, const HxPKI::URL& server);
    HTMLEnrollHandler(const HTMLEnrollHandler& other);
    HTMLEnrollHandler& operator=(const HTMLEnrollHandler&) = delete;

    HxUtil::STLBasicString GetMechanism() const override { return mechanism_; }
    EnrollState Start() override;
    HxUtil::STLBasicString GetEnrollURL() const override { return pageURL_; }
    // Refused (with 0x10000001 as the cause) until a Start succeeded.
    EnrollState Poll() override;
    const SecurityToken* GetEnrollToken() const override { return token_.get(); }
    virtual HTMLEnrollHandler* Clone() const;

    static void Register();
    static void Create(std::unique_ptr<IEnroll>& result, HxPKI::Context& context, const HxUtil::STLBasicString& name,
                       const HxPKI::URL& server);

protected:
    // One Enroll exchange over the main context, the answer read and checked.
    virtual EnrollResponse Exchange(const HxUtil::STLBasicString& sessionId);

private:
    EnrollState DoStart();
    EnrollState DoPoll();

    HxPKI::Context* context_;
    soap* main_ = nullptr;
    soap* utility_ = nullptr;
    HxUtil::STLBasicString mechanism_;
    HxPKI::URL server_;
    HxUtil::STLBasicString sessionId_;
    HxUtil::STLBasicString pageURL_;
    int32_t inBand_ = 0;
    EnrollState state_ = Aborted;
    Owned<SecurityToken> token_;
};

// The enrollment page of the proxy's server: the page of the first enrollment server of a
// registered mechanism whose Start succeeds, in the server's order; empty when none.  Raises
// only when the configuration cannot be fetched.
HxUtil::STLBasicString LookUpEnrollURL(HxPKI::Context& context, RCServerProxy& proxy);

} // namespace RC
