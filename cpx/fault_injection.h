// Test builds only: make a named layer operation fail with a given code.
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
#endif

namespace cpx {

// True, with the code, when a fault for operation fires now. Always false in builds
// without fault injection.
bool faultFires(const char* operation, int* code);

}  // namespace cpx

#endif
