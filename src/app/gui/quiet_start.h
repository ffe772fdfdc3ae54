// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window program that works says nothing on stderr.

namespace varnel {

// Must run before the application object exists. Gives the session the
// private runtime folder it lacks where XDG_RUNTIME_DIR is not set, the same
// one Qt would pick, so that Qt has nothing to warn about; and lets through
// only Qt's warnings and errors, not its information and debugging output
// (among them the web engine's start-up report and sandbox notice), and of
// the web engine's own log only its fatal errors.
void QuietenStartup();

}  // namespace varnel
