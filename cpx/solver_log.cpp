/*
 * Passes log text on line by line, to a callback or to stdout, and can silence descriptor 1 for a
 * scope. Text emitted on the thread that built the router goes out at once; other threads' lines
 * wait in pending_ until that thread next calls emit or flush.
 */
#include "cpx/solver_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace cpx {

LogRouter::LogRouter(LogFunction fn, void* handle, bool enabled)
    : fn_(fn), handle_(handle), enabled_(enabled), owner_(std::this_thread::get_id()) {}

// Lines still pending go out only if the owner thread destroys the router.
LogRouter::~LogRouter() { flush(); }

void LogRouter::emit(const char* text) {
    if (!enabled_ || !text) return;
    std::vector<std::string> lines;
    std::string current;
    for (const char* p = text; *p; ++p) {
        current += *p;
        if (*p == '\n') {
            lines.push_back(current);
            current.clear();
        }
    }
    // A message is one line at least, even when CBC leaves off its final break.
    if (!current.empty() || lines.empty()) lines.push_back(current + "\n");

    if (std::this_thread::get_id() != owner_) {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.insert(pending_.end(), lines.begin(), lines.end());
        return;
    }
    // Lines that waited go out before the newer message.
    flush();
    for (const std::string& line : lines) deliver(line);
}

void LogRouter::flush() {
    if (std::this_thread::get_id() != owner_) return;
    std::vector<std::string> lines;
    {
        // Delivery happens after the lock is released, so a callback that emits again does not
        // meet a held mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        lines.swap(pending_);
    }
    for (const std::string& line : lines) deliver(line);
}

void LogRouter::deliver(const std::string& line) {
    if (fn_) {
        fn_(handle_, line.c_str());
    } else {
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    }
}

int ForwardingHandler::print() {
    router_->emit(messageBuffer());
    return 0;
}

SilencedStdout::SilencedStdout() {
    // Text buffered earlier must reach the real stdout before descriptor 1 is redirected.
    std::cout.flush();
    std::fflush(stdout);
    int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devnull < 0) return;
    saved_ = ::dup(1);
    if (saved_ >= 0 && ::dup2(devnull, 1) < 0) {
        ::close(saved_);
        saved_ = -1;
    }
    ::close(devnull);
}

SilencedStdout::~SilencedStdout() {
    if (saved_ < 0) return;
    // What CBC left in the buffers belongs to the silenced stretch.
    std::cout.flush();
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
}

}  // namespace cpx
