// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where Varnel's own files are: found from the running program's folder, so an
// installation works from any prefix without help from the environment. The
// build tree stages them in the same places around the program.

#include <string>

namespace varnel {

// The folder of the window module and the core library (lib/varnel/ beside
// the program's bin/); empty when the program's own path cannot be read.
std::string PrivateLibraryFolder();
// The folder of the user guide's pages (share/varnel/), which Help and Get
// More Converters open; not share/doc/, which a minimal system leaves out.
std::string GuideFolder();

}  // namespace varnel
