#include "LdapLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace Qvkline {
namespace {

template <class F> bool Resolve(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(library, name));
    return out != nullptr;
}

const LdapLibrary* Load() {
    // The names the build linked against; liblber comes with libldap.
    void* library = dlopen(TARV_LDAP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static LdapLibrary l;
    const bool all = Resolve(library, "ldap_initialize", l.initialize) &&
                     Resolve(library, "ldap_set_option", l.set_option) &&
                     Resolve(library, "ldap_get_option", l.get_option) &&
                     Resolve(library, "ldap_sasl_bind_s", l.sasl_bind_s) &&
                     Resolve(library, "ldap_search_ext_s", l.search_ext_s) &&
                     Resolve(library, "ldap_first_entry", l.first_entry) &&
                     Resolve(library, "ldap_first_attribute", l.first_attribute) &&
                     Resolve(library, "ldap_next_attribute", l.next_attribute) &&
                     Resolve(library, "ldap_get_values_len", l.get_values_len) &&
                     Resolve(library, "ldap_value_free_len", l.value_free_len) &&
                     Resolve(library, "ldap_memfree", l.memfree) &&
                     Resolve(library, "ldap_msgfree", l.msgfree) &&
                     Resolve(library, "ldap_unbind_ext_s", l.unbind_ext_s) &&
                     Resolve(library, "ber_free", l.ber_free) &&
                     Resolve(library, "ber_sockbuf_ctrl", l.ber_sockbuf_ctrl) &&
                     Resolve(library, "ber_sockbuf_add_io", l.ber_sockbuf_add_io) &&
                     Resolve(library, "ldap_err2string", l.err2string);
    // The library stays loaded for the process: connections of other threads may use it.
    return all ? &l : nullptr;
}

} // namespace

const LdapLibrary* Ldap() {
    static std::once_flag once;
    static const LdapLibrary* library = nullptr;
    std::call_once(once, [] { library = Load(); });
    return library;
}

} // namespace Qvkline
