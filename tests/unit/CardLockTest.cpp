// One program per card: the card lock, who holds it, and the real-card start-up behind it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include "CardLockSupport.h"
#include "card/CardIo.h"
#include "card/CardLock.h"
#include "card/PortAccess.h"
#include "core/Settings.h"

namespace ostrel {
namespace {

using testing::LockHolder;
using testing::StandInCard;

std::string OwnProgramName() {
  std::string name;
  std::getline(std::ifstream("/proc/self/comm"), name);
  return name;
}

std::string InUse(const char* base, const std::string& who) {
  return std::string("The Ostrel card at ") + base + " is in use by " + who +
         ". Only one program can drive the card at a time; end that one first.";
}

// Locks of this test process's own, so that no program or other test running beside it
// shares them; the start-up seam and the claim undone after every test.
class CardLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCardLockPrefixForTests("ostrel-test-" + std::to_string(::getpid()) + "-card-");
    TheSettings().CardAddress = 0;
  }
  void TearDown() override {
    SetPortBus(nullptr);
    UseCardPortsForTests({});
    ReleaseCard();
    SetCardLockPrefixForTests("");
    TheSettings().CardAddress = 0;
  }
};

TEST_F(CardLockTest, TheSecondTakerLearnsTheHolderUntilTheKernelFreesTheLock) {
  const std::string name = CardLockName(0x300);
  LockHolder holder(name, "ostrel-cli");
  ASSERT_TRUE(holder.Holding());

  CardLock mine;
  CardHolder who;
  int err = 0;
  EXPECT_FALSE(mine.Take(name, err, &who));
  EXPECT_EQ(err, EADDRINUSE);
  EXPECT_EQ(who.pid, holder.Pid());
  EXPECT_EQ(who.program, "ostrel-cli");
  EXPECT_EQ(CardLockRefusal(0x300, who, err),
            InUse("0x300", "ostrel-cli (process " + std::to_string(holder.Pid()) + ")"));
  EXPECT_FALSE(mine.Held());

  // The other base is another lock.
  CardLock other;
  EXPECT_TRUE(other.Take(CardLockName(0x310), err)) << err;

  // SIGKILL gives the holder no chance to let go: the kernel does it.
  holder.Kill();
  EXPECT_TRUE(mine.Take(name, err, &who)) << err;
  EXPECT_TRUE(mine.Held());
}

TEST_F(CardLockTest, ReleasedOrDestroyedTheLockIsFreeAgain) {
  const std::string name = CardLockName(0x310);
  int err = 0;
  CardLock first;
  ASSERT_TRUE(first.Take(name, err)) << err;
  // Within one process as between two: the name is taken, and the holder is this process.
  CardLock second;
  CardHolder who;
  EXPECT_FALSE(second.Take(name, err, &who));
  EXPECT_EQ(who.pid, ::getpid());
  EXPECT_EQ(who.program, OwnProgramName());
  first.Release();
  EXPECT_FALSE(first.Held());
  EXPECT_TRUE(second.Take(name, err)) << err;
  { CardLock moved = std::move(second); }
  EXPECT_TRUE(first.Take(name, err)) << "a lock moved away and destroyed is given back";
}

TEST_F(CardLockTest, WhatTheRefusalSays) {
  const std::string name = CardLockName(0x300);
  LockHolder holder(name, "ostrel");
  ASSERT_TRUE(holder.Holding());
  const std::string pid = std::to_string(holder.Pid());
  struct Case {
    const char* procDir;  // where the holder's program name is read
    std::string says;
  };
  const std::vector<Case> cases = {
      {"/proc", InUse("0x300", "ostrel (process " + pid + ")")},
      // The name cannot be read (another user's /proc hidden, say): the PID only.
      {"/nonexistent", InUse("0x300", "process " + pid)},
  };
  for (const Case& c : cases) {
    CardLock lock;
    CardHolder who;
    int err = 0;
    EXPECT_FALSE(lock.Take(name, err, &who, c.procDir));
    EXPECT_EQ(CardLockRefusal(0x300, who, err), c.says) << c.procDir;
  }
  EXPECT_EQ(CardLockRefusal(0x310, CardHolder{}, EADDRINUSE), InUse("0x310", "another program"));
  EXPECT_EQ(CardLockRefusal(0x310, CardHolder{}, EMFILE),
            "The lock that keeps other programs off the Ostrel card at 0x310 could not be taken (Too many open "
            "files), so the card is left alone.");
}

TEST_F(CardLockTest, TheProgramsOwnNames) {
  SetCardLockPrefixForTests("");
  EXPECT_EQ(CardLockName(0x300), "ostrel-card-0x300");
  EXPECT_EQ(CardLockName(0x310), "ostrel-card-0x310");
}

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

TEST_F(CardLockTest, TheRealStartUpRefusesWithoutTouchingThePortsWhileAnotherProgramHoldsTheCard) {
  StandInCard ports;
  LockHolder holder(CardLockName(0x300), "ostrel-cli");
  ASSERT_TRUE(holder.Holding());

  std::string error;
  EXPECT_EQ(OpenCardBus(error), nullptr);
  EXPECT_EQ(error.rfind(InUse("0x300", "ostrel-cli (process " + std::to_string(holder.Pid()) + ")"), 0), 0u)
      << error;
  EXPECT_NE(error.find("--simulate"), std::string::npos) << error;
  EXPECT_EQ(ports.opened, 0) << "the ports were not even opened";
  EXPECT_EQ(ClaimedCardBase(), 0);

  // The card at the other base is free.
  TheSettings().CardAddress = 1;
  std::unique_ptr<PortBus> bus = OpenCardBus(error);
  ASSERT_NE(bus, nullptr) << error;
  EXPECT_EQ(ports.opened, 1);
  EXPECT_EQ(ClaimedCardBase(), 0x310);
  SetPortBus(bus.get());
  CardWrite(OUTPUT_BUFFER, 0x5A);
  EXPECT_EQ(CardRead(PPI_A_PORT_A), 0x42);
  EXPECT_EQ(ports.writes, (Writes{{0x318, 0x5A}}));

  // Once the bus is gone, so is the lock.
  SetPortBus(nullptr);
  bus.reset();
  EXPECT_EQ(ClaimedCardBase(), 0);
  CardLock next;
  int err = 0;
  EXPECT_TRUE(next.Take(CardLockName(0x310), err)) << err;
}

TEST_F(CardLockTest, TheLockFollowsTheCardAddress) {
  StandInCard ports;
  std::string error;
  std::unique_ptr<PortBus> bus = OpenCardBus(error);
  ASSERT_NE(bus, nullptr) << error;
  SetPortBus(bus.get());
  ASSERT_EQ(ClaimedCardBase(), 0x300);

  // Refused: the address stays, and so does the lock.
  auto holder = std::make_unique<LockHolder>(CardLockName(0x310), "ostrel");
  ASSERT_TRUE(holder->Holding());
  EXPECT_FALSE(MoveCard(1, error));
  EXPECT_NE(error.find(InUse("0x310", "ostrel (process " + std::to_string(holder->Pid()) + ")")), std::string::npos)
      << error;
  EXPECT_NE(error.find("The card address stays 0x300."), std::string::npos) << error;
  EXPECT_EQ(TheSettings().CardAddress.load(), 0);
  EXPECT_EQ(ClaimedCardBase(), 0x300);

  // An address changed behind the lock's back: no access reaches a base held by another.
  TheSettings().CardAddress = 1;
  CardWrite(OUTPUT_BUFFER, 0x11);
  EXPECT_EQ(CardRead(PPI_A_PORT_A), 0xFF);
  EXPECT_TRUE(ports.writes.empty());
  EXPECT_EQ(ClaimedCardBase(), 0x300);
  // Once it is free, the next access takes its lock and gives the old one back.
  holder->Kill();
  CardWrite(OUTPUT_BUFFER, 0x22);
  EXPECT_EQ(ports.writes, (Writes{{0x318, 0x22}}));
  EXPECT_EQ(ClaimedCardBase(), 0x310);
  int err = 0;
  {
    CardLock old;
    EXPECT_TRUE(old.Take(CardLockName(0x300), err)) << err;
  }

  // Moved while free: the new lock is held, the old one free, the accesses go there.
  EXPECT_TRUE(MoveCard(0, error)) << error;
  EXPECT_EQ(TheSettings().CardAddress.load(), 0);
  EXPECT_EQ(ClaimedCardBase(), 0x300);
  CardLock old;
  EXPECT_TRUE(old.Take(CardLockName(0x310), err)) << err;
  CardWrite(OUTPUT_BUFFER, 0x33);
  EXPECT_EQ(ports.writes.back(), (std::pair<uint16_t, uint8_t>{0x308, 0x33}));
}

TEST_F(CardLockTest, WithoutARealCardTheAddressMovesFreely) {
  // The bench, or no access: no lock is held, and none is taken.
  LockHolder holder(CardLockName(0x310), "ostrel");
  ASSERT_TRUE(holder.Holding());
  std::string error;
  EXPECT_TRUE(MoveCard(1, error)) << error;
  EXPECT_EQ(TheSettings().CardAddress.load(), 1);
  EXPECT_EQ(ClaimedCardBase(), 0);
}

}  // namespace
}  // namespace ostrel
