// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Stacks of numbers too large for a range state word, each given one id that
// stands for it for the life of the program: equal stacks get equal ids, so a
// state holding an id is still a value, and rescanning from it is exact.
//
// A stack is kept as a chain of nodes (the stack below it, its top number),
// shared between the stacks that begin alike: memory grows with the distinct
// nodes met, which is at most the number of pushes the texts hold. Safe to use
// from several threads.

#include <cstdint>
#include <vector>

namespace varnel::interned_stacks {

// 0 stands for the empty stack; any other id was given by Intern.
std::uint64_t Intern(const std::vector<std::uint32_t>& stack);
// The stack an id stands for; an id never given (a word restored from
// nowhere) gives the empty stack.
std::vector<std::uint32_t> Lookup(std::uint64_t id);

}  // namespace varnel::interned_stacks
