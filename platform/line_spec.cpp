// The value of `--line=`: where the caller is.
#include <string_view>
#include <utility>

#include "platform/numbers.h"
#include "platform/platform.h"

namespace {

// A whole decimal number within [lo, hi]; no sign, blanks or trailing text.
bool ParseDecimal(std::string_view text, long lo, long hi, long* value) {
  NumberSyntax decimal;
  decimal.max = static_cast<uint64_t>(hi);
  NumberValue v;
  if (!ParseNumber(text, decimal, &v) || v.magnitude < static_cast<uint64_t>(lo)) return false;
  *value = static_cast<long>(v.magnitude);
  return true;
}

bool Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return false;
}

}  // namespace

bool ParseLineSpec(const std::string& text, LineSpec* spec, std::string* error) {
  const std::string_view t(text);
  LineSpec parsed;
  if (t == "stdio") {
    parsed.kind = LineKind::kStdio;
  } else if (t.starts_with("fd:")) {
    long fd = 0;
    if (!ParseDecimal(t.substr(3), 0, 2147483647L, &fd))
      return Fail(error, "--line=fd:N needs a descriptor number of 0 or more, not \"" + std::string(t.substr(3)) + "\"");
    parsed.kind = LineKind::kFd;
    parsed.fd = static_cast<int>(fd);
  } else if (t.starts_with("tcp:")) {
    const std::string_view rest = t.substr(4);
    const size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos)
      return Fail(error, "--line=tcp:HOST:PORT needs a host and a port, as in tcp:127.0.0.1:2323");
    std::string_view host = rest.substr(0, colon);
    const std::string_view port = rest.substr(colon + 1);
    // An IPv6 address is written in brackets: tcp:[::1]:2323.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) return Fail(error, "--line=tcp:HOST:PORT has no host");
    if (host.find_first_of("[] \t") != std::string_view::npos ||
        (host.find(':') != std::string_view::npos && rest.front() != '['))
      return Fail(error, "--line=tcp: host \"" + std::string(host) + "\" is not a host name or address (write IPv6 as [addr])");
    long p = 0;
    if (!ParseDecimal(port, 1, 65535, &p))
      return Fail(error, "--line=tcp: port \"" + std::string(port) + "\" is not a number from 1 to 65535");
    parsed.kind = LineKind::kTcp;
    parsed.host = std::string(host);
    parsed.port = static_cast<int>(p);
  } else if (t.starts_with("/")) {
    if (t.size() == 1) return Fail(error, "--line=/ is a directory, not a tty device");
    parsed.kind = LineKind::kDevice;
    parsed.device = text;
  } else if (t.empty()) {
    return Fail(error, "--line= needs a value: stdio, fd:N, tcp:HOST:PORT or a device path such as /dev/ttyS0");
  } else {
    return Fail(error, "--line=" + text + " is not understood: use stdio, fd:N, tcp:HOST:PORT or a device path such as /dev/ttyS0");
  }
  *spec = std::move(parsed);
  return true;
}
