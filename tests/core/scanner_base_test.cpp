// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/scanner_base.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"

namespace varnel {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// A scanner with attributes only; the contract's scanning is not exercised here.
class TAttributeScanner : public TCustomScanner {
 public:
  // The function-local static gives exactly one descriptor per process, and its address identifies
  // the kind. Its parent is TCustomScanner's descriptor, which is what lets InheritsFrom in the
  // registry test succeed.
  static const TScannerClass& StaticClass() {
    static const TScannerClass kind{"TAttributeScanner", &TCustomScanner::StaticClass(), nullptr};
    return kind;
  }
  const TScannerClass& ClassType() const override { return StaticClass(); }

  // Names are registered in the order given, but the list keeps them sorted, so AttributeAt
  // indices do not follow the vector.
  explicit TAttributeScanner(std::vector<std::string> names) {
    for (auto& name : names) RegisterAttribute(std::make_unique<TTokenAttributes>(std::move(name)));
    BindAttributeChanges();
  }
  // The scanning members are stubs that describe an empty line: LineDone is true at once, and
  // there is no token, attribute or start.
  TTokenAttributes* RoleAttribute(int) const override { return nullptr; }
  bool LineDone() const override { return true; }
  std::string_view TokenView() const override { return {}; }
  TTokenAttributes* TokenAttribute() const override { return nullptr; }
  int TokenKind() const override { return 0; }
  int TokenStart() const override { return 0; }
  void NextToken() override {}
  void StartLine(std::string_view, int) override {}

  // Runs a linear search over the sorted list using exact, case-sensitive comparison, and returns
  // null when no name matches.
  TTokenAttributes* Named(const std::string& name) const {
    for (int i = 0; i < AttributeCount(); ++i) {
      if (AttributeAt(i)->Name() == name) return AttributeAt(i);
    }
    return nullptr;
  }
};

// Records every notification a subscriber receives.
struct Recorder {
  std::vector<TPersistent*> senders;
  // TNotifyEvent pairs a plain function with a context pointer, so the context must be a Recorder
  // that outlives its subscription.
  static void Record(void* context, TPersistent* sender) {
    static_cast<Recorder*>(context)->senders.push_back(sender);
  }
  // Each call builds an equal event from the same function and object. The removal test relies on
  // this when it unsubscribes both copies with a single call.
  TNotifyEvent Event() { return TNotifyEvent{&Record, this}; }
};

// The nine names are deliberately out of order, with "Escape Ampersand" last, so the next test
// shows the list sorting them.
const std::vector<std::string> kHtmlNames = {"Comment", "Identifier", "Reserved Word",
                                             "Space",   "Symbol",     "Text",
                                             "Unknown Word", "Value", "Escape Ampersand"};

TEST(ScannerBase, AttributesAreListedByNameIgnoringCase) {
  TAttributeScanner scanner(kHtmlNames);
  const std::vector<std::string> expected = {"Comment", "Escape Ampersand", "Identifier",
                                             "Reserved Word", "Space", "Symbol",
                                             "Text", "Unknown Word", "Value"};
  ASSERT_EQ(scanner.AttributeCount(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(scanner.AttributeAt(i)->Name(), expected[static_cast<size_t>(i)]);
  // Indices outside 0..count-1 give null rather than failing.
  EXPECT_EQ(scanner.AttributeAt(-1), nullptr);
  EXPECT_EQ(scanner.AttributeAt(9), nullptr);

  // A blank sorts before letters, and a name before the longer names it begins.
  TAttributeScanner order({"ab", "a b", "A", "b"});
  // "A" begins "a b" when case is ignored, and in "a b" versus "ab" the blank comes before 'b'.
  EXPECT_EQ(order.AttributeAt(0)->Name(), "A");
  EXPECT_EQ(order.AttributeAt(1)->Name(), "a b");
  EXPECT_EQ(order.AttributeAt(2)->Name(), "ab");
  EXPECT_EQ(order.AttributeAt(3)->Name(), "b");
}

// "TEXT" matches "Text" when case is ignored, so registering it throws, and the count stays at
// one.
TEST(ScannerBase, DuplicateNamesAreRefused) {
  TAttributeScanner scanner({"Text"});
  EXPECT_THAT([&] { scanner.RegisterAttribute(std::make_unique<TTokenAttributes>("TEXT")); },
              ThrowsMessage<EStringListError>(StrEq("String list does not allow duplicates")));
  EXPECT_EQ(scanner.AttributeCount(), 1);
}

TEST(ScannerBase, ChangesNotifyOnlyWhenValuesChange) {
  TAttributeScanner scanner({"Text", "Value"});
  TTokenAttributes* text = scanner.Named("Text");
  EXPECT_EQ(text->Foreground(), clNone);
  EXPECT_EQ(text->Background(), clNone);
  EXPECT_EQ(text->Style(), 0);
  EXPECT_FALSE(text->ForegroundStored());

  Recorder recorder;
  scanner.SubscribeToChanges(recorder.Event());
  // Setting a value the attribute already holds notifies nobody.
  text->SetForeground(clNone);
  text->SetStyle(0);
  EXPECT_TRUE(recorder.senders.empty());
  // The first real change notifies once, with the attribute itself as sender. Only the changed
  // property is marked as stored.
  text->SetForeground(0x0000FF);
  EXPECT_EQ(recorder.senders, std::vector<TPersistent*>{text});
  EXPECT_TRUE(text->ForegroundStored());
  EXPECT_FALSE(text->StyleStored());

  // Copying equal colours under another name notifies nobody.
  TTokenAttributes other("Other");
  other.SetForeground(0x0000FF);
  recorder.senders.clear();
  // CopyFrom takes the name as well, but since the colours and style are equal, nothing is
  // notified.
  text->CopyFrom(&other);
  EXPECT_EQ(text->Name(), "Other");
  EXPECT_TRUE(recorder.senders.empty());
  other.SetStyle(fsBold | fsItalic);
  // The copies now differ in style only, and the copy notifies once in total.
  text->CopyFrom(&other);
  EXPECT_EQ(recorder.senders.size(), 1u);

  // Enabled notifies once with no sender, and only on a change.
  recorder.senders.clear();
  // Enabled is already true, so the first call changes nothing. The second call is a scanner-wide
  // change, reported with a null sender.
  scanner.SetEnabled(true);
  scanner.SetEnabled(false);
  EXPECT_EQ(recorder.senders, std::vector<TPersistent*>{nullptr});
}

TEST(ScannerBase, LoadingHoldsNotificationsBack) {
  TAttributeScanner scanner({"Text"});
  Recorder recorder;
  scanner.SubscribeToChanges(recorder.Event());
  // Between BeginLoading and AfterLoading, changes are held back. AfterLoading then sends a single
  // notification with a null sender.
  scanner.BeginLoading();
  scanner.Named("Text")->SetStyle(fsBold);
  EXPECT_TRUE(recorder.senders.empty());
  scanner.AfterLoading();
  EXPECT_EQ(recorder.senders, std::vector<TPersistent*>{nullptr});
}

TEST(ScannerBase, SubscribersTwiceAreCalledTwiceAndRemovedTogether) {
  TAttributeScanner scanner({"Text"});
  Recorder recorder;
  scanner.SubscribeToChanges(recorder.Event());
  scanner.SubscribeToChanges(recorder.Event());
  scanner.Named("Text")->SetStyle(fsBold);
  EXPECT_EQ(recorder.senders.size(), 2u);
  // A single unsubscribe removes both copies of the equal event, so the later style change adds no
  // calls.
  scanner.UnsubscribeFromChanges(recorder.Event());
  scanner.Named("Text")->SetStyle(0);
  EXPECT_EQ(recorder.senders.size(), 2u);
}

TEST(ScannerBase, ASubscriberErrorStopsTheNotification) {
  TAttributeScanner scanner({"Text"});
  Recorder after;
  // Subscribers run in the order they subscribed. The throwing one comes first, so its exception
  // leaves SetForeground before the recorder is called.
  scanner.SubscribeToChanges(TNotifyEvent{[](void*, TPersistent*) { throw Exception("subscriber failed"); }, nullptr});
  scanner.SubscribeToChanges(after.Event());
  TTokenAttributes* text = scanner.Named("Text");
  EXPECT_THROW(text->SetForeground(1), Exception);
  EXPECT_EQ(text->Foreground(), 1);  // stored before the subscribers ran
  EXPECT_TRUE(after.senders.empty());
}

TEST(ScannerBase, CopyFromOtherKindsFails) {
  TAttributeScanner scanner({"Text"});
  TTokenAttributes attribute("Text");
  EXPECT_THAT([&] { attribute.CopyFrom(&scanner); },
              ThrowsMessage<EConvertError>(StrEq("Cannot assign a TAttributeScanner to a TTokenAttributes")));
  EXPECT_THAT([&] { scanner.CopyFrom(nullptr); },
              ThrowsMessage<EConvertError>(StrEq("Cannot assign a nil to a TAttributeScanner")));
}

TEST(ScannerBase, CopyFromAnotherScanner) {
  TAttributeScanner source({"Text", "Value"});
  source.Named("Value")->SetForeground(0x123456);
  source.ChangeDefaultFilter("Pages|*.htm");
  source.SetEnabled(false);
  // Attributes are matched by name: "Value" receives the source's colour, while "value2" and the
  // source's "Text" have no counterpart. The default filter and Enabled are copied too.
  TAttributeScanner target({"Value", "value2"});
  target.CopyFrom(&source);
  EXPECT_EQ(target.Named("Value")->Foreground(), 0x123456);
  EXPECT_EQ(target.DefaultFilterValue(), "Pages|*.htm");
  EXPECT_FALSE(target.Enabled());
}

TEST(ScannerBase, RegistryHoldsEachKindOnce) {
  TScannerList list;
  list.Add(TAttributeScanner::StaticClass());
  list.Add(TAttributeScanner::StaticClass());
  // Adding a class that is already held leaves a single entry; At past the end gives null.
  EXPECT_EQ(list.Count(), 1);
  EXPECT_TRUE(list.At(0)->InheritsFrom(&TCustomScanner::StaticClass()));
  EXPECT_EQ(list.At(1), nullptr);
}

// A word at a time, the last word overlapping: a NUL at every place of lines
// around eight bytes long, or none, and a second NUL after the first.
TEST(NulFreeLength, StopsAtTheFirstNulWhereverItStands) {
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string plain(length, 'x');
    EXPECT_EQ(NulFreeLength(plain), length);
    for (std::size_t at = 0; at < length; ++at) {
      std::string line = plain;
      line[at] = '\0';
      if (at + 3 < length) line[at + 3] = '\0';
      // With length 10 and at 2, NULs stand at 2 and 5 and the result is 2. Lengths from 0 to 40
      // cover lines shorter than one word, exactly one word, and several words.
      EXPECT_EQ(NulFreeLength(line), at) << "length " << length << ", at " << at;
    }
  }
}

}  // namespace
}  // namespace varnel
