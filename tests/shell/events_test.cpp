/*
 * Tests how the desktop turns SDL events into program input. SDL symbols and modifier masks map to
 * the program's key codes and bits. Keys reach both the interface, recorded by the functions in
 * desktop_fakes, and the game input's direction listener. Ctrl with a digit becomes a controller
 * button, and wheel deltas are scaled or, after fix_sdl_scrolling, pass through SDL user events.
 * The file also covers loading the Controls file, the Preferences options, saves that fail on a
 * full disk, and run_guarded's exit status. Translation state lives in globals, so each fixture
 * resets what it reads in SetUp.
 */
#include <SDL.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>

#include "desktop_fakes.hpp"
#include "engine/Input.hpp"
#include "desktop/Desktop.hpp"
#include "shell/Options.hpp"
#include "shell/Storage.hpp"
#include "shell/notices.hpp"
#include "desktop/events.hpp"
#include "shell_fixture.hpp"

using qar::Direction;
using qar::test::calls;
using Strings = std::vector<std::string>;
namespace KeyCodes = qar::KeyCodes;

namespace {

// The recorder stores every direction change in order, so tests see the sequence of held
// directions.
struct Recorder : qar::Input::Listener {
    std::vector<Direction> seen;
    void direction_changed(Direction d) override { seen.push_back(d); }
};

// This builds a key press or release with the given symbol, modifier mask and repeat flag, leaving
// every other field zero.
SDL_Event key_event(bool down, SDL_Keycode sym, Uint16 mod = 0, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

// SetUp clears the record and the quit flag, replaces the global input with a fresh one and
// attaches the recorder. TearDown detaches it, because the recorder dies with the fixture while
// g_input lives on.
class EventTranslate : public ::testing::Test {
protected:
    void SetUp() override {
        calls = {};
        g_quit_flag = 0;
        qar::g_input = qar::Input();
        qar::g_input.set_listener(&rec);
    }
    void TearDown() override { qar::g_input.set_listener(nullptr); }
    Recorder rec;
};

// The left and right variants of Ctrl, Alt, Shift and GUI share one code. Keypad keys, Home,
// comma, F13, Insert and an uppercase 'A' symbol all map to Unknown (0). The loop checks that each
// symbol from 'a' to 'z' names "A" to "Z".
TEST(KeyTable, SymbolsToProgramCodes) {
    struct Case {
        SDL_Keycode sym;
        int code;
    };
    const Case cases[] = {
        {SDLK_ESCAPE, 1},  {SDLK_RETURN, 2},   {SDLK_SPACE, 3},     {SDLK_TAB, 4},      {SDLK_F1, 5},
        {SDLK_F12, 16},    {SDLK_0, 17},       {SDLK_9, 26},        {SDLK_a, 27},       {SDLK_z, 52},
        {SDLK_BACKSPACE, 53}, {SDLK_DELETE, 54}, {SDLK_LCTRL, 55},  {SDLK_RCTRL, 55},   {SDLK_LALT, 56},
        {SDLK_RALT, 56},   {SDLK_LSHIFT, 57},  {SDLK_RSHIFT, 57},   {SDLK_LGUI, 58},    {SDLK_RGUI, 58},
        {SDLK_UP, 59},     {SDLK_DOWN, 60},    {SDLK_LEFT, 61},     {SDLK_RIGHT, 62},   {SDLK_KP_1, 0},
        {SDLK_HOME, 0},    {SDLK_COMMA, 0},    {SDLK_F13, 0},       {SDLK_INSERT, 0},   {'A', 0},
    };
    for (const Case& c : cases) EXPECT_EQ(qar::keycode_for_symbol(c.sym), c.code) << c.sym;
    for (int i = 0; i < 26; ++i) EXPECT_STREQ(qar::name_for_keycode(qar::keycode_for_symbol('a' + i)), std::string(1, char('A' + i)).c_str());
}

// The bits are Shift 1, Alt 2, Ctrl 4 and GUI 8, on either side. Num and Caps lock give 0. For
// example, LSHIFT|RCTRL|RGUI gives 1+4+8 = 13.
TEST(KeyTable, ModifierBits) {
    struct Case {
        Uint16 mod;
        int bits;
    };
    const Case cases[] = {{KMOD_NONE, 0},  {KMOD_LSHIFT, 1}, {KMOD_RSHIFT, 1}, {KMOD_LALT, 2},
                          {KMOD_RALT, 2},  {KMOD_LCTRL, 4},  {KMOD_RCTRL, 4},  {KMOD_LGUI, 8},
                          {KMOD_RGUI, 8},  {KMOD_NUM, 0},    {KMOD_CAPS, 0},   {KMOD_LSHIFT | KMOD_RCTRL | KMOD_RGUI, 13}};
    for (const Case& c : cases) EXPECT_EQ(qar::key_modifiers(c.mod), c.bits) << c.mod;
}

// Shift+Left becomes key_down 61 with modifier 1. Repeated presses and repeated releases are
// dropped. The plain release becomes key_up 61 0, and the game input sees left and then nowhere.
TEST_F(EventTranslate, KeysReachTheInterfaceAndTheGameInput) {
    qar::handle_event(key_event(true, SDLK_LEFT, KMOD_LSHIFT));
    qar::handle_event(key_event(true, SDLK_LEFT, KMOD_LSHIFT, true));  // repeats reach nobody
    qar::handle_event(key_event(false, SDLK_LEFT, KMOD_LSHIFT, true));
    qar::handle_event(key_event(false, SDLK_LEFT));
    EXPECT_EQ(calls.gui, (Strings{"key_down 61 1", "key_up 61 0"}));
    EXPECT_EQ(rec.seen, (std::vector<Direction>{Direction::left, Direction::nowhere}));
}

// Ctrl+5 (here with Shift too) becomes button_down 5 instead of a key, and its release while Ctrl
// is still held becomes button_up 5. Neither reaches the game input.
TEST_F(EventTranslate, CtrlDigitIsAControllerButton) {
    qar::handle_event(key_event(true, SDLK_5, KMOD_LCTRL | KMOD_LSHIFT));
    qar::handle_event(key_event(false, SDLK_5, KMOD_RCTRL));
    // Ctrl let go first: the release of the 0 is an ordinary key release.
    qar::handle_event(key_event(true, SDLK_0, KMOD_LCTRL));
    qar::handle_event(key_event(false, SDLK_0));
    EXPECT_EQ(calls.gui, (Strings{"button_down 5", "button_up 5", "button_down 0", "key_up 17 0"}));
    EXPECT_TRUE(rec.seen.empty());
}

// While W holds up, D is taken by the interface: it is recorded there, but the game input never
// sees right. D's release still goes to both. Releasing W gives nowhere.
TEST_F(EventTranslate, ConsumedKeyIsStillReleasedInTheGameInput) {
    qar::handle_event(key_event(true, SDLK_w));
    calls.consume_keys = true;
    qar::handle_event(key_event(true, SDLK_d));  // consumed: the game input never sees it
    qar::handle_event(key_event(false, SDLK_d));  // releasing an unheld direction changes nothing
    qar::handle_event(key_event(false, SDLK_w));
    EXPECT_EQ(calls.gui, (Strings{"key_down 49 0", "key_down 30 0", "key_up 30 0", "key_up 49 0"}));
    EXPECT_EQ(rec.seen, (std::vector<Direction>{Direction::up, Direction::nowhere}));
}

// Keypad keys arrive as Unknown. KP_7 moves nothing while Unknown is unbound. Once Unknown is
// bound to Right, KP_8 moves right. The binding is then cleared because the scheme is shared
// across tests.
TEST_F(EventTranslate, UnmappedKeyArrivesAsUnknown) {
    qar::handle_event(key_event(true, SDLK_KP_7));
    qar::Desktop::get_controls().bind_key(KeyCodes::Unknown, qar::Control::Right);
    qar::handle_event(key_event(true, SDLK_KP_8));
    qar::Desktop::get_controls().bind_key(KeyCodes::Unknown, qar::Control::None);
    EXPECT_EQ(calls.gui, (Strings{"key_down 0 0", "key_down 0 0"}));
    EXPECT_EQ(rec.seen, (std::vector<Direction>{Direction::right}));
}

// The motion's button mask passes through as is: left 1 plus right 4 gives 5. Button events carry
// SDL's button number, where right is 3. UTF-8 text, the editing range and joystick button 31 are
// forwarded unchanged.
TEST_F(EventTranslate, MouseTextButtonsAndWindow) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion = {};
    e.motion.type = SDL_MOUSEMOTION;
    e.motion.x = 10;
    e.motion.y = 20;
    e.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK;
    qar::handle_event(e);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.x = 3;
    e.button.y = 4;
    e.button.button = SDL_BUTTON_RIGHT;
    qar::handle_event(e);
    e.type = SDL_MOUSEBUTTONUP;
    qar::handle_event(e);
    e = {};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "ä");
    qar::handle_event(e);
    e = {};
    e.type = SDL_TEXTEDITING;
    std::strcpy(e.edit.text, "ka");
    e.edit.start = 1;
    e.edit.length = 2;
    qar::handle_event(e);
    e = {};
    e.type = SDL_JOYBUTTONDOWN;
    e.jbutton.button = 31;
    qar::handle_event(e);
    e.type = SDL_JOYBUTTONUP;
    qar::handle_event(e);
    EXPECT_EQ(calls.gui, (Strings{"move 10 20 5", "mouse_down 3 4 3", "mouse_up 3 4 3", "text ä", "editing ka 1 2",
                                  "button_down 31", "button_up 31"}));

    // A resize of 1000×500 stores the width and height and the ratio 1000/500 = 2.0. A size change
    // reporting zero width leaves the stored size alone.
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_RESIZED;
    e.window.data1 = 1000;
    e.window.data2 = 500;
    qar::handle_event(e);
    EXPECT_EQ(qar::g_window_width, 1000);
    EXPECT_EQ(qar::g_window_height, 500);
    EXPECT_EQ(qar::g_window_aspect_ratio, 2.0f);
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = 0;  // minimised: the last real size stays
    qar::handle_event(e);
    EXPECT_EQ(qar::g_window_width, 1000);

    e = {};
    // SDL_QUIT raises g_quit_flag from 0 to 1.
    e.type = SDL_QUIT;
    EXPECT_EQ(g_quit_flag, 0);
    qar::handle_event(e);
    EXPECT_EQ(g_quit_flag, 1);
}

// This builds a wheel event with integer and precise deltas and a flipped or normal direction.
SDL_Event wheel(float x, float y, bool flipped) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = int(x);
    e.wheel.y = int(y);
    e.wheel.preciseX = x;
    e.wheel.preciseY = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return e;
}

// Before the fix, a whole delta is scaled by 50 and negated when flipped, so (1,-2) gives 50,-100
// and flipped gives -50,100. Afterwards nothing reaches the interface directly; three user events
// come back from the queue. (0.25,1.5) gives 0.25,-1.5, flipped gives -0.25,1.5, and the notch
// (0,-1) gives 0,50.
TEST_F(EventTranslate, WheelBeforeAndAfterPreciseScrolling) {
    // A notch of a line-based wheel (whole numbers) scrolls in points.
    qar::handle_event(wheel(1, -2, false));
    qar::handle_event(wheel(1, -2, true));
    EXPECT_EQ(calls.gui, (Strings{"wheel 50 -100", "wheel -50 100"}));

    // Precise scrolling: the fractional deltas travel as a user event and
    // reach the interface with y inverted.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // The record is cleared so that only what arrives after the fix is compared.
    calls = {};
    qar::fix_sdl_scrolling(nullptr);
    qar::handle_event(wheel(0.25f, 1.5f, false));
    qar::handle_event(wheel(0.25f, 1.5f, true));
    qar::handle_event(wheel(0, -1, false));  // a notch down
    EXPECT_TRUE(calls.gui.empty());
    SDL_Event e;
    int user_events = 0;
    while (SDL_PollEvent(&e))
        if (e.type == SDL_USEREVENT) {
            ++user_events;
            qar::handle_event(e);
        }
    EXPECT_EQ(user_events, 3);
    EXPECT_EQ(calls.gui, (Strings{"wheel 0.25 -1.5", "wheel -0.25 1.5", "wheel 0 50"}));
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// get_controls returns the scheme shared across tests, so every test starts from the defaults.
class DesktopControls : public qar::test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        qar::Desktop::get_controls() = qar::ControlScheme();  // the defaults, whatever a case bound
    }
};

// With no file, load_controls writes the 15 default lines. An existing file is read and left
// untouched, which binds F5 to Menu. A link to itself cannot be opened, so it is renamed to
// "Controls.corrupt", still a link, and the current bindings are written whole, keeping F5 on
// Menu; the log notes "(unreadable: ".
TEST_F(DesktopControls, DefaultsAreWrittenOnlyWhenTheFileDoesNotExist) {
    const auto path = user_dir() / "Controls";
    qar::Desktop::load_controls();
    const std::string defaults = qar::test::read_file(path);
    EXPECT_EQ(std::count(defaults.begin(), defaults.end(), '\n'), 15);

    qar::test::write_file(path, "key F5 Menu\n");
    qar::Desktop::load_controls();
    EXPECT_EQ(qar::Desktop::get_controls().key(KeyCodes::F5), qar::Control::Menu);
    EXPECT_EQ(qar::test::read_file(path), "key F5 Menu\n");

    // A file that exists but cannot be opened (here a link that loops) is
    // damage: kept aside as it is, and the bindings written whole again.
    std::filesystem::remove(path);
    std::filesystem::create_symlink("Controls", path);
    qar::Desktop::load_controls();
    EXPECT_TRUE(std::filesystem::is_symlink(path.string() + ".corrupt"));
    EXPECT_EQ(qar::test::read_file(path).substr(0, 12), "key Esc Menu");
    EXPECT_EQ(qar::Desktop::get_controls().key(KeyCodes::F5), qar::Control::Menu);
    EXPECT_NE(log_text().find("(unreadable: "), std::string::npos);
}

class OptionsStart : public qar::test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Clearing the record lets each test see only the configure calls made by init_options.
        calls = {};
    }
};

// Without Preferences, init_options calls no configure and writes no file, and the single option
// reads "FX+Music". Setting "FX" writes the file and configures effects on and music off.
TEST_F(OptionsStart, NoFileLeavesAudioAloneAndWritesNothing) {
    qar::init_options();
    EXPECT_TRUE(calls.audio.empty());
    EXPECT_FALSE(std::filesystem::exists(user_dir() / "Preferences"));
    EXPECT_EQ(qar::wtf, "FX+Music");
    ASSERT_EQ(qar::count_options(), 1);
    EXPECT_EQ(qar::get_option(0)->get_title(), "Sound");
    // The first set writes every key read so far, the empty Sound included.
    qar::get_option(0)->set("FX");
    EXPECT_EQ(qar::test::read_file(user_dir() / "Preferences"), "Sound=FX\n");
    EXPECT_EQ(calls.audio, (std::vector<std::pair<bool, bool>>{{true, false}}));
}

TEST_F(OptionsStart, StoredSoundIsAppliedAndRewritten) {
    struct Case {
        const char* stored;
        std::pair<bool, bool> audio;
        const char* reads;
    };
    const Case cases[] = {{"Silence", {false, false}, "Silence"},
                          {"FX", {true, false}, "FX"},
                          {"Loud", {true, true}, "FX+Music"}};
    // The options and config are cleared so that each case is read as a first start. Silence gives
    // (false,false) and FX gives (true,false). The unknown "Loud" gives (true,true) and reads as
    // "FX+Music", yet it is written back as stored. Keys are written sorted, so "Sound" comes
    // before "zz".
    for (const Case& c : cases) {
        calls = {};
        qar::options.clear();
        qar::config.clear();
        qar::test::write_file(user_dir() / "Preferences", std::string("zz=1\nSound=") + c.stored + "\n");
        qar::init_options();
        EXPECT_EQ(calls.audio, (std::vector<std::pair<bool, bool>>{c.audio})) << c.stored;
        EXPECT_EQ(qar::get_option(0)->get(), c.reads) << c.stored;
        // Rewritten once, in key order.
        EXPECT_EQ(qar::test::read_file(user_dir() / "Preferences"), std::string("Sound=") + c.stored + "\nzz=1\n");
    }
}

// Preferences, Controls and the interface's store: a full disk (a file-size
// limit, which holds for root too) keeps each file as it was and tells the
// player their settings are lost.
class SettingsOnAFullDisk : public qar::test::ShellTest {
protected:
    // SetUp saves the file-size limit and ignores SIGXFSZ. A write past the limit then fails with
    // "File too large" instead of ending the process.
    void SetUp() override {
        ShellTest::SetUp();
        qar::Desktop::get_controls() = qar::ControlScheme();
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    // The limit and the old signal handler are restored before ShellTest cleans up, so its own
    // file work can grow files again.
    void TearDown() override {
        full(false);
        std::signal(SIGXFSZ, handler_);
        ShellTest::TearDown();
    }
    // full(true) drops the soft limit to 0, so any write that grows a file fails. full(false)
    // restores the saved limit.
    void full(bool on) {
        rlimit limit = saved_;
        if (on) limit.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

private:
    rlimit saved_{};
    void (*handler_)(int) = nullptr;
};

// For each settings file, the test writes "as it was", makes the disk full, saves, and then lifts
// the limit. The file must keep its content and exactly one notice must be queued.
// reset_player_notices keeps each file's notice count separate.
TEST_F(SettingsOnAFullDisk, EachSettingsFileThatCannotBeWrittenIsTold) {
    struct Case {
        const char* file;
        void (*save)();
    };
    const Case cases[] = {
        {"Preferences",
         [] {
             qar::config["Sound"] = "FX";
             qar::save();
         }},
        {"Controls", [] { qar::Desktop::save_controls(); }},
        {"UI State",
         [] {
             qar::Storage store((qar::system::get_user_dir() / "UI State").string());
             store.set("page", "levels");
             store.save();
         }},
    };
    for (const Case& c : cases) {
        qar::reset_player_notices();
        const auto path = user_dir() / c.file;
        qar::test::write_file(path, "as it was\n");
        full(true);
        c.save();
        full(false);
        EXPECT_EQ(qar::test::read_file(path), "as it was\n") << c.file;
        std::string told;
        ASSERT_TRUE(qar::next_player_notice(told)) << c.file;
        EXPECT_EQ(told, "The game could not save in its folder \"Dromquilex\" (File too large). Your settings are not saved.")
            << c.file;
        EXPECT_FALSE(qar::next_player_notice(told)) << c.file;
    }
}

// run_guarded catches the exception, prints its message to stdout after "[ERROR] ", and returns 1.
// A normal return passes its value through unchanged.
TEST(Guard, ExceptionIsLoggedAndGivesStatusOne) {
    testing::internal::CaptureStdout();
    const int status = qar::system::run_guarded([]() -> int { throw std::runtime_error("Desktop::init called twice"); });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "[ERROR] Desktop::init called twice\n");
    EXPECT_EQ(qar::system::run_guarded([] { return 0; }), 0);
}

}  // namespace
