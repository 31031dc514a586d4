/*
 * Writes the line exactly as given, adding no newline, and flushes standard output after each one.
 */
#include "cpx/environment.h"

#include <cstdio>

namespace cpx {

void say(const Environment& env, const std::string& line) {
    if (env.logFunction) {
        env.logFunction(env.logHandle, line.c_str());
    } else {
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    }
}

}  // namespace cpx
