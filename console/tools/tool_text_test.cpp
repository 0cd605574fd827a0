#include "console/tools/tool_text.h"

#include <gtest/gtest.h>

#include "main/platform/io_common.h"

namespace {

TEST(ToolText, SizesReadAsPeopleReadThem) {
  const struct {
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {1023, "1023 bytes"},
      {1024, "1 KiB"},
      {1536, "1.5 KiB"},
      {8287232, "7.9 MiB"},            // 8093 KiB: a new card's free space
      {134217728, "128 MiB"},
      {129548288, "123.5 MiB"},        // 15814 zones of 8 KiB
      {40ull << 30, "40 GiB"},
      {40000000000ull, "37.3 GiB"},    // 40 x 10^9 bytes
      {(1ull << 40) * 3 / 2, "1.5 TiB"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadableSize(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(BytesWithReadable(8287232), "8287232 (7.9 MiB)");
}

TEST(ToolText, FailureCodesAreSaidInWords) {
  EXPECT_EQ(FileErrorReason(-IO_EISDIR), "is a folder");
  EXPECT_EQ(FileErrorReason(-IO_ENOENT), "no such file or folder");
  EXPECT_EQ(FileErrorReason(-IO_ENOSPC), "no room left");
  // A code the table lacks is given by number: the one thing that can be said of it.
  EXPECT_EQ(FileErrorReason(-999), "the driver refused the request (error -999)");
}

}  // namespace
