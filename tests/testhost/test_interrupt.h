// The test host's interrupt flag, set by a test as Ctrl-C would set the real host's.
#ifndef TESTS_TESTHOST_TEST_INTERRUPT_H
#define TESTS_TESTHOST_TEST_INTERRUPT_H

namespace testhost {

void setInterrupt(bool pending);

}  // namespace testhost

#endif
