// Stand-in for libFuzzer in the ordinary build: runs a fuzz target on its
// seed files, then on random mutations of them for a few seconds (a fixed
// random seed, so a run can be repeated). The targets check their own
// invariants and abort on a fault; the input that did it is written to
// fuzz-crash-<target>-<pid> in the working folder first.
//   target [-seconds=N] [-seed=N] [-prefix] seedfile...
// -prefix puts the two selector bytes the card and native targets take
// (structure number, merge) before each seed, in both merge settings.
#include <csignal>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

std::vector<uint8_t> current;
std::string crash_name;

void dump_current(int sig)
{
    if (FILE* f = std::fopen(crash_name.c_str(), "wb")) {
        std::fwrite(current.data(), 1, current.size(), f);
        std::fclose(f);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void run(const std::vector<uint8_t>& input)
{
    static const uint8_t none = 0;   // an empty input still gets a valid pointer
    current = input;
    LLVMFuzzerTestOneInput(current.empty() ? &none : current.data(), current.size());
}

// Tokens worth splicing into text formats: numbers at their limits, record
// names, separators.
const char* const tokens[] = {"0",      "-1",     "1e308", "nan",    "0x1p+9", "99999",  "20000", "\n",
                              "CONECT", "HETATM", "ATOM",  "$$$$",   "M  END", "}",      "{VRX",  " ",
                              "bond",   "atom",   "\r\n",  "\xEF\xBB\xBF"};

std::vector<uint8_t> mutate(const std::vector<uint8_t>& seed, const std::vector<std::vector<uint8_t>>& all,
                            std::mt19937& rng)
{
    std::vector<uint8_t> d = seed;
    const int ops = 1 + static_cast<int>(rng() % 6);
    for (int o = 0; o < ops; ++o) {
        const size_t pos = d.empty() ? 0 : rng() % (d.size() + 1);
        switch (rng() % 7) {
        case 0:   // flip a bit
            if (!d.empty())
                d[pos % d.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 1:   // a random byte
            if (!d.empty())
                d[pos % d.size()] = static_cast<uint8_t>(rng());
            break;
        case 2:   // insert a digit
            d.insert(d.begin() + static_cast<long>(pos), static_cast<uint8_t>('0' + rng() % 10));
            break;
        case 3: {   // delete a run
            if (d.empty())
                break;
            const size_t at = pos % d.size();
            const size_t n = std::min(d.size() - at, static_cast<size_t>(1 + rng() % 16));
            d.erase(d.begin() + static_cast<long>(at), d.begin() + static_cast<long>(at + n));
            break;
        }
        case 4: {   // a token
            const char* t = tokens[rng() % (sizeof tokens / sizeof tokens[0])];
            d.insert(d.begin() + static_cast<long>(pos), t, t + std::strlen(t));
            break;
        }
        case 5: {   // repeat a run (more records, more partners)
            if (d.empty())
                break;
            const size_t at = pos % d.size();
            const size_t n = std::min(d.size() - at, static_cast<size_t>(1 + rng() % 200));
            std::vector<uint8_t> piece(d.begin() + static_cast<long>(at), d.begin() + static_cast<long>(at + n));
            d.insert(d.begin() + static_cast<long>(at), piece.begin(), piece.end());
            break;
        }
        default: {   // splice in a piece of another seed
            const auto& other = all[rng() % all.size()];
            if (other.empty())
                break;
            const size_t at = rng() % other.size();
            const size_t n = std::min(other.size() - at, static_cast<size_t>(1 + rng() % 400));
            d.insert(d.begin() + static_cast<long>(pos), other.begin() + static_cast<long>(at),
                     other.begin() + static_cast<long>(at + n));
            break;
        }
        }
    }
    if (d.size() > 65536)
        d.resize(65536);
    return d;
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    double seconds = 3.0;
    unsigned seed = 1;
    bool prefix = false;
    std::vector<std::vector<uint8_t>> seeds;
    const char* slash = std::strrchr(argv[0], '/');
    crash_name = std::string("fuzz-crash-") + (slash != nullptr ? slash + 1 : argv[0]) + "-" +
                 std::to_string(static_cast<long>(::getpid()));
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        if (a.rfind("-seconds=", 0) == 0)
            seconds = std::atof(a.c_str() + 9);
        else if (a.rfind("-seed=", 0) == 0)
            seed = static_cast<unsigned>(std::strtoul(a.c_str() + 6, nullptr, 10));
        else if (a == "-prefix")
            prefix = true;
        else {
            std::ifstream f(a, std::ios::binary);
            if (!f) {
                std::fprintf(stderr, "cannot read seed %s\n", a.c_str());
                return 2;
            }
            seeds.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
    }
    if (prefix) {
        std::vector<std::vector<uint8_t>> both;
        for (const auto& s : seeds)
            for (uint8_t merge : {0, 1}) {
                std::vector<uint8_t> d = {0, merge};
                d.insert(d.end(), s.begin(), s.end());
                both.push_back(d);
            }
        seeds.swap(both);
    }
    if (seeds.empty())
        seeds.push_back({});
    std::signal(SIGABRT, dump_current);
    std::signal(SIGSEGV, dump_current);

    for (const auto& s : seeds)
        run(s);
    std::mt19937 rng(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long runs = static_cast<long>(seeds.size());
    while (std::chrono::steady_clock::now() < end) {
        run(mutate(seeds[rng() % seeds.size()], seeds, rng));
        ++runs;
    }
    std::fprintf(stderr, "%s: %ld inputs (%zu seeds) in %.0f s, no invariant broken\n", argv[0], runs, seeds.size(),
                 seconds);
    return 0;
}
