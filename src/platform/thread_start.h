// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every thread the program starts is started here: with the ending signals
// blocked, so that only threads that never write a temporary file's slot
// behind the handler's back take them, and with a failure to start reported
// as a failure with a message rather than a std::system_error.

#include <functional>
#include <thread>

namespace varnel {

// Starts `work` on a thread of its own, joined when the result goes. Fails with
// "Cannot start a thread. <reason>" when the system gives none.
std::jthread StartThread(std::function<void()> work);

// Throws the failure StartThread gives when the system has no thread for it.
[[noreturn]] void FailThreadStart(int error);

// For tests: the next `starts` threads start, and every one after fails as
// if the system had none to give; a negative count lets every thread start.
void FailThreadStartsAfter(long starts);

}  // namespace varnel
