// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The unattended run: `varnel INPUT [OUTPUT]` converts a file with no window,
// `varnel -d DIR FILE...` many files.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "platform/clipboard.h"
#include "platform/text_encoding.h"

namespace varnel {

// Gives the writer the page's shape; the title, the tab size and the
// language are the caller's to apply.
void ApplyPageOptions(TExporterHTML& exporter, const TPageOptions& page);

// Without the blanks and control characters (codes 32 and below) at both ends.
std::string TrimArgument(const std::string& argument);

// A run converts when the first or the second argument is more than blanks.
bool IsBatchRun(const TArguments& arguments);

// Standard input or output, named on the command line.
inline constexpr const char* kStandardStream = "-";

// Loads the input, converts it, leaves the page on the clipboard and saves it
// to the output. Returns the exit status: 0 when the job was done (with no
// output named, the page put on the clipboard), else 1 after one line on `err`.
// The input's text is read in the encoding the choice gives it. An input of
// "-" is standard input; an output of "-" is standard output, written as a
// stream, and the page then goes on `clipboard` all the same: the caller gives
// one that is no desktop's. An output that is the input file (by a link, or
// standard output redirected to it) fails before anything is opened.
int RunBatch(const std::string& input, const std::string& output, TClipboard& clipboard, std::ostream& err,
             TEncodingChoice encoding, const TPageOptions& page);
int RunBatch(const TArguments& arguments, TClipboard& clipboard, std::ostream& err,
             TEncodingChoice encoding = TEncodingChoice::Auto);

// Writes the text to standard output. Returns the exit status: 0, or 1 after
// one line on `err` when the text could not be written whole.
int PrintOut(std::string_view text, std::ostream& err);

// Converts every file into `folder`/<its name with the extension .html>, with
// up to `workers` files at a time (0: one per core it may use), and no clipboard. Two files
// that would give one output name fail the run before anything is written. A
// file whose output is an input file (its own, or another's through a link)
// fails before any page is written, and one whose output is there and is no
// regular file fails as it comes. Each failure gives one line on `err`, in the
// order of the files, and does not stop the others; returns 1 when any file
// failed, else 0.
int RunMany(const std::vector<std::string>& files, const std::string& folder, std::ostream& err,
            TEncodingChoice encoding, const TPageOptions& page, unsigned workers = 0);

// The output name RunMany gives a file.
std::string OutputNameFor(const std::string& file, const std::string& folder);

}  // namespace varnel
