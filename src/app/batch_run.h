#pragma once
// The unattended run: `varnel INPUT [OUTPUT]` converts a file with no window.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clipboard.h"
#include "platform/text_encoding.h"

namespace varnel {

// The arguments as the shell gives them, without the program name.
using TArguments = std::vector<std::string>;

// Without the blanks and control characters (codes 32 and below) at both ends.
std::string TrimArgument(const std::string& argument);

// A run converts when the first or the second argument is more than blanks.
bool IsBatchRun(const TArguments& arguments);

// Loads the input, converts it, leaves the page on the clipboard and saves it
// to the output. Returns the exit status: 0 when the job was done (with no
// output named, the page put on the clipboard), else 1 after one line on `err`.
// The input's text is read in the encoding the choice gives it.
int RunBatch(const TArguments& arguments, TClipboard& clipboard, std::ostream& err,
             TEncodingChoice encoding = TEncodingChoice::Auto);

// Writes the text to standard output. Returns the exit status: 0, or 1 after
// one line on `err` when the text could not be written whole.
int PrintOut(std::string_view text, std::ostream& err);

}  // namespace varnel
