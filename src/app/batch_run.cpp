// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/batch_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>
#include <utility>

#include "app/convert.h"
#include "app/page_file.h"
#include "app/system_clipboard.h"
#include "export/scanner_catalogue.h"
#include "platform/errors.h"
#include "platform/thread_start.h"
#include "text/file_identity.h"
#include "text/file_io.h"
#include "text/tab_expansion.h"
#include "text/text_findings.h"
#include "text/text_lines.h"

namespace varnel {
namespace {

// A read text's lines as the export reads them: four bytes a line, unless the
// tabs are to be expanded, which writes lines anew.
class TExportText {
 public:
  TExportText(std::string bytes, TEncodingChoice encoding, const std::string& failure, int tabSize) {
    if (tabSize > 0) {
      store_.emplace();
      store_->LoadText(std::move(bytes), encoding, failure);
      ExpandTabs(*store_, tabSize);
    } else {
      text_.emplace(std::move(bytes), encoding, failure);
    }
  }
  const TLineSource& Lines() const { return store_ ? static_cast<const TLineSource&>(*store_) : *text_; }
  bool FromUtf16() const { return store_ ? store_->ReadFromUtf16() : text_->ReadFromUtf16(); }

 private:
  std::optional<TLineStore> store_;
  std::optional<TTextLines> text_;
};

namespace fs = std::filesystem;

std::string Argument(const TArguments& arguments, size_t index) {
  return index < arguments.size() ? arguments[index] : std::string();
}


// An output that is not replaced but written in place: standard output, a
// name of a descriptor, or a file that is there and is no regular file.
bool IsStreamOutput(const std::string& output) {
  if (output == kStandardStream) return true;
  if (TrimArgument(output).empty()) return false;
  struct stat info {};
  return stat(output.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// The file a command-line name stands for, "-" being the standard descriptor
// `standard`; none for a blank name, which names no file.
std::optional<TFileIdentity> IdentityOfArgument(const std::string& name, int standard) {
  if (name == kStandardStream) return IdentityOfDescriptor(standard);
  if (TrimArgument(name).empty()) return std::nullopt;
  return IdentityOfName(name);
}

// "1 line", "2 lines".
std::string Counted(size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The warnings about a text to convert, to be shown once it is converted;
// `about` names the file when many are.
std::string Warnings(const TLineSource& lines, bool fromUtf16, TEncodingChoice encoding, const std::string& about) {
  if (const auto whole = lines.WholeBlock(); whole && PlainAscii(*whole)) return {};
  std::ostringstream text;
  const std::string prefix = about.empty() ? "varnel: warning: " : "varnel: warning: \"" + QuotedName(about) + "\": ";
  if (const TFinding cut = LinesCutAtNul(lines)) {
    text << prefix << "text after a NUL byte is left out on " << Counted(cut.count, "line", "lines") << '\n';
  }
  if (const TFinding controls = ControlCharacters(lines)) {
    text << prefix
         << Counted(controls.count, "control character is shown as a symbol", "control characters are shown as symbols")
         << ", the first on line " << controls.firstLine << '\n';
  }
  if (const TFinding replaced = ReplacedCharacters(lines)) {
    // A UTF-16 text's are units, as its other warning says.
    const bool one = replaced.count == 1;
    text << prefix << replaced.count << ' ' << (fromUtf16 ? "unit" : "character")
         << (one ? " that is a C1 control" : "s that are C1 controls") << ", U+FFFE or U+FFFF " << (one ? "is" : "are")
         << " shown as U+FFFD, the first on line " << replaced.firstLine << '\n';
  }
  if (lines.Encoding() == TTextEncoding::Utf8) {
    // Auto takes UTF-8 without a byte-order mark only for well-formed text.
    const bool mayHoldInvalid = encoding == TEncodingChoice::Utf8 || StartsWithByteOrderMark(lines.LineAt(0));
    if (fromUtf16) {
      // What was no character in the UTF-16 text is a bad byte in its UTF-8 form.
      if (const TFinding invalid = InvalidUtf8(lines)) {
        text << prefix << Counted(invalid.count, "unit that is", "units that are") << " not UTF-16 "
             << (invalid.count == 1 ? "is" : "are") << " shown as U+FFFD, the first on line " << invalid.firstLine
             << '\n';
      }
    } else if (mayHoldInvalid) {
      if (const TFinding invalid = InvalidUtf8(lines)) {
        text << prefix << Counted(invalid.count, "byte that is", "bytes that are") << " not UTF-8 "
             << (invalid.count == 1 ? "is" : "are") << " shown as U+FFFD on "
             << Counted(invalid.lines, "line", "lines") << '\n';
      }
    }
  } else if (encoding == TEncodingChoice::Auto) {
    if (const TFinding bad = AlmostUtf8(lines)) {
      text << prefix << "read as Windows-1252, since line " << bad.firstLine
           << " is not UTF-8; to read the text as UTF-8, use -e utf-8\n";
    }
  }
  return text.str();
}

// Runs a conversion step and turns its failure into the one line users see;
// `about` names the file when many are, for messages that name none.
template <class Step>
bool Reported(std::ostream& err, const std::string& about, Step step) {
  const std::string unnamed = about.empty() ? "varnel: " : "varnel: \"" + QuotedName(about) + "\": ";
  try {
    step();
    return true;
  } catch (const EOutOfMemory& e) {
    err << unnamed << e.Message() << '\n';
  } catch (const Exception& e) {
    err << "varnel: " << e.Message() << '\n';
  } catch (const std::bad_alloc&) {
    err << unnamed << "Out of memory\n";
  } catch (const std::exception& e) {
    err << unnamed << e.what() << '\n';
  } catch (...) {
    err << unnamed << "Unknown failure\n";
  }
  return false;
}

}  // namespace

void ApplyPageOptions(TExporterHTML& exporter, const TPageOptions& page) {
  exporter.SetCreateHTMLFragment(page.fragment);
  exporter.SetAsciiOnly(page.fragment);
  exporter.SetInlineStyles(page.inlineStyles);
  exporter.SetScheme(page.scheme);
  exporter.SetLineNumbers(page.lineNumbers);
}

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
  // Looked at before anything is opened: the page would be written over the
  // text it is made of, or (on a stream) appended to the file being read.
  const std::optional<TFileIdentity> target = IdentityOfArgument(output, STDOUT_FILENO);
  const std::optional<TFileIdentity> source = IdentityOfArgument(input, STDIN_FILENO);
  if (target && source && WritingOverwrites(*target, *source)) {
    err << "varnel: ";
    if (output == kStandardStream) {
      err << "standard output";
    } else {
      err << '"' << QuotedName(output) << '"';
    }
    err << " is the input file; nothing was written\n";
    return 1;
  }
  bool readerGone = false;
  const bool converted = Reported(err, {}, [&] {
    try {
      std::unique_ptr<TCustomScanner> scanner;
      TExporterHTML exporter;
      ApplyPageOptions(exporter, options);
      const std::string title = options.title ? *options.title : kConvertTitle;
      const auto useLanguage = [&](const TScannerClass& automatic) {
        scanner = MakeScanner(ChooseLanguage(options.language, automatic, options.embedded));
        SetUpExport(exporter, *scanner, title);
      };
      // A name that says nothing of the language leaves it to the text's first
      // and last lines, so the page's head waits for the text.
      if (!TextChoosesLanguage(options.language, input)) useLanguage(LanguageForFile(input));
      // Only a desktop's clipboard outlives the run: any other is not worth
      // holding the whole page for, which then goes to its file or stream as
      // it is made and is let go of.
      const bool desktop = IsDesktopClipboard(clipboard);
      exporter.SetKeepPage(desktop);

      // A stream is opened before the input is read, so that its reader has
      // the page's head while a slow writer still writes the text; a file is
      // opened once the text is read, so that a file that cannot be read
      // leaves no trace.
      std::optional<TPageFile> file;
      std::exception_ptr cannotCreate;
      const auto openOutput = [&] {
        if (file || cannotCreate) return;
        try {
          if (output == kStandardStream) {
            file.emplace(STDOUT_FILENO, "standard output");
          } else if (!TrimArgument(output).empty()) {
            file.emplace(output);
          }
        } catch (const Exception&) {
          cannotCreate = std::current_exception();
        }
      };
      const auto startStream = [&] {
        if (!IsStreamOutput(output)) return;
        openOutput();
        if (!scanner || !file || !file->InOrder()) return;
        if (std::optional<std::string> header = exporter.HeaderOfAnyText()) file->TakeAhead(std::move(*header));
      };
      const bool fromStandardInput = input == kStandardStream;
      std::string bytes = fromStandardInput ? ReadStandardInput(startStream) : ReadWholeFile(input, startStream);
      const std::string failure = fromStandardInput ? std::string("Cannot read standard input. ")
                                                    : "Cannot open file \"" + QuotedName(AbsolutePath(input)) + "\". ";
      std::optional<TExportText> text;
      text.emplace(std::move(bytes), encoding, failure, options.tabSize);
      if (!scanner) useLanguage(LanguageForFile(input, text->Lines()));
      // What the warnings need of the source, which is let go as soon as the
      // page is made: the page file is written and flushed after that.
      const std::string warnings = Warnings(text->Lines(), text->FromUtf16(), encoding, {});

      // A file is written while the page is made. One that cannot be created
      // fails the run only once the page is on the clipboard, as Convert then
      // Save would. A blank output name names no file: the page stays on the
      // clipboard.
      openOutput();
      exporter.SetStream(file ? &*file : nullptr);
      exporter.ExportText(&text->Lines());  // set up above, before the text was read
      text.reset();
      // The page file gets the exporter's page as it is: the output editor of
      // Convert would take it as its lines and save it unchanged, since the
      // page's only line breaks are CR LF.
      if (desktop) exporter.PutOnClipboard(clipboard);
      if (cannotCreate) std::rethrow_exception(cannotCreate);
      if (file) file->Commit(exporter.PageSize());
      err << warnings;
    } catch (const EReaderGone&) {
      // The reader has what it wanted (`| head`): the run ends quietly.
      readerGone = true;
    }
  });
  return converted || readerGone ? 0 : 1;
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
  // A name that names no file fails only itself.
  std::vector<std::string> outputs;
  std::vector<std::string> reports(files.size());
  std::vector<char> failed(files.size(), 0);
  std::map<std::string, size_t> byOutput;
  const auto key = [](const std::string& path) { return fs::path(AbsolutePath(path)).lexically_normal().string(); };
  for (size_t i = 0; i < files.size(); ++i) {
    outputs.push_back(OutputNameFor(files[i], folder));
    if (outputs[i].empty()) {
      reports[i] = "varnel: \"" + QuotedName(files[i]) + "\" names no file to convert\n";
      failed[i] = 1;
      continue;
    }
    const auto [at, added] = byOutput.emplace(key(outputs[i]), i);
    if (!added) {
      err << "varnel: \"" << QuotedName(files[at->second]) << "\" and \"" << QuotedName(files[i])
          << "\" would both be written to \"" << QuotedName(outputs[i]) << "\"; nothing was written\n";
      return 1;
    }
  }
  // No page is written over an input, its own or, through a link, another's:
  // that file fails before any page is written, since another worker may not
  // have read its text yet.
  std::vector<std::optional<TFileIdentity>> inputs(files.size());
  std::map<std::pair<dev_t, ino_t>, size_t> inputByFile;
  for (size_t i = 0; i < files.size(); ++i) {
    inputs[i] = IdentityOfName(files[i]);
    if (inputs[i]) inputByFile.emplace(std::pair(inputs[i]->device, inputs[i]->inode), i);
  }
  for (size_t i = 0; i < files.size(); ++i) {
    const std::optional<TFileIdentity> output = failed[i] ? std::nullopt : IdentityOfName(outputs[i]);
    if (!output) continue;
    size_t input = i;
    if (!inputs[i] || !output->SameFile(*inputs[i])) {
      const auto found = inputByFile.find(std::pair(output->device, output->inode));
      if (found == inputByFile.end()) continue;
      input = found->second;
    }
    if (!WritingOverwrites(*output, *inputs[input])) continue;
    failed[i] = 1;
    reports[i] = input == i ? "varnel: \"" + QuotedName(files[i]) + "\" is its own output; it was not converted\n"
                            : "varnel: \"" + QuotedName(files[i]) + "\": its output \"" + QuotedName(outputs[i]) +
                                  "\" is the input file \"" + QuotedName(files[input]) + "\"; it was not converted\n";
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
    worker->exporter.SetKeepPage(false);
    worker->exporter.SetTitle(options.title ? *options.title : kConvertTitle);
    ApplyPageOptions(worker->exporter, options);
    crew.push_back(std::move(worker));
  }

  std::atomic<size_t> next{0};
  const auto work = [&](TWorker& worker) {
    for (size_t i = next++; i < files.size(); i = next++) {
      if (failed[i]) continue;
      std::ostringstream report;
      const bool converted = Reported(report, files[i], [&] {
        const TExportText text(ReadWholeFile(files[i]), encoding,
                               "Cannot open file \"" + QuotedName(AbsolutePath(files[i])) + "\". ", options.tabSize);
        const TScannerClass* language =
            &ChooseLanguage(options.language, LanguageForFile(files[i], text.Lines()), options.embedded);
        std::unique_ptr<TCustomScanner>& scanner = worker.scanners[language];
        if (!scanner) scanner = MakeScanner(*language);
        // The folder is made only for a page to write.
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) {
          throw Exception("Cannot create folder \"" + QuotedName(AbsolutePath(folder)) + "\". " + error.message());
        }
        // The page goes to its file as it is made, and only a few MiB of it
        // are held at a time.
        // Only a regular file: a FIFO would hold the run up until a reader
        // came, and a stream would take every page.
        TPageFile file(outputs[i], TReplaceTarget::RegularFile);
        worker.exporter.SetStream(&file);
        try {
          UseScanner(worker.exporter, *scanner);
          worker.exporter.ExportText(&text.Lines());
        } catch (...) {
          worker.exporter.SetStream(nullptr);
          throw;
        }
        worker.exporter.SetStream(nullptr);
        file.Commit(worker.exporter.PageSize());
        report << Warnings(text.Lines(), text.FromUtf16(), encoding, files[i]);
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
  } catch (const EReaderGone&) {
    return 0;  // `varnel --help | head -3` has what it wanted
  } catch (const Exception& e) {
    err << "varnel: " << e.Message() << '\n';
    return 1;
  }
}

}  // namespace varnel
