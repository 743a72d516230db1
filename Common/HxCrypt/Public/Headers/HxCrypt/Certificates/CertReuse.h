// Certificates decoded once per piece of work.  While a scope is open on a thread, every
// certificate made there from the same bytes shares one decoded implementation, as copies of
// one certificate do; closing the outermost scope lets them go.  One thread at a time: a scope
// opened on another thread meanwhile reuses nothing.
#pragma once

namespace HxCrypt {

class CCertReuseScope {
public:
    CCertReuseScope();
    ~CCertReuseScope();
    CCertReuseScope(const CCertReuseScope&) = delete;
    CCertReuseScope& operator=(const CCertReuseScope&) = delete;

private:
    bool outermost_;
};

} // namespace HxCrypt
