// The fuzz targets' entry points run without libFuzzer, as the test build
// does: every file named (folders are read through) is handed over whole,
// cut short by one byte and cut in half, and so is an empty input. Nothing
// is mutated; this proves that each target builds and that its committed
// seeds pass, in seconds.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

void run(const std::string& bytes) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> seeds;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (!fs::is_directory(argv[i], ec)) {
            seeds.emplace_back(argv[i]);
            continue;
        }
        for (fs::recursive_directory_iterator it(argv[i], ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec)) seeds.push_back(it->path());
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds given\n");
        return 2;
    }
    std::sort(seeds.begin(), seeds.end());
    run({});
    for (const fs::path& seed : seeds) {
        std::ifstream in(seed, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "cannot read %s\n", seed.c_str());
            return 2;
        }
        std::fprintf(stderr, "%s (%zu bytes)\n", seed.c_str(), bytes.size());
        run(bytes);
        if (!bytes.empty()) run(bytes.substr(0, bytes.size() - 1));
        run(bytes.substr(0, bytes.size() / 2));
    }
    std::fprintf(stderr, "%zu seeds passed\n", seeds.size());
    return 0;
}
