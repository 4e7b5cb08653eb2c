/*
 * Runs the update worker while the page is shown and turns its state into text, a progress bar and
 * buttons. enter configures and starts a fresh Updater, ui copies the worker's fields under its
 * mutex once per pass and branches on the state number, and leave destroys the worker. Skip, no
 * update, an unreachable feed and continuing after a failure all replace the page with "login",
 * and "Try again" replaces it with a fresh "update".
 */
#include "ui/UpdatePage.hpp"

#include <cstdio>

#include "engine/View.hpp"
#include "service/HTTP.hpp"
#include "shell/system.hpp"
#include "ui/GUI.hpp"
#include "ui/UIHost.hpp"

namespace qar {

namespace {

const PageRegistration reg{"update", new_page<UpdatePage>};

// With no network handed over, every request is unreachable, as with
// network access off.
UpdateTransport unreachable() {
    UpdateTransport t;
    // Every GET returns a default reply, whatever the URL, progress callback or size limit.
    t.get = [](const std::string&, const UpdateTransport::Progress&, std::uint64_t) { return UpdateTransport::Reply{}; };
    t.cancel_all = [] {};
    t.process = [] {};
    return t;
}

void centred_text(vg::Context* ctx, float y, float size, const char* text) {
    vg::font_face_id(ctx, Font::Futura);
    vg::font_size(ctx, size);
    vg::text_align(ctx, vg::Align::Center | vg::Align::Middle);
    vg::fill_color(ctx, vg::rgba(255, 255, 255, 255));
    vg::text(ctx, 400, y, text);
}

}  // namespace

UpdateTransport network_update_transport() {
    UpdateTransport t;
    t.get = [](const std::string& url, const UpdateTransport::Progress& progress, std::uint64_t limit) {
        HTTP::Request r = HTTP::get(url.c_str(), progress, limit);
        // The body is moved out of the request into the reply, so a fetched feed is not copied.
        return UpdateTransport::Reply{r.status, std::move(r.body)};
    };
    t.download = [](const std::string& url, const UpdateTransport::Progress& progress, std::uint64_t limit,
                    UpdateTransport::Sink sink) {
        // Streams the file into the sink; the reply carries only the status, with an empty body.
        return UpdateTransport::Reply{HTTP::get(url.c_str(), progress, limit, std::move(sink)).status, {}};
    };
    t.cancel_all = [] { HTTP::cancel_all(); };
    t.process = [] { HTTP::process(); };
    return t;
}

void UpdatePage::enter() {
    Page::enter();
    fade_delay = 0.8f;
    elapsed = 0;
    updater = std::make_unique<Updater>();
    updater->public_key = update_key;
    UIHost& host = get_host();
    updater->current_version = get_version();
    updater->appcast_url = host.appcast_url();
    updater->app_dir = system::get_app_dir();
    updater->program = system::get_program_path();
    updater->temp_dir = system::get_downloads_dir();
    // A false return means the host offers no network, so the worker gets the unreachable
    // transport.
    if (!host.update_transport(updater->transport)) updater->transport = unreachable();
    updater->start();
}

void UpdatePage::leave() {
    // Cancels its transfers, pumps the network and joins the worker.
    updater.reset();
}

void UpdatePage::process(float dt) {
    // The view fades in once, 0.8 units of dt after entry; clamping the delay to 0 keeps this
    // branch from running again.
    if (fade_delay > 0) {
        fade_delay -= dt;
        if (fade_delay <= 0) {
            fade_delay = 0;
            if (View* view = get_view()) view->fade_in(1.0f);
        }
    }
    elapsed += dt;
    fill_rect(ctx, 0, 0, 2000, 1000, vg::rgba(0, 0, 0, 128));
    scale_800_450();
    draw_ui();
}

void UpdatePage::ui() {
    if (!updater) return;
    int state, code, done, total;
    std::string message;
    {
        // The worker writes these fields under the same mutex, so they are copied together and the
        // page draws from the copies.
        std::lock_guard<std::mutex> lock(updater->mutex);
        state = updater->state;
        code = updater->error_code;
        message = updater->message;
        done = updater->bytes_done;
        total = updater->bytes_total;
    }
    // States 0 and 1 offer Skip once elapsed passes 1. Every other state except 5 cuts a pending
    // fade short so that progress or an error shows at once; state 5 leaves for login anyway.
    if (state < 2) {
        if (elapsed > 1 && button(400, 400, 120, 50, "Skip", ButtonFlag::Centred)) {
            replace("login");
            return;
        }
    } else if (state != 5 && fade_delay > 0) {
        fade_delay = 0;
        if (View* view = get_view()) view->fade_in(1.0f);
    }
    const bool draw = pass == Pass::Draw;
    switch (state) {
    case 1:
        if (draw) centred_text(ctx, 100, 32, "Checking for updates");
        break;
    case 2:
        if (draw) {
            centred_text(ctx, 100, 32, "Downloading updates");
            char detail[64];
            if (!message.empty())
                std::snprintf(detail, sizeof detail, "%s", message.c_str());
            else
                std::snprintf(detail, sizeof detail, "%.1fMB of %.1fMB", done / 1048576.0, total / 1048576.0);
            centred_text(ctx, 130, 24, detail);
            // With 5 MiB of 20 MiB done, w is 170: red spans x 60 to 230 and black fills the other
            // 510. A total of 0 draws an all-black bar.
            const float w = total > 0 ? 680 * float(done) / float(total) : 0;
            fill_rect(ctx, 60 + w, 180, 680 - w, 10, vg::rgba(0, 0, 0, 255));
            fill_rect(ctx, 60, 180, w, 10, vg::rgba(255, 0, 0, 255));
        }
        break;
    case 3:
        if (draw) centred_text(ctx, 100, 32, "Installing updates");
        break;
    case 4:
        if (draw) {
            // Only a failed install returns, as a failure of the update
            // (state 6) that the next frame tells in words: the player goes
            // on from there.
            updater->install_and_restart_noreturn(install_system);
        }
        break;
    case 5:
        // Navigation happens only in the draw pass, so it runs once per frame.
        if (draw) replace("login");
        break;
    case 6:
        if (code == 1) {
            // Unreachable or offline: no error is shown.
            if (draw) replace("login");
            break;
        }
        if (draw) {
            centred_text(ctx, 100, 32, "Failed to update");
            centred_text(ctx, 130, 24, message.c_str());
        }
        // The buttons run in every pass, since counting, hover and activation all need them, while
        // the text above is drawn only in the draw pass.
        if (button(400, 240, 280, 50, "Continue without updating", ButtonFlag::Centred)) {
            replace("login");
            return;
        }
        // A fresh page entry and a fresh worker.
        if (button(400, 310, 280, 50, "Try again", ButtonFlag::Centred)) replace("update");
        break;
    default: break;
    }
}

void UpdatePage::cancel() { pop(); }

}  // namespace qar
