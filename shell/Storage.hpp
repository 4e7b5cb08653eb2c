#pragma once
// Small string-keyed stores kept between runs: `Storage` as readable text,
// `SecretStorage` as a scrambled binary file ("QARDQK").
#include <functional>
#include <map>
#include <string>

namespace qar {

class Storage {
public:
    explicit Storage(std::string path) : path_(std::move(path)) {}

    // Keys must be non-empty without white space and values without line
    // ends: anything else would read back as different keys. Such entries are
    // refused (logged, false returned) and the store is unchanged.
    bool set(const std::string& key, const std::string& value);
    std::string get_string(const std::string& key) const;

    // Merges the file's entries into the store; a missing file changes
    // nothing. A damaged file is kept aside and its whole lines are taken.
    void load();
    // Rewrites the whole file; a failure keeps the old file and is told to
    // the player as their settings lost (the store keeps the interface's).
    void save() const;

    const std::map<std::string, std::string>& values() const { return values_; }

private:
    std::map<std::string, std::string> values_;
    std::string path_;
};

class SecretStorage {
public:
    explicit SecretStorage(std::string path) : path_([p = std::move(path)] { return p; }) {}
    // The file's path is asked for at every load and save, so a store made
    // before main does not fix (or create) a folder that is chosen later.
    explicit SecretStorage(std::function<std::string()> path) : path_(std::move(path)) {}

    // Keys and values longer than 65535 bytes do not fit the file's length
    // field; they are refused (logged, false returned).
    bool set(const std::string& key, const std::string& text);
    bool set(const std::string& key, int n);
    std::string get_string(const std::string& key) const;
    int get_int(const std::string& key) const;

    // Logs "Load S" and merges the file's entries; a missing file changes
    // nothing. A file that cannot be read whole (foreign, of another version,
    // cut short, a folder, too large) is kept aside as "<name>.corrupt", the
    // entries before the damage are taken, and the log says what was kept.
    void load();
    // Rewrites the whole file, unless the store is kept in memory. A file
    // that cannot be written is told to the player as their progress lost,
    // once for each cause and again at each occasion (a win).
    void save() const;
    // While kept in memory, save() writes nothing: the benchmarks time the
    // rules of a game, not the disk it would save on.
    void keep_in_memory(bool on) { in_memory_ = on; }
    // Forgets every entry (the file stays as it is).
    void clear() { values_.clear(); }

    const std::map<std::string, std::string>& values() const { return values_; }

private:
    std::map<std::string, std::string> values_;
    std::function<std::string()> path_;
    bool in_memory_ = false;
};

// The progress store, bound to "Progress" in the user folder and loaded at
// start-up; its contents belong to the campaign.
extern SecretStorage g_progress;

// n characters drawn with rand() from "0123456789DROMQUILEX"; empty for n <= 0.
std::string generate_random_name(int n);

// Seeds rand() for generate_random_name: the clock's seconds mixed with finer
// time and the process id, so two starts within one second differ.
void seed_random_names();

}  // namespace qar
