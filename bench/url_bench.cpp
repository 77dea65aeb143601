// Benchmarks for the URL parser: the WPT inputs as a mixed workload, host extraction from typical
// URLs, domain to ASCII, and one long input to keep an eye on linear scaling.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "json.hpp"
#include "url/url.hpp"

namespace {

using vantrel::url::Url;

struct Input {
  std::string text;
  std::optional<Url> base;
};

const std::vector<Input>& wpt_inputs() {
  static const std::vector<Input> inputs = [] {
    std::vector<Input> out;
    const auto doc =
        vantrel::url::testing::read_json_file(std::string(VANTREL_TEST_DATA_DIR) + "/url/urltestdata.json");
    for (const auto& entry : doc.array) {
      if (!entry.is_object())
        continue;
      Input in;
      in.text = entry.find("input")->string;
      if (const auto* base = entry.find("base"); base && base->is_string()) {
        in.base = vantrel::url::parse(base->string);
        if (!in.base)
          continue;  // such a case never reaches the parser in the WPT harness either
      }
      out.push_back(std::move(in));
    }
    return out;
  }();
  return inputs;
}

void BM_ParseWptInputs(benchmark::State& state) {
  const auto& inputs = wpt_inputs();
  std::size_t bytes = 0;
  for (const auto& in : inputs)
    bytes += in.text.size();
  for (auto _ : state) {
    for (const auto& in : inputs) {
      auto url = vantrel::url::parse(in.text, in.base ? &*in.base : nullptr);
      benchmark::DoNotOptimize(url);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * inputs.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ParseWptInputs);

const std::vector<std::string> kTypicalUrls = {
    "https://www.example.com/",
    "https://user:secret@api.example.org:8443/v1/items?id=42&sort=desc#top",
    "http://EXAMPLE.com/a/b/../c/./d.html",
    "https://b\xC3\xBC"
    "cher.example/katalog",
    "https://\xE4\xBE\x8B\xE3\x81\x88.\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88/",
    "http://192.168.0.1:8080/status",
    "http://0x7f.1/",
    "https://[2001:db8::1]/index.html",
    "file:///home/user/doc.txt",
    "wss://chat.example.net/socket",
};

void BM_HostExtraction(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& text : kTypicalUrls) {
      if (auto url = vantrel::url::parse(text)) {
        auto host = url->host();
        benchmark::DoNotOptimize(host);
      }
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTypicalUrls.size()));
}
BENCHMARK(BM_HostExtraction);

void BM_DomainToAscii(benchmark::State& state) {
  const std::vector<std::string> domains = {"www.example.com",
                                            "B\xC3\xBC"
                                            "cher.Example",
                                            "\xE4\xBE\x8B\xE3\x81\x88.\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88",
                                            "xn--bcher-kva.example",
                                            "\xD9\x85\xD8\xAB\xD8\xA7\xD9\x84.example"};
  for (auto _ : state) {
    for (const auto& d : domains) {
      auto ascii = vantrel::url::domain_to_ascii(d);
      benchmark::DoNotOptimize(ascii);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * domains.size()));
}
BENCHMARK(BM_DomainToAscii);

void BM_ParseLongPath(benchmark::State& state) {
  std::string input = "https://example.com/";
  while (input.size() < static_cast<std::size_t>(state.range(0)))
    input += "segment/../x/%2e/";
  for (auto _ : state) {
    auto url = vantrel::url::parse(input);
    benchmark::DoNotOptimize(url);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_ParseLongPath)->Range(1 << 10, 1 << 20);

}  // namespace
