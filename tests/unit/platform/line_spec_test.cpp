#include <gtest/gtest.h>

#include "platform/platform.h"

TEST(LineSpec, GoodValues) {
  const struct {
    const char* text;
    LineKind kind;
    std::string device;
    int fd;
    std::string host;
    int port;
  } cases[] = {
      {"stdio", LineKind::kStdio, "", -1, "", 0},
      {"fd:0", LineKind::kFd, "", 0, "", 0},
      {"fd:17", LineKind::kFd, "", 17, "", 0},
      {"tcp:127.0.0.1:2323", LineKind::kTcp, "", -1, "127.0.0.1", 2323},
      {"tcp:localhost:1", LineKind::kTcp, "", -1, "localhost", 1},
      {"tcp:[::1]:65535", LineKind::kTcp, "", -1, "::1", 65535},
      {"/dev/ttyUSB0", LineKind::kDevice, "/dev/ttyUSB0", -1, "", 0},
      {"/dev/pts/3", LineKind::kDevice, "/dev/pts/3", -1, "", 0},
  };
  for (const auto& c : cases) {
    LineSpec spec;
    std::string error;
    ASSERT_TRUE(ParseLineSpec(c.text, &spec, &error)) << c.text << ": " << error;
    EXPECT_EQ(spec.kind, c.kind) << c.text;
    EXPECT_EQ(spec.device, c.device) << c.text;
    EXPECT_EQ(spec.fd, c.fd) << c.text;
    EXPECT_EQ(spec.host, c.host) << c.text;
    EXPECT_EQ(spec.port, c.port) << c.text;
  }
}

TEST(LineSpec, BadValuesSayWhyAndLeaveTheSpecAlone) {
  const struct {
    const char* text;
    const char* reason_part;
  } cases[] = {
      {"", "needs a value"},
      {"STDIO", "not understood"},
      {"ttyS0", "not understood"},
      {"fd:", "descriptor number"},
      {"fd:-1", "descriptor number"},
      {"fd:+3", "descriptor number"},
      {"fd:3x", "descriptor number"},
      {"fd:99999999999", "descriptor number"},
      {"tcp:", "host and a port"},
      {"tcp:host", "host and a port"},
      {"tcp::23", "no host"},
      {"tcp:host:0", "1 to 65535"},
      {"tcp:host:65536", "1 to 65535"},
      {"tcp:host:23a", "1 to 65535"},
      {"tcp:host:", "1 to 65535"},
      {"tcp:::1:23", "IPv6"},
      {"tcp:[::1:23", "IPv6"},
      {"/", "directory"},
  };
  for (const auto& c : cases) {
    LineSpec spec;
    spec.kind = LineKind::kDefault;
    std::string error;
    EXPECT_FALSE(ParseLineSpec(c.text, &spec, &error)) << c.text;
    EXPECT_NE(error.find(c.reason_part), std::string::npos) << c.text << " gave: " << error;
    EXPECT_EQ(spec.kind, LineKind::kDefault) << c.text;
  }
}
