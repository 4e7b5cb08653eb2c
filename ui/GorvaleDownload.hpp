#pragma once
// "gorvale-play" downloads a published level version into the cache of
// downloaded levels (unless it is there) and starts it through "ready";
// "gorvale-replay" downloads one play and hands it to "replaying". Both show
// the download's progress or its failure over the menu scene.
#include <string>

#include "service/Gorvale.hpp"
#include "service/HTTP.hpp"
#include "ui/Page.hpp"

namespace qar {

class GorvalePageDownload : public Page {
public:
    Gorvale::DownloadProgress progress;
    bool done = false;
    bool failed = false;
    HTTP::Request failed_request;

    void enter(const char* arg) override;
    using Page::enter;
    void process(float dt) override;
    bool key_down(Key key) override;
    bool mouse_down(Mouse m) override;
    void ui() override;
    void cancel() override;
    // What the page shows while it is not done.
    std::string status_text() const;

protected:
    void on_progress(const Gorvale::DownloadProgress& p) { progress = p; }
    void on_failure(const HTTP::Request& r);
    // After a failure, any input goes back one page.
    bool leave_after_failure();
    // A page argument that the page cannot read: the error page says so.
    void bad_argument(const char* page, const char* arg);
    void wipe_in();
};

class GorvalePagePlay final : public GorvalePageDownload {
public:
    int instance = 0;
    std::string country;
    std::string author;

    // The page's argument: the instance, a blank, the author's country code
    // (two letters, or nothing), a blank, and the author's name.
    static std::string argument(int instance, const std::string& country, const std::string& author);
    // Reads an argument made by `argument`; false when it is malformed.
    static bool read_argument(const char* arg, int& instance, std::string& country, std::string& author);

    void enter(const char* arg) override;
    using Page::enter;
    void go();
};

class GorvalePageReplay final : public GorvalePageDownload {
public:
    int instance = 0;
    int play_id = 0;

    void enter(const char* arg) override;
    using Page::enter;

private:
    void received(const unsigned char* bytes, std::uint64_t length);
};

}  // namespace qar
