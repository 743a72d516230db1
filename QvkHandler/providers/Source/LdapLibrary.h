// The LDAP client library, loaded when an LDAP address is first fetched: a run that fetches
// nothing over LDAP never maps it (nor the TLS and SASL libraries it brings).
#pragma once
#include <lber.h>
#include <ldap.h>

namespace Qvkline {

struct LdapLibrary {
    decltype(&::ldap_initialize) initialize;
    decltype(&::ldap_set_option) set_option;
    decltype(&::ldap_get_option) get_option;
    decltype(&::ldap_sasl_bind_s) sasl_bind_s;
    decltype(&::ldap_search_ext_s) search_ext_s;
    decltype(&::ldap_first_entry) first_entry;
    decltype(&::ldap_first_attribute) first_attribute;
    decltype(&::ldap_next_attribute) next_attribute;
    decltype(&::ldap_get_values_len) get_values_len;
    decltype(&::ldap_value_free_len) value_free_len;
    decltype(&::ldap_memfree) memfree;
    decltype(&::ldap_msgfree) msgfree;
    decltype(&::ldap_unbind_ext_s) unbind_ext_s;
    decltype(&::ber_free) ber_free;
    decltype(&::ber_sockbuf_ctrl) ber_sockbuf_ctrl;
    decltype(&::ber_sockbuf_add_io) ber_sockbuf_add_io;
    decltype(&::ldap_err2string) err2string;
};

// The library's entries, loaded on the first call; null when it cannot be loaded.
const LdapLibrary* Ldap();

} // namespace Qvkline
