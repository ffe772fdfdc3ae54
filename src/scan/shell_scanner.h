// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The shell scanner: reads each line as a script of the POSIX Shell Command
// Language (IEEE Std 1003.1, chapter 2) with the extensions of the Bash
// Reference Manual that scripts commonly use ($'...', [[ ]], (( )), <<<,
// &>, process substitution, extended patterns, arrays).
//
// What stays open over lines is kept as a stack of frames in the range state:
// the substitutions "$(", "${", "$((", "`" and "((" nested to any depth, the
// quotes inside them ("...", '...', $'...', which may run over lines), the
// "case ... in" whose "pattern)" is no substitution's end, and the bodies of
// here-documents, each frame with its delimiter. A here-document's body starts
// on the line after its "<<WORD" (after the line a quote or a "\" at its end
// carries on), and several on one line are read one after the other.
//
// Reserved words count only where a command starts (and "in" and "do" where
// for, select and case put them), read lexically from the words before: the
// place in the command is part of the state, so that a "\" at the line's end
// carries it to the next line. Command names are not told apart from other
// words. Nothing is an error: what a shell would reject is read as text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/language_scanner.h"

namespace varnel {

// The kind of a token, as TokenKind reports it; each has an attribute of its
// own, whose page class is "sh-" and the kind in words.
enum class TShellTokenKind : std::uint8_t {
  LineEnd = 0,       // the end of the line; empty
  Space = 1,         // blanks, tabs and other control characters
  Comment = 2,       // "#" at a word's start to the line's end
  Keyword = 3,       // a reserved word where one counts: if, then, do, {, !, [[ ...
  Word = 4,          // any other word's plain text, and a pattern's
  Assignment = 5,    // "name=" or "name+=" where a command may start or after export,
                     // local, declare, readonly or typeset; a for loop's name
  String = 6,        // '...', "..." (the text around its expansions), $'...'
  Escape = 7,        // "\x" outside quotes, "\$" in "...", "\n" in $'...'
  Parameter = 8,     // $name, $1, $@, $?, "${" ... "}" with the name inside, name[i] in arithmetic
  Substitution = 9,  // "$(" and ")", "`", "$((" and "))", "<(" and ">("
  Number = 10,       // a number inside arithmetic: 42, 0x1F, 16#ff
  Operator = 11,     // | || && ; ;; & ( ), "=" of an assignment, ${x:-y}'s ":-",
                     // arithmetic's operators, (( and ))
  Redirection = 12,  // > >> < 2>&1 &> <<< <> >| and a here-document's "<<"
  HereDoc = 13,      // a here-document's body
  HereDocTag = 14,   // a here-document's delimiter, after "<<" and on its last line
};

// Where the scan stands in the innermost command, or in the innermost "${".
enum class TShellPlace : std::uint8_t {
  Command = 0,          // a command may start: reserved words and assignments count
  Argument = 1,         // after a command's name
  AssignValue = 2,      // in an assignment's value; the next word may be a command
  RedirectCommand = 3,  // after a redirection before the command's name
  RedirectArgument = 4, // after one among its arguments
  DeclArguments = 5,    // after export, local...: "name=" is an assignment
  ForName = 6,          // after for or select
  ForIn = 7,            // after the loop's name: in or do
  CaseWord = 8,         // after case
  CaseIn = 9,           // after case's word: in
  Pattern = 10,         // where a case pattern stands, up to its ")"
  FunctionName = 11,    // after function
  Test = 12,            // inside [[ ]]: "<" and ">" compare
  BraceName = 13,       // after "${"
  BraceOperator = 14,   // after the name in "${"
  BraceWord = 15,       // after the operator in "${"
};

// The kinds of frames; 0 and those past Body are none.
enum class TShellFrame : std::uint8_t {
  None = 0,
  Paren = 1,         // "$(", "<(" or ">(": commands, up to the ")" past those the frame counts
  Backquote = 2,     // "`": commands
  Case = 3,          // "case ... in" through "esac": patterns and commands
  Brace = 4,         // "${"
  Arith = 5,         // "$((": arithmetic, up to "))"
  ArithCommand = 6,  // "((" as a command, or for's
  DoubleQuoted = 7,  // "..."
  SingleQuoted = 8,  // '...' run over lines
  AnsiQuoted = 9,    // $'...' run over lines
  Body = 10,         // a here-document's body, the delimiter in the words below it
};

// A frame on the stack is one number: its kind, the place to go back to when
// it closes, and the parentheses opened inside it. A here-document's is its
// kind, whether its lines lose their leading tabs (<<-), whether it is quoted
// (no expansions in it) and its delimiter's length, on top of the delimiter's
// bytes, four to a number, the first in the low byte.
struct TShellFrameEntry {
  static constexpr std::uint32_t kMaxParens = 0xFFFF;
  static constexpr std::uint32_t kMaxDelimiter = 0xFFF;
  static constexpr std::uint32_t kStripTabs = 1u << 27;
  static constexpr std::uint32_t kQuoted = 1u << 26;
  static std::uint32_t Make(TShellFrame frame, TShellPlace back) {
    return static_cast<std::uint32_t>(frame) << 28 | static_cast<std::uint32_t>(back) << 24;
  }
  static TShellFrame Frame(std::uint32_t entry) { return static_cast<TShellFrame>(entry >> 28); }
  static TShellPlace Back(std::uint32_t entry) { return static_cast<TShellPlace>((entry >> 24) & 15); }
  static std::uint32_t Parens(std::uint32_t entry) { return entry & kMaxParens; }
  static std::uint32_t BodyHeader(std::uint32_t length, bool stripTabs, bool quoted) {
    return static_cast<std::uint32_t>(TShellFrame::Body) << 28 | (stripTabs ? kStripTabs : 0) |
           (quoted ? kQuoted : 0) | (length & kMaxDelimiter);
  }
  static std::uint32_t Length(std::uint32_t header) { return header & kMaxDelimiter; }
  static std::size_t Words(std::uint32_t header) { return (Length(header) + 3) / 4; }
};

// Frames and pending delimiters together hold at most this many numbers; an
// opener past it is read as text, a delimiter past it is not waited for.
inline constexpr std::size_t kShellStackLimit = 4096;

// The open frames, the outermost first; and the here-documents whose bodies
// are still to come, each its header then its delimiter's bytes, in the order
// their "<<" stood.
struct TShellStacks {
  std::vector<std::uint32_t> frames;
  std::vector<std::uint32_t> pending;
  bool operator==(const TShellStacks&) const = default;
};

// The state a line starts in.
struct TShellState {
  TShellPlace place = TShellPlace::Command;
  TShellStacks stacks;
  bool operator==(const TShellState&) const = default;
};

// The shell as data: its names, its kinds' looks (each colour at least 4.5:1
// against its page; none: the page's text colour) and its state's fields.
struct TShellLanguage {
  using Kind = TShellTokenKind;
  using State = TShellState;

  static constexpr TLanguageInfo kInfo{
      "TShellScanner", "shell", "Shell", "sh bash zsh ksh postinst preinst postrm prerm .bashrc .profile .bash_profile",
      "Shell Scripts (*.sh;*.bash;*.zsh;*.ksh)|*.sh;*.bash;*.zsh;*.ksh"};

  static constexpr TKindInfo<Kind> kKinds[] = {
      {Kind::LineEnd, "LineEnd"},
      {Kind::Space, "Space", "Space", "sh-space"},
      {Kind::Comment, "Comment", "Comment", "sh-comment", RGB(0x00, 0x80, 0x00), RGB(0x6A, 0x99, 0x55), fsItalic},
      {Kind::Keyword, "Keyword", "Keyword", "sh-keyword", RGB(0x00, 0x00, 0xFF), RGB(0x56, 0x9C, 0xD6), fsBold},
      {Kind::Word, "Word", "Word", "sh-word"},
      {Kind::Assignment, "Assignment", "Assignment", "sh-assignment", RGB(0x26, 0x7F, 0x99), RGB(0x4E, 0xC9, 0xB0)},
      {Kind::String, "String", "String", "sh-string", RGB(0xA3, 0x15, 0x15), RGB(0xCE, 0x91, 0x78)},
      {Kind::Escape, "Escape", "Escape", "sh-escape", RGB(0x0E, 0x74, 0x90), RGB(0x5E, 0xD3, 0xE8)},
      // Apart from strings on both pages: an expansion inside "..." shows.
      {Kind::Parameter, "Parameter", "Parameter", "sh-parameter", RGB(0x00, 0x10, 0x80), RGB(0x9C, 0xDC, 0xFE)},
      {Kind::Substitution, "Substitution", "Substitution", "sh-substitution", RGB(0xAF, 0x00, 0xDB),
       RGB(0xD9, 0x8C, 0xF0), fsBold},
      {Kind::Number, "Number", "Number", "sh-number", RGB(0x09, 0x86, 0x58), RGB(0xB5, 0xCE, 0xA8)},
      {Kind::Operator, "Operator", "Operator", "sh-operator", RGB(0x55, 0x55, 0x55), RGB(0xB0, 0xB0, 0xB0)},
      {Kind::Redirection, "Redirection", "Redirection", "sh-redirection", RGB(0x79, 0x5E, 0x26),
       RGB(0xDC, 0xDC, 0xAA)},
      {Kind::HereDoc, "HereDoc", "Here Document", "sh-here-doc", RGB(0x8A, 0x4B, 0x08), RGB(0xD7, 0xBA, 0x7D)},
      {Kind::HereDocTag, "HereDocTag", "Here Document Delimiter", "sh-here-doc-tag", RGB(0x8A, 0x4B, 0x08),
       RGB(0xD7, 0xBA, 0x7D), fsBold},
  };

  static constexpr TRoleKinds<Kind> kRoles{Kind::Comment, Kind::Word, Kind::Keyword, Kind::Space, Kind::Operator};

  static constexpr std::string_view kPlaceNames[] = {
      "Command", "Argument", "AssignValue", "RedirectCommand", "RedirectArgument", "DeclArguments",
      "ForName", "ForIn",    "CaseWord",    "CaseIn",          "Pattern",          "FunctionName",
      "Test",    "BraceName", "BraceOperator", "BraceWord"};
  // The stacks in the range state: most lines start inside no frame or a few
  // with few parentheses, kept in the word itself; more, or a here-document
  // (which holds its delimiter), are interned (interned_stacks.h), so that any
  // state rescans exactly. Shown as each frame's opener, outermost first, with
  // the parentheses counted inside it ("$(+2(", "${", "$((", "`", "((", "\"",
  // "'", "$'", "case", "<<EOF", "<<-'EOF'"), then the delimiters still to
  // come ("pending <<EOF").
  static std::uint64_t PackStacks(const TShellStacks& stacks);
  static void UnpackStacks(std::uint64_t bits, TShellStacks& stacks);
  static void ShowStacks(const State& state, std::string& out);
  static constexpr auto kStateFields =
      TRangeFields(Field(&State::place, 0, 4).Named(kPlaceNames),
                   Field(&State::stacks, 4, kOwnRangeBits - 4).PackedBy(&PackStacks, &UnpackStacks).ShownBy(&ShowStacks));
};

class TShellScanner;
extern template class TLanguageScanner<TShellScanner, TShellLanguage>;

class TShellScanner final : public TLanguageScanner<TShellScanner, TShellLanguage> {
 public:
  // Reads `line` in place, to its end or its first NUL; the range is not reset.
  void StartLine(std::string_view line, int lineNumber) override;

 private:
  friend class TLanguageScanner<TShellScanner, TShellLanguage>;
  using Kind = TShellTokenKind;
  using Place = TShellPlace;
  using Frame = TShellFrame;

  // The token at pos_: by the innermost frame, commands being the most.
  void Scan() {
    tokenPos_ = pos_;
    if (pos_ >= line_.size()) {
      EndLine();
    } else if (pos_ < tagEnd_) {
      ScanDelimiterWord();
    } else {
      const Frame top = Top();
      if (top <= Frame::Case) {
        ScanCode(static_cast<unsigned char>(line_[pos_]));
      } else {
        ScanInFrame(top);
      }
    }
  }
  Frame Top() const {
    return state_.stacks.frames.empty() ? Frame::None : TShellFrameEntry::Frame(state_.stacks.frames.back());
  }
  void EndLine();
  void ScanInFrame(Frame top);
  void ScanCode(unsigned char c);
  void ScanSpace();
  // A run of plain text at pos_ (a word, or part of one), in the place's reading.
  void ScanPlain();
  // What a word's first token (other than plain text, which ScanPlain reads
  // itself) makes of the place.
  void StartWord();
  void ScanKeyword(std::string_view word, std::size_t end);
  void ScanOpenParen();
  void ScanCloseParen();
  void ScanOperator(unsigned char c);
  void ScanRedirection(std::size_t from);
  // "<<" or "<<-" at pos_, ending at `end`: its delimiter, waited for.
  void ScanHereDocOperator(std::size_t end);
  void ScanDelimiterWord();
  // A backslash and the character it escapes; at the line's end, the line goes on.
  void ScanBackslash();
  void ScanSingleQuoted(std::size_t from);
  void ScanAnsiQuoted(std::size_t from);
  void ScanDoubleQuoted(std::size_t from);
  // "$" at pos_: an expansion, or `plainKind` text.
  void ScanDollar(Kind plainKind);
  void ScanBackquote(Kind plainKind);
  void ScanBrace();
  void ScanArithmetic();
  void ScanBody();
  void ScanTerminator();

  // Pushes a frame, saving the place; false, and nothing pushed, past the limit.
  bool Push(Frame frame, Place inside);
  void Pop();
  // Counts a "(" in the innermost frame, or one ")" off it: false where it has none.
  void CountParen();
  bool UncountParen();
  // The pending here-documents become frames, the first one's on top.
  void TakePending();
  // Whether the line is the delimiter of the body on top.
  bool IsTerminator() const;

  bool inWord_ = false;       // the last token was part of a word the next may go on
  bool continued_ = false;    // the line ends in a "\" that joins the next to it
  bool terminator_ = false;   // the line ends the body on top
  std::size_t tagFrom_ = 0;   // a here-document's delimiter word after its "<<"
  std::size_t tagEnd_ = 0;
};

}  // namespace varnel
