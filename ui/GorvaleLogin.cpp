/*
 * Keeps the login credentials and runs the login and user-name pages. The e-mail address is stored
 * in UI state under "cr0" in a reversible encoding of two symbols per byte. The password goes to a
 * Keyring: the Secret Service over D-Bus unless another has been set. LoginPage::enter reads both
 * back and logs in at once when both are present, and otherwise fades the form in. logged_in and
 * failed act only while the state is still LoggingIn, so the late reply of a cancelled login is
 * ignored.
 */
#include "ui/GorvaleLogin.hpp"

#include <libsecret/secret.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/View.hpp"
#include "service/Gorvale.hpp"
#include "shell/log.hpp"
#include "ui/GUI.hpp"
#include "ui/UIState.hpp"

namespace qar {

// --- Credentials --------------------------------------------------------------

namespace {

// Sixteen distinct printable symbols of our own; values written with another
// table do not decode.
constexpr char symbols[] = "QxD7r!mK2z@Wp9Tc";
// sizeof counts the terminating NUL, so 17 means exactly sixteen symbols, one for each 4-bit
// value.
static_assert(sizeof symbols == 17);

// strchr also matches the terminating NUL, so a zero character is rejected separately; without the
// check it would map to index 16.
int symbol_index(char c) {
    const char* p = std::strchr(symbols, c);
    return c && p ? int(p - symbols) : -1;
}

}  // namespace

std::string encode_credential(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    // The high 4 bits pick the first symbol and the low 4 bits the second: byte 0x41 becomes
    // symbols[4] followed by symbols[1].
    for (unsigned char b : text) {
        out += symbols[b >> 4];
        out += symbols[b & 15];
    }
    return out;
}

std::string decode_credential(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
        const int hi = symbol_index(value[i]), lo = symbol_index(value[i + 1]);
        if (hi < 0 || lo < 0) continue;
        // Rebuilds the byte from its two halves: hi 4 and lo 1 give 4 * 16 + 1 = 65.
        out += char(hi * 16 + lo);
    }
    return out;
}

namespace {

// Built once, on the first call. Its one attribute, "purpose", tags the entry, and every lookup,
// store and clear passes "login" for it.
const SecretSchema* password_schema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "com.dromquilex.LevelService";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

class SecretServiceKeyring final : public Keyring {
public:
    // Asks the session bus, once, whether a Secret Service owns its name. No
    // bus is started and no service is activated for the question.
    bool available() override {
        // The answer is cached for the run, so a Secret Service that starts later in the run is
        // not used.
        if (checked_) return available_;
        checked_ = true;
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        // Without a session bus address there is nothing to ask, and no connection is opened.
        if (!address || !*address) return false;
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!bus) {
            g_clear_error(&error);
            return false;
        }
        // Asks the bus daemon whether any process owns the Secret Service name, waiting at most
        // 2000 ms. If the call fails, available_ stays false.
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000,
            nullptr, &error);
        if (reply) {
            gboolean owned = FALSE;
            g_variant_get(reply, "(b)", &owned);
            available_ = owned;
            g_variant_unref(reply);
        }
        g_clear_error(&error);
        g_object_unref(bus);
        // Logged at most once, because checked_ stops later calls before this point.
        if (!available_) log << "No Secret Service: the password is not kept\n";
        return available_;
    }

    std::optional<std::string> lookup() override {
        if (!available()) return std::nullopt;
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(password_schema(), nullptr, &error, "purpose", "login", nullptr);
        // A lookup error is logged but not passed on; the caller gets nullopt.
        if (error) {
            log << "Secret Service lookup failed: " << error->message << "\n";
            g_error_free(error);
        }
        if (!found) return std::nullopt;
        std::string password = found;
        secret_password_free(found);
        return password;
    }

    void store(const std::string& password) override {
        if (!available()) return;
        GError* error = nullptr;
        // An empty password removes the stored entry instead of storing an empty secret.
        if (password.empty())
            secret_password_clear_sync(password_schema(), nullptr, &error, "purpose", "login", nullptr);
        else
            secret_password_store_sync(password_schema(), SECRET_COLLECTION_DEFAULT, "Dromquilex level service",
                                       password.c_str(), nullptr, &error, "purpose", "login", nullptr);
        if (error) {
            log << "Secret Service could not keep the password: " << error->message << "\n";
            g_error_free(error);
        }
    }

private:
    bool checked_ = false;
    bool available_ = false;
};

// Null selects the Secret Service keyring.
Keyring* g_keyring = nullptr;

}  // namespace

Keyring& secret_service_keyring() {
    static SecretServiceKeyring keyring;
    return keyring;
}

void set_keyring(Keyring* k) { g_keyring = k; }

Keyring& keyring() { return g_keyring ? *g_keyring : secret_service_keyring(); }

// --- "login" ------------------------------------------------------------------

namespace {

// Lets the page stack create this page from the name "login".
const PageRegistration reg_login{"login", new_page<LoginPage>};

void label(vg::Context* ctx, float x, float y, float size, vg::Color colour, const char* text) {
    vg::font_face_id(ctx, Font::Futura);
    vg::font_size(ctx, size);
    vg::text_align(ctx, vg::Align::Left | vg::Align::Middle);
    vg::fill_color(ctx, colour);
    vg::text(ctx, x, y, text);
}

}  // namespace

void LoginPage::enter(const char* arg) {
    Page::enter(arg);
    if (View* view = get_view()) view->show_menu("main-menu");
    // An argument starting with 'g' (the router's "login?g") means the player came from the level
    // service. It sets the page that follows a login, and whether the second button reads Back or
    // Play Offline.
    from_service = arg && arg[0] == 'g';
    next_page = from_service ? "gorvale" : "main-menu";
    // Offline there is nothing to log into, so the page passes straight on.
    if (!g_enable_internet) {
        replace(next_page.c_str());
        return;
    }
    shown = false;
    fade_timer = 0;
    email = decode_credential(UIState::get("cr0"));
    password = keyring().lookup().value_or("");
    state = Idle;
    // With both credentials remembered the login starts before the form is faded in. process fades
    // it in after 0.5 s anyway, so only a login that finishes faster replaces the page unseen.
    if (!email.empty() && !password.empty())
        login();
    else
        fade_in();
}

void LoginPage::fade_in() {
    if (View* view = get_view()) view->fade_in(1);
    shown = true;
}

void LoginPage::process(float dt) {
    if (!shown) {
        fade_timer += dt;
        if (fade_timer > 0.5f) fade_in();
    }
    Page::process(dt);
    scale_800_450();
    draw_ui();
}

void LoginPage::ui() {
    const bool logging_in = state == LoggingIn;
    // While a login is under way the fields are made inactive, so the credentials being sent
    // cannot be edited.
    const int inactive = logging_in ? FieldFlag::Inactive : 0;
    const vg::Color white = vg::rgba(255, 255, 255, 255);
    if (pass == Pass::Draw) {
        // The form stands over the lit menu scene.
        backdrop_band(ctx, 70, 285);
        label(ctx, 200, 90, 18, white, "E-mail address");
    }
    if (const char* t = text_field(200, 100, 400, 24, 210, 64, email.c_str(), inactive)) {
        email = t;
        // Saved on every change to the field, so the stored address always matches the form.
        UIState::set("cr0", encode_credential(email));
    }
    if (pass == Pass::Draw) label(ctx, 200, 139, 18, white, "Password");
    if (const char* t = text_field(200, 149, 400, 24, 210, 64, password.c_str(), FieldFlag::Secret | inactive)) {
        password = t;
        // Stored on every change. Emptying the field removes the stored password, since store
        // clears the entry on an empty string.
        keyring().store(password);
    }
    // While logging in the button is disabled and unlabelled, so a second login cannot be started
    // and the spinner is drawn in its place.
    if (button(200, 188, 192.5f, 40, logging_in ? "" : "Log In", logging_in ? ButtonFlag::Disabled : 0)) login();
    if (logging_in) spinner(296.25f, 208);
    if (from_service) {
        if (button(407.5f, 188, 192.5f, 40, "Back", 0)) pop();
    } else if (button(407.5f, 188, 192.5f, 40, "Play Offline", 0)) {
        // Play Offline turns the internet off for the run. replace leaves no login page to return
        // to.
        g_enable_internet = false;
        replace(next_page.c_str());
    }
    if (pass == Pass::Draw && state == Failed) label(ctx, 200, 243, 24, band_error_red, message.c_str());
}

void LoginPage::login() {
    log << "LoginPage::login\n";
    state = LoggingIn;
    // The transfer handle is kept so cancel can stop this request.
    transfer_ = Gorvale::login(
        email.c_str(), password.c_str(), [this](const Gorvale::User&) { logged_in(); },
        [this](const HTTP::Request& r) { failed(r); });
}

void LoginPage::cancel() {
    if (state != LoggingIn) {
        if (from_service) pop();
        return;
    }
    Gorvale::cancel(transfer_);
    transfer_ = nullptr;
    // Setting Failed makes both callbacks ignore anything the cancelled transfer still delivers.
    // fade_in shows the form in case an automatic login started before it appeared.
    state = Failed;
    message = "Login cancelled.";
    fade_in();
}

void LoginPage::logged_in() {
    if (state != LoggingIn) return;
    state = Idle;
    log << "LOGIN OK\n" << Gorvale::user.username << "\n" << Gorvale::user.id << "\n";
    if (View* view = get_view()) {
        // Reports the view's capabilities to the service as a "caps" event on each successful
        // login.
        Gorvale::event("caps", view->get_caps().c_str());
        view->fade_in(1);
    }
    replace(next_page.c_str());
}

void LoginPage::failed(const HTTP::Request& r) {
    if (state != LoggingIn) return;
    state = Failed;
    // Status 0 is reported as no contact with the server. Statuses 400, 401 and 403 count as wrong
    // credentials. Any other status logs the body and shows its number: 500 gives "Service
    // interruption (500)".
    switch (r.status) {
    case 400:
    case 401:
    case 403: message = "Login failed. Wrong e-mail address or password."; break;
    case 0: message = "Could not contact the server."; break;
    default:
        log << r.body << "\n";
        message = "Service interruption (" + std::to_string(r.status) + ")";
    }
}

// --- "gorvale-username" -------------------------------------------------------

void GorvalePageUsername::enter() {
    show_menu("gorvale");
    name.clear();
    message.clear();
}

void GorvalePageUsername::ui() {
    gorvale_background();
    if (pass == Pass::Draw) {
        shadow(0, 80, 800, 150, 5, -40, 50, 880, 230);
        vg::begin_path(ctx);
        vg::rect(ctx, 0, 80, 800, 150);
        vg::fill_color(ctx, vg::rgbaf(0.65f, 0.68f, 0.70f, 1));
        vg::fill(ctx);
        label(ctx, 60, 105, 18, vg::rgba(0, 0, 0, 255), "Please choose a name for yourself");
    }
    vg::font_size(ctx, 24);
    if (const char* t = text_field(60, 120, 680, 30, 70, 20, name.c_str(), 0)) name = t;
    if (button(60, 160, 120, 30, "OK", name.empty() ? ButtonFlag::Disabled : 0)) submit();
    if (button(190, 160, 120, 30, "Cancel", 0)) cancel();
    // A dark red: pure red on the grey panel reads at under 2:1.
    if (pass == Pass::Draw && !message.empty()) label(ctx, 60, 203, 24, vg::rgba(100, 0, 0, 255), message.c_str());
}

void GorvalePageUsername::submit() {
    // A copy is taken, so edits made while the request is under way do not change the name
    // recorded on success.
    const std::string chosen = name;
    Gorvale::set_username(
        chosen.c_str(),
        [this](const HTTP::Request& r) {
            // Only a 403 whose body is "exists" is shown on this page; every other failure goes to
            // the shared failure handler.
            if (r.status == 403 && r.body == "exists") {
                message = "Sorry, that username is taken.";
                return;
            }
            std::printf("%s\n", r.body.c_str());
            Gorvale::handle_failure(r);
        },
        [this, chosen] {
            // Records the accepted name locally before returning to the router, which now finds a
            // name and moves on to a list page.
            Gorvale::user.username = chosen;
            replace("gorvale");
        });
}

}  // namespace qar
