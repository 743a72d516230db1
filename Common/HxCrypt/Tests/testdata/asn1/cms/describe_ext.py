#!/usr/bin/python3
# Prints what asn1crypto reads in the policy, name-constraint, access and distribution-point
# extensions of a DER certificate, one fact a line, for the extension codec tests.
import ipaddress
import sys
from asn1crypto import x509


def name(g):
    if g.name == 'directory_name':
        return 'dir ' + g.chosen.untag().dump().hex().upper()
    if g.name == 'ip_address':
        n = ipaddress.ip_network(g.chosen.native)
        return 'ip %s %s' % (n.network_address, n.netmask)
    return g.name + ' ' + str(g.native)


cert = x509.Certificate.load(open(sys.argv[1], 'rb').read())
for ext in cert['tbs_certificate']['extensions']:
    kind, v = ext['extn_id'].native, ext['extn_value'].parsed
    if kind == 'certificate_policies':
        for p in v:
            print('policy', p['policy_identifier'].dotted)
            for q in p['policy_qualifiers'] if p['policy_qualifiers'].native else []:
                if q['policy_qualifier_id'].native == 'certification_practice_statement':
                    print('cps', q['qualifier'].native)
                else:
                    print('notice', q['qualifier']['explicit_text'].native)
    elif kind == 'policy_mappings':
        for m in v:
            print('mapping', m['issuer_domain_policy'].dotted, m['subject_domain_policy'].dotted)
    elif kind == 'policy_constraints':
        r, i = v['require_explicit_policy'].native, v['inhibit_policy_mapping'].native
        print('constraints', -1 if r is None else r, -1 if i is None else i)
    elif kind == 'inhibit_any_policy':
        print('inhibit', v.native)
    elif kind == 'name_constraints':
        for which in ('permitted_subtrees', 'excluded_subtrees'):
            for s in v[which] if v[which].native else []:
                print(which.split('_')[0], name(s['base']))
    elif kind == 'authority_information_access':
        for a in v:
            print('access', a['access_method'].dotted, a['access_location'].native)
    elif kind == 'crl_distribution_points':
        for dp in v:
            for g in dp['distribution_point'].chosen if dp['distribution_point'].native else []:
                print('dp', name(g))
            if dp['reasons'].native:
                print('reasons', ' '.join(sorted(dp['reasons'].native)))
            for g in dp['crl_issuer'] if dp['crl_issuer'].native else []:
                print('issuer', name(g))
