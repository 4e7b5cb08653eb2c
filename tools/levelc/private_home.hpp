#pragma once
// A developer tool never touches the player's files: while a PrivateHome
// lives, the user and cache folders ($XDG_DATA_HOME, $XDG_CACHE_HOME, $HOME)
// point into a fresh folder of its own under the temporary folder, which it
// removes with everything the game wrote there ("Replay", save points, the
// progress store that every win saves, logs). Two runs at once never see
// each other's files.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace qar::levels {

class PrivateHome {
public:
    PrivateHome() {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "qartool.XXXXXX").string();
        if (ec || !::mkdtemp(pattern.data())) return;  // mkdtemp makes it mode 0700
        dir_ = pattern;
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("HOME", dir_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
    }
    ~PrivateHome() {
        if (dir_.empty()) return;
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    // Empty when no folder could be made (the caller must not go on).
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace qar::levels
