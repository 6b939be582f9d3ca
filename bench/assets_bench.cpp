// Times looking up and decompressing entries of the compiled-in asset table.
//   build/orvane-asset-bench [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_config.h"
#include "asset_table.h"

namespace {

// Takes the list by value, so sorting leaves the caller's order alone. {4, 1, 3} gives 3, and {1,
// 2, 3, 10} gives (2 + 3) / 2 = 2.5. The list must not be empty; main ensures that by doing at
// least one run.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, so "abc" means one run, while no argument means
  // 200.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const auto& table = orvane::embedded_asset_table();
  const std::string policy = orvane::app_config().content_security_policy;
  // The host keeps the application page decompressed from its start; the
  // first rows decompress it each time for comparison.
  const orvane::KeptAsset page = orvane::keep_asset(table, "/index.html");
  const struct {
    const char* uri;
    const orvane::KeptAsset* kept;
  } cases[] = {
      {"orvane://localhost/index.html", nullptr},     {"orvane://localhost/no/such/page", nullptr},
      {"orvane://localhost/index.html", &page},       {"orvane://localhost/no/such/page", &page},
      {"orvane://localhost/native-bridge.js", &page},
  };
  // A kept page helps just the addresses that resolve to its blob, so passing it does not spare
  // other blobs their decompression.
  for (const auto& c : cases) {
    std::vector<double> micros;
    std::size_t bytes = 0;
    for (int i = 0; i < runs; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const auto response = orvane::serve_asset(table, c.uri, policy, c.kept);
      const auto end = std::chrono::steady_clock::now();
      // Read after the clock has stopped, so the bookkeeping stays out of the measured time.
      bytes = response.body.size();
      micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::printf("%-38s %-12s %8zu bytes  median %8.1f us  (%d runs)\n", c.uri,
                c.kept ? "page kept" : "decompressed", bytes, median(micros), runs);
  }
  return 0;
}
