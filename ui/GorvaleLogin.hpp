#pragma once
// Logging into the level service ("login"), the stored credentials, and the
// choice of a user name ("gorvale-username").
//
// The e-mail address is kept encoded under "cr0" of "UI State". The password
// is never written there nor logged: it is kept in the Secret Service when
// one is running, and otherwise only for the run.
#include <memory>
#include <optional>
#include <string>

#include "service/HTTP.hpp"
#include "ui/GorvalePage.hpp"

namespace qar {

// Each byte as two symbols of a fixed table of 16: high half, then low half.
std::string encode_credential(const std::string& text);
// The reverse; a trailing single symbol is ignored, and so is a pair that
// holds a symbol outside the table.
std::string decode_credential(const std::string& value);

// Where the password is kept between runs.
class Keyring {
public:
    virtual ~Keyring() = default;
    // False when there is no keyring to keep it in.
    virtual bool available() = 0;
    // The stored password, if any.
    virtual std::optional<std::string> lookup() = 0;
    // Replaces the stored password; an empty one removes it.
    virtual void store(const std::string& password) = 0;
};

// The Secret Service over D-Bus, used only when one is already running on
// the session bus (never started for us).
Keyring& secret_service_keyring();
// The keyring the login page uses (the Secret Service unless set; tests set
// their own). Null restores the default.
void set_keyring(Keyring* keyring);
Keyring& keyring();

class LoginPage final : public Page {
public:
    enum State { Idle = 0, LoggingIn = 1, Failed = 2 };

    int state = Idle;
    std::string email;
    std::string password;
    std::string message;
    std::string next_page;
    bool shown = false;
    bool from_service = false;
    float fade_timer = 0;

    void enter(const char* arg) override;
    using Page::enter;
    void process(float dt) override;
    void ui() override;
    // Esc stops waiting for a login; otherwise, from the service, goes back.
    void cancel() override;
    void login();

private:
    void* transfer_ = nullptr;  // the login under way
    void fade_in();
    void logged_in();
    void failed(const HTTP::Request& request);
};

class GorvalePageUsername final : public GorvalePage {
public:
    std::string name;
    std::string message;

    using Page::enter;
    void enter() override;
    void ui() override;
    void default_action() override { submit(); }
    void cancel() override { pop(); }
    void submit();
};

}  // namespace qar
