// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include "platform/clipboard.h"
#include "export/scanner_catalogue.h"
#include "text/editor_model.h"

namespace varnel {

// Called once, before the window module runs, so the module shares these registrations. The
// clipboard format is registered in the same place in every run, so it gets the same id each time.
void InitialiseVarnel() {
  RegisterScannerModules();
  EditorBlockFormat();
  RegisterClipboardFormat("HTML Format");
}

}  // namespace varnel
