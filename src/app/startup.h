// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every run sets up once, before anything else: the tag-name table and the
// scanner kind, then the clipboard formats in a fixed order, so that every run
// gives every format the same id. The window module shares the program's core
// library and so these tables; it sets up nothing of its own.

namespace varnel {

void InitialiseVarnel();

}  // namespace varnel
