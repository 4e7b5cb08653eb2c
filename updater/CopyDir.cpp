#include "updater/CopyDir.hpp"

#include <cstdio>
#include <stdexcept>

#include "updater/Tool.hpp"

void CopyDir(const std::filesystem::path& source, const std::filesystem::path& destination) {
    std::printf("copy %s -> %s\n", source.c_str(), destination.c_str());
    // "--": a folder whose name starts with a dash is a folder, not an option.
    if (!run_tool("/bin/cp", {"cp", "-R", "--", source.string(), destination.string()}, "cp", "cp -R failed"))
        throw std::runtime_error("CopyDir failed");
}
