// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A scanner's line state as a declared list of fields, each kept in bits of its
// own of the range state word. The list packs a state (RangeState), unpacks a
// word (RestoreRange) and names it (RangeName), so that the three always agree,
// and Fits checks, where the list is compiled, that the fields neither overlap
// nor reach past kOwnRangeBits and that each member holds its bits.
//
// A field is a member of the state, the first of its bits (shift) and their
// number (width):
//
//   constexpr auto kFields = TRangeFields(Field(&TState::lex, 0, 2).Named(kLexNames),
//                                         Field(&TState::depth, 2, 8).ShownBy(&ShowDepth));
//
// Any word restores to some state: a field whose values are named takes a
// value past its names as the state's default; any other field keeps its bits.
// RangeName shows the fields in their order, separated by blanks: a named
// field by its value's name, a field shown by a function as that function
// writes it (nothing, to leave it out), any other field not at all.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "scan/scanner_base.h"

namespace varnel {

template <class State, class Value>
struct TRangeField {
  Value State::*member;
  int shift;
  int width;
  // The names of the values 0, 1, ... as RangeName shows them.
  std::span<const std::string_view> names{};
  // Appends what RangeName shows of the field, where that is more than a name
  // (or depends on other fields).
  void (*show)(const State& state, std::string& out) = nullptr;
  // For a value that is no number: its bits (at most `width` of them), and
  // back from any `width` bits.
  std::uint64_t (*pack)(const Value& value) = nullptr;
  void (*unpack)(std::uint64_t bits, Value& value) = nullptr;

  constexpr TRangeField Named(std::span<const std::string_view> valueNames) const {
    TRangeField field = *this;
    field.names = valueNames;
    return field;
  }
  constexpr TRangeField ShownBy(void (*writer)(const State&, std::string&)) const {
    TRangeField field = *this;
    field.show = writer;
    return field;
  }
  constexpr TRangeField PackedBy(std::uint64_t (*packer)(const Value&),
                                 void (*unpacker)(std::uint64_t, Value&)) const {
    TRangeField field = *this;
    field.pack = packer;
    field.unpack = unpacker;
    return field;
  }

  constexpr std::uint64_t Mask() const { return (std::uint64_t{1} << width) - 1; }

  std::uint64_t Pack(const State& state) const {
    const Value& value = state.*member;
    std::uint64_t bits;
    if constexpr (std::is_integral_v<Value> || std::is_enum_v<Value>) {
      bits = pack ? pack(value) : static_cast<std::uint64_t>(value);
    } else {
      bits = pack(value);
    }
    return (bits & Mask()) << shift;
  }

  void Unpack(std::uint64_t word, State& state) const {
    const std::uint64_t bits = (word >> shift) & Mask();
    Value& value = state.*member;
    if constexpr (std::is_integral_v<Value> || std::is_enum_v<Value>) {
      if (unpack) {
        unpack(bits, value);
      } else if (!names.empty() && bits >= names.size()) {
        value = State{}.*member;
      } else {
        value = static_cast<Value>(bits);
      }
    } else {
      unpack(bits, value);
    }
  }

  // Appends what RangeName shows of the field in `state`, a state Unpack made.
  void Show(const State& state, std::string& out) const {
    if (show) {
      show(state, out);
    } else if (!names.empty()) {
      if constexpr (std::is_integral_v<Value> || std::is_enum_v<Value>) {
        const auto index = static_cast<std::size_t>(state.*member);
        if (index < names.size()) out += names[index];
      }
    }
  }

  // The field lies inside the scanner's own bits and its member holds them.
  constexpr bool Fits() const {
    if (shift < 0 || width <= 0 || shift + width > kOwnRangeBits) return false;
    if constexpr (std::is_integral_v<Value> || std::is_enum_v<Value>) {
      using Raw = std::conditional_t<std::is_enum_v<Value>, std::underlying_type<Value>, std::type_identity<Value>>;
      using Number = typename Raw::type;
      const int digits = static_cast<int>(8 * sizeof(Number)) - (std::is_signed_v<Number> ? 1 : 0);
      if (!pack && width > digits) return false;
      if (names.size() > (std::size_t{1} << width)) return false;
      return (pack == nullptr) == (unpack == nullptr);
    } else {
      return pack != nullptr && unpack != nullptr && names.empty();
    }
  }
};

// The field kept in `member`, `width` bits from bit `shift` on.
template <class State, class Value>
constexpr TRangeField<State, Value> Field(Value State::*member, int shift, int width) {
  return {member, shift, width};
}

template <class State, class... Values>
class TRangeFields {
 public:
  constexpr explicit TRangeFields(TRangeField<State, Values>... fields) : fields_(fields...) {}

  std::uint64_t Pack(const State& state) const {
    return std::apply([&](const auto&... field) { return (field.Pack(state) | ...); }, fields_);
  }

  // Reads the fields' bits of `word`; other bits are not looked at.
  void Unpack(std::uint64_t word, State& state) const {
    std::apply([&](const auto&... field) { (field.Unpack(word, state), ...); }, fields_);
  }

  std::string Name(std::uint64_t word) const {
    State state;
    Unpack(word, state);
    std::string name;
    std::apply(
        [&](const auto&... field) {
          const auto add = [&](const auto& one) {
            std::string part;
            one.Show(state, part);
            if (part.empty()) return;
            if (!name.empty()) name += ' ';
            name += part;
          };
          (add(field), ...);
        },
        fields_);
    return name;
  }

  // The bits the fields take.
  constexpr std::uint64_t UsedBits() const {
    return std::apply([](const auto&... field) { return ((field.Mask() << field.shift) | ... | std::uint64_t{0}); },
                      fields_);
  }

  // Every field fits, and no two share a bit.
  constexpr bool Fits() const {
    return std::apply(
        [](const auto&... field) {
          std::uint64_t used = 0;
          bool fits = true;
          const auto take = [&](const auto& one) {
            if (!one.Fits()) {
              fits = false;
              return;
            }
            const std::uint64_t bits = one.Mask() << one.shift;
            if (used & bits) fits = false;
            used |= bits;
          };
          (take(field), ...);
          return fits;
        },
        fields_);
  }

 private:
  std::tuple<TRangeField<State, Values>...> fields_;
};

template <class State, class... Values>
TRangeFields(TRangeField<State, Values>...) -> TRangeFields<State, Values...>;

}  // namespace varnel
