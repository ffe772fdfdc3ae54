#include "app/batch_run.h"

#include <unistd.h>

#include <ostream>

#include "app/convert.h"
#include "platform/errors.h"
#include "scan/html_scanner.h"
#include "text/file_io.h"

namespace varnel {
namespace {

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

int RunBatch(const TArguments& arguments, TClipboard& clipboard, std::ostream& err, TEncodingChoice encoding) {
  const std::string input = Argument(arguments, 0);
  const std::string output = Argument(arguments, 1);
  try {
    THTMLScanner scanner;
    TExporterHTML exporter;
    TEditorModel source;
    TEditorModel page;
    source.Lines().LoadFile(input, encoding);
    // What the warnings need of the source, which is let go once the page is made.
    const int cut = LinesCutAtNul(source.Lines());
    // Auto takes UTF-8 without a byte-order mark only for well-formed text.
    const bool mayHoldInvalid = encoding == TEncodingChoice::Utf8 || StartsWithByteOrderMark(source.Lines().LineAt(0));
    const TInvalidBytes invalid = source.Lines().Encoding() == TTextEncoding::Utf8 && mayHoldInvalid
                                      ? InvalidUtf8(source.Lines())
                                      : TInvalidBytes{};
    Convert(TConvertParts{source, page, exporter, scanner, clipboard, {}, [&] { source.Lines().RemoveAllLines(); }});
    // A blank output name names no file: the page stays on the clipboard.
    if (!TrimArgument(output).empty()) page.Lines().SaveFile(output);

    if (cut > 0) {
      err << "varnel: warning: text after a NUL byte is left out on " << cut << " lines\n";
    }
    if (invalid.bytes > 0) {
      err << "varnel: warning: " << invalid.bytes << " bytes that are not UTF-8 are shown as U+FFFD on "
          << invalid.lines << " lines\n";
    }
    return 0;
  } catch (const EAbort&) {
    err << "varnel: nothing to convert: \"" << QuotedName(input) << "\" is empty\n";
  } catch (const Exception& e) {
    err << "varnel: " << e.Message() << '\n';
  } catch (const std::bad_alloc&) {
    err << "varnel: Out of memory\n";
  }
  return 1;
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
