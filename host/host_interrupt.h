// The host's pending-interrupt flag: nonzero once the user has pressed Ctrl-C during a call.
// Long computations watch it and end early; the host itself then raises its interrupt when
// the call returns, as it does after any built-in function.
#ifndef HOST_HOST_INTERRUPT_H
#define HOST_HOST_INTERRUPT_H

namespace host {

const volatile int* interruptFlag();

}  // namespace host

#endif
