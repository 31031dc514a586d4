/*
 * Backs the host's interrupt flag with one variable that tests set and callers read through a
 * pointer.
 */
#include "tests/testhost/test_interrupt.h"

#include "host/host_interrupt.h"

namespace {

volatile int pendingInterrupt = 0;

}  // namespace

namespace testhost {

void setInterrupt(bool pending) { pendingInterrupt = pending ? 1 : 0; }

}  // namespace testhost

namespace host {

const volatile int* interruptFlag() { return &pendingInterrupt; }

}  // namespace host
