// SPDX-License-Identifier: GPL-3.0-or-later
// The window module as the program sees it: found where the program looks, and
// sharing the program's core library, so that a clipboard format is the same
// format on both sides of the module's entry points. This test is built like
// the program (the core library, no Qt), sits beside it and loads the real
// module the way the program does.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/gui_module.h"
#include "app/install_layout.h"
#include "app/startup.h"
#include "app/system_clipboard.h"
#include "platform/clipboard.h"
#include "text/editor_model.h"

namespace varnel {
namespace {

// The build tree stages both where an installation puts them, relative to the program.
TEST(Module, ItAndTheGuideAreWhereTheProgramLooks) {
  EXPECT_TRUE(std::filesystem::is_regular_file(PrivateLibraryFolder() + "/" + kGuiModuleFile)) << PrivateLibraryFolder();
  EXPECT_TRUE(std::filesystem::is_regular_file(PrivateLibraryFolder() + "/libvarnel_core.so")) << PrivateLibraryFolder();
  EXPECT_TRUE(std::filesystem::is_regular_file(GuideFolder() + "/user-guide.html")) << GuideFolder();
}

TEST(Module, KnowsEveryClipboardFormatTheProgramRegisters) {
  InitialiseVarnel();
  // Names the module never registers itself. Were its core a copy of its own,
  // it would know neither, and both would land in the one unnamed format.
  const TClipFormat first = RegisterClipboardFormat("Varnel Probe One");
  const TClipFormat second = RegisterClipboardFormat("Varnel Probe Two");

  const auto open = reinterpret_cast<VarnelOpenSystemClipboard>(FindGuiFunction("varnel_open_system_clipboard"));
  const auto close = reinterpret_cast<VarnelCloseSystemClipboard>(FindGuiFunction("varnel_close_system_clipboard"));
  ASSERT_TRUE(open && close) << "no window module in " << PrivateLibraryFolder();
  const TClipboardHandle clipboard(open(), close);
  ASSERT_NE(clipboard, nullptr);

  struct Case {
    TClipFormat format;
    std::string bytes;
  };
  const Case cases[] = {
      {CF_TEXT, "plain text"},
      {EditorBlockFormat(), std::string("\x01", 1) + "a block"},
      {RegisterClipboardFormat("HTML Format"), "Version:0.9"},
      {first, "the first probe"},
      {second, "the second probe"},
  };
  {
    TClipboardOpener opened(*clipboard);
    clipboard->Clear();
    for (const Case& c : cases) clipboard->SetData(c.format, MakeClipBytes(c.bytes));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.format) + " \"" + ClipboardFormatName(c.format) + "\"");
    const TClipBytes bytes = clipboard->GetData(c.format);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(*bytes, c.bytes);
  }
}

}  // namespace
}  // namespace varnel
