// Points TARVIX_HOME at a test's own profile folder and puts the old value back afterwards,
// so no test writes into the user's real profile or leaves the variable to the next test.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

class ScopedProfile {
public:
    ScopedProfile() {
        if (const char* old = std::getenv("TARVIX_HOME")) saved_ = old;
    }
    explicit ScopedProfile(const std::string& folder) : ScopedProfile() { Use(folder); }
    ~ScopedProfile() { Restore(); }
    ScopedProfile(const ScopedProfile&) = delete;
    ScopedProfile& operator=(const ScopedProfile&) = delete;

    void Use(const std::string& folder) { setenv("TARVIX_HOME", folder.c_str(), 1); }
    void Restore() {
        if (saved_)
            setenv("TARVIX_HOME", saved_->c_str(), 1);
        else
            unsetenv("TARVIX_HOME");
    }

private:
    std::optional<std::string> saved_;
};
