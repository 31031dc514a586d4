// Octave counts Ctrl-C presses here and acts on them at its next check. (Its other flag,
// octave_signal_caught, is also set by SIGCHLD, which every child process that ends sends.)
#include <csignal>
#include <type_traits>

#include "host/host_interrupt.h"

extern "C" {
extern sig_atomic_t octave_interrupt_state;
}

static_assert(std::is_same<sig_atomic_t, int>::value, "the flag is read as an int");

namespace host {

const volatile int* interruptFlag() { return &octave_interrupt_state; }

}  // namespace host
