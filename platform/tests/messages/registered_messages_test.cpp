/*
 * Checks that registering a message name gives one number from 0xC000 to 0xFFFF whatever its
 * letter case, and that processes registering the same names at the same time end up with the same
 * numbers. Child processes write name=number lines to a log of their own; once all have exited,
 * the test registers the names itself and compares its numbers with every log.
 */
#include "platform/windows/registered_messages.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "msg_test_support.h"

namespace {

using namespace win;

class RegisteredMessages : public kivtest::MachineTest {};

TEST_F(RegisteredMessages, OneNumberPerNameWithoutRegardToCase) {
  UINT status = RegisterWindowMessage(u"KIVDEV_GET_DEVIE_STATUS");
  EXPECT_GE(status, 0xC000u);
  EXPECT_LE(status, 0xFFFFu);
  EXPECT_EQ(RegisterWindowMessage(u"kivdev_get_devie_status"), status);
  EXPECT_NE(RegisterWindowMessage(u"KIVDEV_OTHER"), status);
  EXPECT_EQ(RegisterWindowMessage(u""), 0u);
  EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

TEST_F(RegisteredMessages, ProcessesRegisteringAtOnceAgree) {
  // Each child registers the same names in another order, all at once.
  const std::vector<std::string> names{"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "FOXTROT"};
  std::vector<std::unique_ptr<kivtest::Child>> children;
  std::vector<std::filesystem::path> logs;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::vector<std::string> args{"register"};
    // Rotates the list by i, so child 2 starts at CHARLIE and ends with BRAVO, and different names
    // race for the first number.
    for (std::size_t k = 0; k < names.size(); ++k) args.push_back(names[(k + i) % names.size()]);
    logs.push_back(root_ / ("child" + std::to_string(i) + ".log"));
    ::setenv("PEER_LOG", logs.back().c_str(), 1);
    children.push_back(std::make_unique<kivtest::Child>(args));
  }
  for (auto& c : children) ASSERT_EQ(c->Wait(), 0);

  std::map<std::string, std::string> expected;
  std::set<UINT> distinct;
  for (const auto& n : names) {
    UINT number = RegisterWindowMessage(std::u16string(n.begin(), n.end()).c_str());
    expected[n] = std::to_string(number);
    distinct.insert(number);
  }
  EXPECT_EQ(distinct.size(), names.size());
  // The set is ordered, so this is highest minus lowest: six names numbered without a gap span
  // exactly 5.
  EXPECT_EQ(*distinct.rbegin() - *distinct.begin(), names.size() - 1) << "no number was lost";
  for (const auto& log : logs) {
    std::istringstream lines(kivtest::ReadFile(log));
    std::map<std::string, std::string> seen;
    for (std::string line; std::getline(lines, line);) seen[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    EXPECT_EQ(seen, expected) << log;
  }
}

}  // namespace
