// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/batch_run.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>

#include "app/convert.h"
#include "app/page_file.h"
#include "export/scanner_catalogue.h"
#include "platform/errors.h"
#include "platform/thread_start.h"
#include "text/file_io.h"
#include "text/tab_expansion.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

std::string Argument(const TArguments& arguments, size_t index) {
  return index < arguments.size() ? arguments[index] : std::string();
}

// Lines on which a NUL byte ends the text the scanner sees.
int LinesCutAtNul(const TLineStore& lines) {
  int count = 0;
  for (int i = 0; i < lines.LineCount(); ++i) {
    if (lines.LineAt(i).find('\0') != std::string_view::npos) ++count;
  }
  return count;
}

// Bytes of a UTF-8 text that stand for no character, in the part of each line
// that reaches the page, and the lines they are on.
struct TInvalidBytes {
  size_t bytes = 0;
  size_t lines = 0;
};
TInvalidBytes InvalidUtf8(const TLineStore& lines) {
  TInvalidBytes invalid;
  for (int i = 0; i < lines.LineCount(); ++i) {
    const std::string_view line = lines.LineAt(i);
    const size_t count = CountInvalidUtf8(line.substr(0, line.find('\0')));
    invalid.bytes += count;
    if (count > 0) ++invalid.lines;
  }
  return invalid;
}

// Standard input, read whole, into the lines; its encoding is chosen as a
// file's is.
void LoadStandardInput(TLineStore& lines, TEncodingChoice encoding) {
  auto text = std::make_shared<std::string>(ReadStandardInput());
  const TTextEncoding chosen = ChooseEncoding(*text, encoding);
  const size_t size = text->size();
  lines.AssignText(std::move(text), size);
  lines.SetEncoding(chosen);
}

void ApplyPageOptions(TExporterHTML& exporter, const TPageOptions& page) {
  exporter.SetCreateHTMLFragment(page.fragment);
  exporter.SetAsciiOnly(page.fragment);
  exporter.SetInlineStyles(page.inlineStyles);
  exporter.SetScheme(page.scheme);
  exporter.SetLineNumbers(page.lineNumbers);
}

// The warnings about a text to convert, to be shown once it is converted;
// `about` names the file when many are.
std::string Warnings(const TLineStore& lines, TEncodingChoice encoding, const std::string& about) {
  std::ostringstream text;
  const std::string prefix = about.empty() ? "varnel: warning: " : "varnel: warning: \"" + QuotedName(about) + "\": ";
  if (const int cut = LinesCutAtNul(lines)) {
    text << prefix << "text after a NUL byte is left out on " << cut << " lines\n";
  }
  // Auto takes UTF-8 without a byte-order mark only for well-formed text.
  const bool mayHoldInvalid = encoding == TEncodingChoice::Utf8 || StartsWithByteOrderMark(lines.LineAt(0));
  if (lines.Encoding() == TTextEncoding::Utf8 && mayHoldInvalid) {
    if (const TInvalidBytes invalid = InvalidUtf8(lines); invalid.bytes > 0) {
      text << prefix << invalid.bytes << " bytes that are not UTF-8 are shown as U+FFFD on " << invalid.lines
           << " lines\n";
    }
  }
  return text.str();
}

std::string EmptyInputMessage(const std::string& input) {
  if (input == kStandardStream) return "varnel: nothing to convert: standard input is empty\n";
  return "varnel: nothing to convert: \"" + QuotedName(input) + "\" is empty\n";
}

// Runs a conversion step and turns its failure into the one line users see.
template <class Step>
bool Reported(std::ostream& err, const std::string& input, Step step) {
  try {
    step();
    return true;
  } catch (const EAbort&) {
    err << EmptyInputMessage(input);
  } catch (const Exception& e) {
    err << "varnel: " << e.Message() << '\n';
  } catch (const std::bad_alloc&) {
    err << "varnel: Out of memory\n";
  } catch (const std::exception& e) {
    err << "varnel: " << e.what() << '\n';
  } catch (...) {
    err << "varnel: Unknown failure\n";
  }
  return false;
}

}  // namespace

std::string TrimArgument(const std::string& argument) {
  size_t begin = 0;
  size_t end = argument.size();
  while (begin < end && static_cast<unsigned char>(argument[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(argument[end - 1]) <= 32) --end;
  return argument.substr(begin, end - begin);
}

bool IsBatchRun(const TArguments& arguments) {
  return !TrimArgument(Argument(arguments, 0)).empty() || !TrimArgument(Argument(arguments, 1)).empty();
}

int RunBatch(const std::string& input, const std::string& output, TClipboard& clipboard, std::ostream& err,
             TEncodingChoice encoding, const TPageOptions& options) {
  const bool converted = Reported(err, input, [&] {
    const std::unique_ptr<TCustomScanner> scanner =
        MakeScanner(ChooseLanguage(options.language, input, options.embedded));
    TExporterHTML exporter;
    TLineStore source;
    if (input == kStandardStream) {
      LoadStandardInput(source, encoding);
    } else {
      source.LoadFile(input, encoding);
    }
    if (options.tabSize > 0) ExpandTabs(source, options.tabSize);
    ApplyPageOptions(exporter, options);
    // What the warnings need of the source, which is let go as soon as the
    // page is made: the page file is written and flushed after that.
    const std::string warnings = Warnings(source, encoding, {});
    const std::string title = options.title ? *options.title : kConvertTitle;

    // A file is written while the page is made. One that cannot be created
    // fails the run only once the page is on the clipboard, as Convert then
    // Save would. A blank output name names no file: the page stays on the
    // clipboard.
    std::optional<TPageFile> file;
    std::exception_ptr cannotCreate;
    if (output != kStandardStream && !TrimArgument(output).empty()) {
      try {
        file.emplace(output);
      } catch (const Exception&) {
        cannotCreate = std::current_exception();
      }
    }
    exporter.SetStream(file ? &*file : nullptr);
    ExportPage(exporter, *scanner, source, title);
    source.RemoveAllLines();
    // The page file gets the exporter's page as it is: the output editor of
    // Convert would take it as its lines and save it unchanged, since the
    // page's only line breaks are CR LF.
    exporter.PutOnClipboard(clipboard);
    if (cannotCreate) std::rethrow_exception(cannotCreate);
    if (file) {
      file->Commit(exporter.Output());
    } else if (output == kStandardStream) {
      WriteToDescriptor(STDOUT_FILENO, exporter.Output(), "standard output");
    }
    err << warnings;
  });
  return converted ? 0 : 1;
}

int RunBatch(const TArguments& arguments, TClipboard& clipboard, std::ostream& err, TEncodingChoice encoding) {
  return RunBatch(Argument(arguments, 0), Argument(arguments, 1), clipboard, err, encoding, {});
}

std::string OutputNameFor(const std::string& file, const std::string& folder) {
  fs::path name = fs::path(file).filename();
  if (name.empty() || name == "." || name == "..") return {};
  name.replace_extension(".html");
  return (fs::path(folder) / name).string();
}

int RunMany(const std::vector<std::string>& files, const std::string& folder, std::ostream& err,
            TEncodingChoice encoding, const TPageOptions& options, unsigned workers) {
  // Every output name first: a clash fails the run before anything is written.
  std::vector<std::string> outputs;
  std::map<std::string, size_t> byOutput;
  const auto key = [](const std::string& path) { return fs::path(AbsolutePath(path)).lexically_normal().string(); };
  for (size_t i = 0; i < files.size(); ++i) {
    outputs.push_back(OutputNameFor(files[i], folder));
    if (outputs[i].empty()) {
      err << "varnel: \"" << QuotedName(files[i]) << "\" names no file to convert\n";
      return 1;
    }
    const auto [at, added] = byOutput.emplace(key(outputs[i]), i);
    if (!added) {
      err << "varnel: \"" << QuotedName(files[at->second]) << "\" and \"" << QuotedName(files[i])
          << "\" would both be written to \"" << QuotedName(outputs[i]) << "\"; nothing was written\n";
      return 1;
    }
  }
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    err << "varnel: Cannot create folder \"" << QuotedName(AbsolutePath(folder)) << "\". " << error.message() << '\n';
    return 1;
  }

  // Each worker has its own scanner and writer.
  if (workers == 0) workers = UsableCores();
  workers = static_cast<unsigned>(std::min<size_t>(workers, files.size()));
  // A worker keeps one scanner per language it met.
  struct TWorker {
    std::map<const TScannerClass*, std::unique_ptr<TCustomScanner>> scanners;
    TExporterHTML exporter;
  };
  std::vector<std::unique_ptr<TWorker>> crew;
  for (unsigned w = 0; w < workers; ++w) {
    auto worker = std::make_unique<TWorker>();
    worker->exporter.SetAsPlainText(true);
    worker->exporter.SetTitle(options.title ? *options.title : kConvertTitle);
    ApplyPageOptions(worker->exporter, options);
    crew.push_back(std::move(worker));
  }

  std::vector<std::string> reports(files.size());
  std::vector<char> failed(files.size(), 0);
  std::atomic<size_t> next{0};
  const auto work = [&](TWorker& worker) {
    for (size_t i = next++; i < files.size(); i = next++) {
      std::ostringstream report;
      const bool converted = Reported(report, files[i], [&] {
        TLineStore lines;
        lines.LoadFile(files[i], encoding);
        if (options.tabSize > 0) ExpandTabs(lines, options.tabSize);
        const TScannerClass* language = &ChooseLanguage(options.language, files[i], options.embedded);
        std::unique_ptr<TCustomScanner>& scanner = worker.scanners[language];
        if (!scanner) scanner = MakeScanner(*language);
        UseScanner(worker.exporter, *scanner);
        worker.exporter.ExportAllLines(&lines);
        TFileReplacer file(outputs[i]);
        file.Write(worker.exporter.Output());
        file.Commit();
        report << Warnings(lines, encoding, files[i]);
      });
      failed[i] = converted ? 0 : 1;
      reports[i] = report.str();
    }
  };
  {
    std::vector<std::jthread> threads;
    try {
      for (unsigned w = 1; w < workers; ++w) threads.push_back(StartThread([&work, &worker = *crew[w]] { work(worker); }));
    } catch (const Exception& e) {
      // The workers already started finish the file in hand and take no other.
      next = files.size();
      threads.clear();
      err << "varnel: " << e.Message() << '\n';
      return 1;
    }
    work(*crew[0]);
  }

  int status = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    err << reports[i];
    if (failed[i]) status = 1;
  }
  return status;
}

int PrintOut(std::string_view text, std::ostream& err) {
  try {
    WriteToDescriptor(STDOUT_FILENO, text, "standard output");
    return 0;
  } catch (const Exception& e) {
    err << "varnel: " << e.Message() << '\n';
    return 1;
  }
}

}  // namespace varnel
