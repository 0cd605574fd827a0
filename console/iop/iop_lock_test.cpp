/*
 * Checks with host threads that the IOP lock nests and excludes, and that giving up every level
 * lets another thread in.
 */
#include "console/iop/iop_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(IopLock, IsRecursiveAndExclusive) {
  std::atomic<int> inside{0};
  std::atomic<int> maxInside{0};
  auto worker = [&] {
    for (int i = 0; i < 2000; ++i) {
      IopLockGuard outer;
      IopLockGuard inner;  // the same thread may enter again
      const int now = ++inside;
      if (now > maxInside) maxInside = now;
      --inside;
    }
  };
  std::thread a(worker), b(worker), c(worker);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(maxInside.load(), 1);
  EXPECT_FALSE(IopLockHeldByMe());
}

TEST(IopLock, ReleaseAllLetsAnotherThreadIn) {
  IopLock();
  IopLock();
  const int held = IopReleaseAll();
  EXPECT_EQ(held, 2);
  bool otherRan = false;
  std::thread other([&] {
    IopLockGuard guard;
    otherRan = true;
  });
  // The join would hang if IopReleaseAll had left one of the two levels held, since the other
  // thread needs the lock to finish.
  other.join();
  IopReacquire(held);
  EXPECT_TRUE(otherRan);
  EXPECT_TRUE(IopLockHeldByMe());
  IopUnlock();
  IopUnlock();
  EXPECT_FALSE(IopLockHeldByMe());
}
