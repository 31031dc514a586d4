// Test builds only (the cpx_hooked library): make a named layer operation fail with a given
// code, and count what is open. The library the plug-ins load has none of this, and there
// faultFires() is a constant false the compiler drops.
//
// An armed fault fires once, on the call after `skip` further calls of that operation.
// Operations that return a handle fail with a null handle and the code in their status;
// CPXgetstat, CPXgetsubstat and CPXgetmipitcnt return the code as their value;
// CPXgeterrorstring writes nothing and returns null; the others return the code and do
// nothing else (a failed CPXfreeprob or CPXcloseCPLEX leaves its object open).
#ifndef CPX_FAULT_INJECTION_H
#define CPX_FAULT_INJECTION_H

#ifdef CPX_FAULT_INJECTION
void cpxInjectFault(const char* operation, int code, int skip = 0);
void cpxClearFaults();
// Closes every environment still open, with its problems; returns how many there were.
int cpxCloseAllEnvironments();

// For leak checks: environments and problems currently open.
extern "C" int CPXopenenvcount(void);
extern "C" int CPXopenprobcount(void);
#endif

namespace cpx {

// True, with the code, when a fault for operation fires now.
#ifdef CPX_FAULT_INJECTION
bool faultFires(const char* operation, int* code);
#else
constexpr bool faultFires(const char*, int*) { return false; }
#endif

}  // namespace cpx

#endif
