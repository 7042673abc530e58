// The sysop's commands as a sysop runs them from a shell, and what the visit log says of a visit:
// shared by the tests that race them against real nodes, on one machine or on two.
#pragma once

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/nodes/node_harness.h"

namespace sysop_tools {

struct ToolRun {
  int code = -1;
  std::string out;  // standard output and standard error together
};

inline std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// `vellora ARGS` in `dir`, as a sysop types it at the shell.
inline ToolRun Tool(const std::string& dir, const std::vector<std::string>& args) {
  std::string command = "cd " + Quoted(dir) + " && exec " + Quoted(nodes::kBin);
  for (const std::string& a : args) command += " " + Quoted(a);
  command += " 2>&1";
  ToolRun run;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return run;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) run.out.append(buf, n);
  const int status = ::pclose(p);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The log's closing line of a caller's visit, "" when there is none.
inline std::string LeftLine(const std::string& log, const std::string& name) {
  const size_t at = log.find("Left: " + name + ",");
  if (at == std::string::npos) return "";
  return log.substr(at, log.find('\n', at) - at);
}

// "+$1,230" or "-$40" after `key` in the line, as a number.
inline double AmountAfter(const std::string& line, const std::string& key) {
  const size_t at = line.find(key);
  if (at == std::string::npos) return -1e18;
  const double sign = line[at + key.size()] == '-' ? -1 : 1;
  std::string digits;
  for (size_t i = at + key.size() + 2; i < line.size() && (std::isdigit(static_cast<unsigned char>(line[i])) || line[i] == ','); ++i)
    if (line[i] != ',') digits += line[i];
  return digits.empty() ? -1e18 : sign * std::stod(digits);
}

}  // namespace sysop_tools
