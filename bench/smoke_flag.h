// The benchmarks' own flag: `--smoke` (each case once, small) is taken out of
// the arguments before Google Benchmark sees them.
#pragma once

#include <cstring>
#include <vector>

namespace bench {

// The arguments without `--smoke`; `smoke` says whether it was there.
inline std::vector<char *> WithoutSmokeFlag(int argc, char **argv, bool &smoke) {
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) smoke = true;
        else args.push_back(argv[i]);
    }
    return args;
}

}  // namespace bench
