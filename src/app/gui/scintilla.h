// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// QScintilla's headers. They use Qt's keyword macros, which Varnel's build
// turns off; here alone they stand for their Q_ forms.

#pragma push_macro("signals")
#pragma push_macro("slots")
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qsciscintilla.h>
#include <Qsci/qsciscintillabase.h>
#pragma pop_macro("slots")
#pragma pop_macro("signals")

#include <cstddef>

// The loader SCI_CREATELOADER returns: a document not yet shown in any view,
// which one other thread may fill before it is shown (ConvertToDocument gives
// the pointer for SCI_SETDOCPOINTER). QScintilla ships no header for it; this
// is Scintilla's interface, its three methods in their order, under its own
// name, so that the sanitizer's type check knows it for the library's.
class ILoader {
 public:
  virtual int Release() = 0;
  // A status: 0 when the data was added.
  virtual int AddData(const char* data, std::ptrdiff_t length) = 0;
  virtual void* ConvertToDocument() = 0;
};
