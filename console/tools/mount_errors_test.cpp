// Console result codes as the errno values a mounted folder answers with.
#include "console/tools/mount_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(MountErrors, ConsoleCodesBecomeTheHostsErrno) {
  // The console's numbers differ from the host's for these (90, 91, 88, 134).
  const struct {
    int console;
    int host;
  } cases[] = {{-2, -ENOENT},     {-17, -EEXIST},       {-18, -EXDEV},   {-20, -ENOTDIR}, {-21, -EISDIR},
               {-28, -ENOSPC},    {-30, -EROFS},        {-90, -ENOTEMPTY}, {-91, -ENAMETOOLONG},
               {-88, -ENOSYS},    {-134, -ENOTSUP},     {-5, -EIO},      {-999, -EIO}};
  for (const auto& c : cases) EXPECT_EQ(HostErrorOf(c.console), c.host) << c.console;
}

}  // namespace
