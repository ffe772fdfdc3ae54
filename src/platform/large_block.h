// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Large blocks (the loaded file, the page, their line lists) are written once,
// front to back, right after they are allocated. On fresh memory every 4 KiB
// page costs a fault, and faults dominate a conversion's time; backed by 2 MiB
// pages the same block costs a few. These helpers ask for that, best effort:
// where the system declines, nothing changes but the speed.

#include <cstddef>

namespace varnel {

// Blocks below this size are left to the allocator as they are.
inline constexpr std::size_t kLargeBlockMinimum = std::size_t{1} << 20;

// The number of bytes to request from operator new for a block of at least
// `size` bytes: below kLargeBlockMinimum, `size` itself; above, a size that makes
// the allocator's own mapping a whole number of 2 MiB pages, which kernels from
// 6.7 on place on a 2 MiB boundary. Nothing relies on it: elsewhere (Debian 12
// runs 6.1) the block starts anywhere, and only the whole 2 MiB stretches
// inside it can become huge pages.
std::size_t LargeBlockRequest(std::size_t size);

// Asks for [data, data + size) to be backed by huge pages where whole ones fit,
// wherever the block starts. Call it before the block is first written; a small
// block is left alone.
void AdviseLargeBlock(const void* data, std::size_t size);

// Gives the memory that a large job freed back to the system now. The
// allocator keeps freed pieces below its mapping threshold for later, and a
// window that has converted a large text would go on holding them.
void ReturnFreedMemory();

}  // namespace varnel
