// navigation-probe: shows, for each address on standard input, what the URL parser makes of it and what
// the window's navigation policy would do with it. It decides only; it never launches anything.
#include <iostream>
#include <string>
#include <string_view>

#include "app/build_config.hpp"
#include "probe_report.hpp"
#include "window/navigation_policy.hpp"

namespace {

constexpr std::string_view kUsage =
    "Usage: navigation-probe [--allowed-domain NAME]\n"
    "\n"
    "Reads addresses from standard input, one per line (lines end at \"\\n\" only and are taken exactly as\n"
    "they stand, so a \"\\r\" or a blank stays part of the address), and writes one JSON object per line:\n"
    "  input     the line as read (ill-formed UTF-8 shown as \\ufffd)\n"
    "  ok        whether it parses as an absolute URL\n"
    "  href      the parser's serialisation, or null\n"
    "  scheme    the scheme without its colon, or null\n"
    "  host      the serialised host, or null when there is none\n"
    "  decision  \"allow\" (loads in the window), \"open-external\" (handed to the browser) or \"refuse\"\n"
    "\n"
    "  --allowed-domain NAME  decide for NAME instead of the domain this build was made for. NAME is\n"
    "                         written as the parser writes a host: lower-case ASCII labels (letters,\n"
    "                         digits, hyphens; internationalised labels in their xn-- form) joined by dots.\n"
    "  --help                 show this text\n"
    "\n"
    "Nothing is opened or launched.\n";

int usage_error(const std::string& message) {
  std::cerr << "navigation-probe: " << message << "\nTry 'navigation-probe --help'.\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string domain(vantrel::build_config::kAllowedDomain);
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--allowed-domain") {
      if (i + 1 >= argc)
        return usage_error("--allowed-domain needs a NAME");
      domain = argv[++i];
    } else if (arg.starts_with("--allowed-domain=")) {
      domain = std::string(arg.substr(std::string_view("--allowed-domain=").size()));
    } else {
      return usage_error("unknown argument \"" + std::string(arg) + "\"");
    }
  }
  if (!vantrel::is_valid_allowed_domain(domain)) {
    return usage_error(
        "--allowed-domain \"" + domain +
        "\" is invalid: it must be a lower-case ASCII domain (letters, digits, hyphens, dots; "
        "internationalised labels in their xn-- form) with no leading or trailing dot and no port");
  }

  std::ios::sync_with_stdio(false);
  std::string line;
  std::string out;
  while (std::getline(std::cin, line, '\n')) {
    out = vantrel::tools::probe_report(line, domain);
    out += '\n';
    std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
