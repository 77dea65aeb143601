// navigation-probe: shows, for each address on standard input, what the URL parser makes of it and what
// the window's navigation policy would do with it. It decides only; it never launches anything.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/build_config.hpp"
#include "probe_report.hpp"
#include "window/navigation/navigation_policy.hpp"

namespace {

constexpr std::string_view kUsage =
    "Usage: navigation-probe [--allowed-domain NAME] [--sign-in-hosts LIST]\n"
    "\n"
    "Reads addresses from standard input, one per line (lines end at \"\\n\" only and are taken exactly as\n"
    "they stand, so a \"\\r\" or a blank stays part of the address), and writes one JSON object per line:\n"
    "  input     the line as read (ill-formed UTF-8 shown as \\ufffd)\n"
    "  ok        whether it parses as an absolute URL\n"
    "  href      the parser's serialisation, or null\n"
    "  scheme    the scheme without its colon, or null\n"
    "  host      the serialised host, or null when there is none\n"
    "  decision  \"allow\" (loads in the window), \"allow-sign-in\" (a sign-in page: loads in the window),\n"
    "            \"open-external\" (handed to the browser) or \"refuse\"\n"
    "\n"
    "  --allowed-domain NAME  decide for NAME instead of the domain this build was made for. NAME is\n"
    "                         written as the parser writes a host: lower-case ASCII labels (letters,\n"
    "                         digits, hyphens; internationalised labels in their xn-- form) joined by dots.\n"
    "  --sign-in-hosts LIST   decide with these sign-in hosts instead of this build's: entries separated by\n"
    "                         \",\" or \";\", each a host written as above (that host alone) or one with a\n"
    "                         leading \".\" (that host and its sub-domains); \"\" for none. Their https\n"
    "                         addresses load in the window. An entry inside the domain is refused.\n"
    "  --help                 show this text\n"
    "\n"
    "Nothing is opened or launched.\n";

// Writes to standard error so that standard output carries nothing but reports. The 2 becomes the
// exit status, which keeps a bad command line apart from the 1 returned when output fails.
int usage_error(const std::string& message) {
  std::cerr << "navigation-probe: " << message << "\nTry 'navigation-probe --help'.\n";
  return 2;
}

// Splits at each "," or ";" without trimming or dropping anything, so blanks and empty entries
// reach the validation: "a,,b" gives "a", "" and "b".
std::vector<std::string> split_list(std::string_view list) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  // The comparison includes the end of the list so that a trailing separator yields its empty
  // entry. For "a," the first pass stores "a" and moves start to 2, which equals the size; the
  // second stores "" and moves start to 3, ending the loop.
  while (start <= list.size()) {
    std::size_t end = list.find_first_of(",;", start);
    if (end == std::string_view::npos)
      end = list.size();
    entries.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  // "" names no host at all; any other empty entry ("a,,b", "a,") is a mistake and is reported below.
  if (entries.size() == 1 && entries.front().empty())
    entries.clear();
  return entries;
}

// The same rules as the build setting: a message for the first bad entry, or nothing.
std::string sign_in_hosts_problem(const std::vector<std::string>& entries, std::string_view domain) {
  // The syntax check comes first, so the two checks after it see only entries that are written as
  // hosts. The first entry to fail ends the search.
  for (const auto& entry : entries) {
    if (!vantrel::is_valid_sign_in_host(entry)) {
      return "--sign-in-hosts entry \"" + entry +
             "\" is invalid: it must be a host written as the URL parser writes it (lower-case ASCII "
             "letters, digits, hyphens and dots; internationalised labels in their xn-- form), optionally "
             "after one leading \".\"";
    }
    if (vantrel::sign_in_entry_is_too_wide(entry))
      return "--sign-in-hosts entry \"" + entry + "\" would admit a whole top-level domain";
    if (vantrel::sign_in_entry_is_redundant(entry, domain)) {
      return "--sign-in-hosts entry \"" + entry + "\" is redundant: its host is inside the domain \"" +
             std::string(domain) + "\"";
    }
  }
  // An empty string means that no entry failed; the caller tests for exactly that.
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // The build's values are copied into variables of our own as defaults. An option replaces its
  // default completely: a given host list is not added to the build's list. If an option is
  // repeated, the last one counts.
  std::string domain(vantrel::build_config::kAllowedDomain);
  std::vector<std::string> sign_in_hosts(vantrel::build_config::kSignInHosts.begin(),
                                         vantrel::build_config::kSignInHosts.end());
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Takes effect as soon as it is reached, before domain or host values are validated, but an
    // unknown argument earlier on the line is reported first.
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--allowed-domain") {
      if (i + 1 >= argc)
        return usage_error("--allowed-domain needs a NAME");
      // Stepping the index here consumes the value, so the loop does not read it as an option.
      // Whatever follows is taken as the name, even if it begins with "--".
      domain = argv[++i];
    } else if (arg.starts_with("--allowed-domain=")) {
      domain = std::string(arg.substr(std::string_view("--allowed-domain=").size()));
    } else if (arg == "--sign-in-hosts") {
      if (i + 1 >= argc)
        return usage_error("--sign-in-hosts needs a LIST");
      sign_in_hosts = split_list(argv[++i]);
    } else if (arg.starts_with("--sign-in-hosts=")) {
      // Nothing after the "=" gives an empty list, which means no sign-in hosts, the same as
      // passing "" as a separate argument.
      sign_in_hosts = split_list(arg.substr(std::string_view("--sign-in-hosts=").size()));
    } else {
      return usage_error("unknown argument \"" + std::string(arg) + "\"");
    }
  }
  // Validation waits until all arguments are read, because the host check needs the final domain;
  // this way the options may come in either order.
  if (!vantrel::is_valid_allowed_domain(domain)) {
    return usage_error(
        "--allowed-domain \"" + domain +
        "\" is invalid: it must be a lower-case ASCII domain (letters, digits, hyphens, dots; "
        "internationalised labels in their xn-- form) with no leading or trailing dot and no port");
  }
  // The build's own list is checked here too, since a domain given on the command line may contain
  // one of its entries.
  if (auto problem = sign_in_hosts_problem(sign_in_hosts, domain); !problem.empty())
    return usage_error(problem);

  // Has to come before the first use of the standard streams, as its effect after input or output
  // is implementation-defined. The paths above that print something return at once.
  std::ios::sync_with_stdio(false);
  std::string line;
  std::string out;
  // A blank line is an address too and gets its own report, and a last line without a newline is
  // still processed.
  while (std::getline(std::cin, line, '\n')) {
    out = vantrel::tools::probe_report(line, domain, sign_in_hosts);
    out += '\n';
    std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
  }
  // Flushing before the stream is tested lets a failure to write buffered text show up in the exit
  // status.
  std::cout.flush();
  return std::cout ? 0 : 1;
}
