// The host's pending-interrupt flag: nonzero once the user has pressed Ctrl-C during a call.
// Long computations watch it and end early; the host itself then raises its interrupt when
// the call returns, as it does after any built-in function.
#ifndef HOST_HOST_INTERRUPT_H
#define HOST_HOST_INTERRUPT_H

namespace host {

const volatile int* interruptFlag();
// Takes the pending interrupt back, for a computation that answered it by returning early
// with what it had: the host then returns the outputs instead of raising the interrupt.
void clearInterrupt();

}  // namespace host

#endif
