// What the decoder holds in memory for a hostile message. Its own program: it counts every
// allocation by replacing the global operator new.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "tarnel/channels/codec.h"

namespace {

std::size_t live = 0;
std::size_t peak = 0;
constexpr std::size_t kHeader = alignof(std::max_align_t);

}  // namespace

void* operator new(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  live += size;
  peak = std::max(peak, live);
  return block + kHeader;
}

void operator delete(void* pointer) noexcept {
  if (!pointer) return;
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  live -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }

namespace tarnel::channels {
namespace {

void appendSize(Bytes& out, std::size_t n) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
}

// 1 MiB: lists nested as deep as allowed, each declaring as many elements as the bytes after
// its header could hold, around one long string; the innermost list then runs out of bytes.
Bytes nestedListsOfOneMebibyte() {
  constexpr std::size_t kTotal = 1024 * 1024;
  constexpr std::size_t kLevels = kMaxDepth;
  const std::size_t stringSize = kTotal - kLevels * 5 - 5;
  Bytes message;
  for (std::size_t level = 0; level < kLevels; ++level) {
    message.push_back(7);
    appendSize(message, kTotal - message.size() - 4);
  }
  message.push_back(6);
  appendSize(message, stringSize);
  message.resize(kTotal, 'a');
  return message;
}

TEST(CodecMemory, ReservesNoMoreThanTheBytesCanHold) {
  const Bytes message = nestedListsOfOneMebibyte();
  ASSERT_EQ(message.size(), 1024u * 1024u);
  const std::size_t before = live;
  peak = live;
  EXPECT_THROW(decodeMessage(message), DecodeError);
  // The string's copy and a few small lists; reserving for each declared size took 3.5 GB.
  EXPECT_LT(peak - before, 3 * message.size());
}

}  // namespace
}  // namespace tarnel::channels
