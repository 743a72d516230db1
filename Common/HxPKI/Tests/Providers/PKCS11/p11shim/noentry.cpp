// A shared library that is no Cryptoki module: it has no C_GetFunctionList.
extern "C" __attribute__((visibility("default"))) int p11shim_not_a_module() {
    return 0;
}
