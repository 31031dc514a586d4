// The test host's side of what the plug-ins need beyond the MEX interface.
#include "host/host_api.h"
#include "host/host_interrupt.h"
#include "host/host_warning.h"
#include "tests/testhost/test_interrupt.h"

namespace {

volatile int pendingInterrupt = 0;

}  // namespace

namespace testhost {

void setInterrupt(bool pending) { pendingInterrupt = pending ? 1 : 0; }

}  // namespace testhost

namespace host {

const volatile int* interruptFlag() { return &pendingInterrupt; }

void clearInterrupt() { pendingInterrupt = 0; }

void warning(const char* id, const char* text) { mexWarnMsgIdAndTxt(id, "%s", text); }

}  // namespace host
