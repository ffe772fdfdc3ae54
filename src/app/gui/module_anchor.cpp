// SPDX-License-Identifier: GPL-3.0-or-later
// The module is made of varnel_gui_objects, taken whole; this file only gives it a source.
