// What the plug-ins need of the host beyond the MEX interface: its Ctrl-C flag, and warnings
// whose text is shown as given.
#include <csignal>
#include <type_traits>

#include "host/host_api.h"
#include "host/host_arrays.h"
#include "host/host_interrupt.h"
#include "host/host_warning.h"

#ifdef MATLAB_MEX_FILE
namespace host {

// MATLAB documents no way for a plug-in to notice Ctrl-C, so under MATLAB the flag stays
// clear and long calls end by their own limits.
const volatile int* interruptFlag() {
    static const volatile int never = 0;
    return &never;
}

void clearInterrupt() {}

}  // namespace host
#else
// Octave counts Ctrl-C presses here and acts on them at its next check. (Its other flag,
// octave_signal_caught, is also set by SIGCHLD, which every child process that ends sends.)
extern "C" {
extern sig_atomic_t octave_interrupt_state;
}

static_assert(std::is_same<sig_atomic_t, int>::value, "the flag is read as an int");

namespace host {

const volatile int* interruptFlag() { return &octave_interrupt_state; }

void clearInterrupt() { octave_interrupt_state = 0; }

}  // namespace host
#endif

namespace host {

void warning(const char* id, const char* text) {
    // warning(id, "%s", text): the identifier, and the text untouched by format directives.
    // A warning the user turned into an error ends the call from inside "warning".
    mxArray* args[3] = {mxCreateString(id), mxCreateString("%s"), mxCreateString(text)};
    callHost("warning", args);
}

}  // namespace host
