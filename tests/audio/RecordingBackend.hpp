#pragma once
// An output back end that writes down what audio asks of it, one line per
// call, and a fixture that starts audio over on it for every test.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/Backend.hpp"
#include "audio/audio.hpp"
#include "campaign/OverworldEvents.hpp"
#include "engine/Game.hpp"
#include "engine/signals.hpp"

namespace qar::test {

class RecordingBackend final : public audio::Backend {
public:
    std::vector<std::string> calls;

    void open() override { note("open"); }
    void* load_chunk(int entry) override {
        note("load " + std::to_string(entry));
        return this;
    }
    void* load_music(int entry) override {
        note("load music " + std::to_string(entry));
        return this;
    }
    // Effects are written down when their panning is set: "play ENTRY LEFT/RIGHT".
    int play_chunk(const audio::Chunk& chunk) override {
        playing_[next_channel_] = chunk.entry;
        return next_channel_++;
    }
    void set_panning(int channel, std::uint8_t left, std::uint8_t right) override {
        note("play " + std::to_string(playing_.at(channel)) + " " + std::to_string(left) + "/" + std::to_string(right));
    }
    void play_music(const audio::Music& music) override { note("music " + std::to_string(music.entry)); }
    void halt_music() override { note("halt"); }
    void fade_out_music(int ms) override { note("fade " + std::to_string(ms)); }
    void pause_music() override { note("pause"); }
    void resume_music() override { note("resume"); }

private:
    void note(std::string s) { calls.push_back(std::move(s)); }
    std::map<int, int> playing_;
    int next_channel_ = 0;
};

// Every test starts with audio at its start values on a recording back end
// and no listener on any entity or hub signal.
class AudioTest : public ::testing::Test {
protected:
    RecordingBackend* backend = nullptr;

    void SetUp() override {
        clear_signals();
        auto b = std::make_unique<RecordingBackend>();
        backend = b.get();
        audio::use_backend(std::move(b));
    }
    void TearDown() override {
        clear_signals();
        audio::use_backend(nullptr);
    }

    // init on the game, then forgets the calls it made.
    void start(Game* game) {
        audio::init(game);
        backend->calls.clear();
    }
    std::vector<std::string> take() { return std::exchange(backend->calls, {}); }

private:
    static void clear_signals() {
        ent::clear_all_signals();
        OverworldEvents::Collided.clear();
        OverworldEvents::JumpPadLaunched.clear();
        OverworldEvents::JumpPadLanded.clear();
        OverworldEvents::Docked.clear();
        OverworldEvents::Undocked.clear();
        OverworldEvents::EnterLevel.clear();
    }
};

}  // namespace qar::test
