// The renderer's options: the resolution choice sets the compositor's
// scales; the switches follow their stored text.
#include "render/options.hpp"

#include <gtest/gtest.h>

#include <string>

#include "gfx/gfx.hpp"
#include "render/Compositor.hpp"
#include "service/HTTP.hpp"

namespace qar {
namespace {

using Ratio = gfx::BackbufferRatio;

class RenderOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each case starts from no stored preferences and a fresh compositor whose buffer sets are
        // all clean, so later checks see only what the options did.
        config.clear();
        compositor = Compositor();
        for (BufferSet& set : compositor.sets) set.dirty = false;
    }
    Option* find(const std::string& title) {
        // Linear search by title; it returns null when no registered option has that title.
        for (int i = 0; i < count_options(); ++i)
            if (get_option(i)->get_title() == title) return get_option(i);
        return nullptr;
    }
    // Registers the options against the stored preferences and applies the
    // resolution, as the view's start does; returns what went to standard output.
    std::string start() {
        // The order matters: pre_init registers the options from config, configure_compositor
        // applies the chosen resolution, then post_init runs.
        testing::internal::CaptureStdout();
        init_bgfx_options_pre_init();
        configure_compositor();
        init_bgfx_options_post_init();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(RenderOptionsTest, StoredResolutionSetsTheScalesFromTheFirstFrame) {
    struct Case {
        const char* stored;  // null: no line
        const char* in_effect;
        Ratio::Enum comp, fx;
    };
    // Each step down halves both scales: High gives Equal and Half, Low Half and Quarter, Blurry
    // Mess Quarter and Eighth. Nothing stored, or an unknown "Ultra", falls back to High.
    for (const Case& c : {Case{nullptr, "High", Ratio::Equal, Ratio::Half}, Case{"Low", "Low", Ratio::Half, Ratio::Quarter},
                          Case{"Blurry Mess", "Blurry Mess", Ratio::Quarter, Ratio::Eighth},
                          Case{"Ultra", "High", Ratio::Equal, Ratio::Half}}) {
        // TEST_F runs SetUp only once, so each case calls it again to clear config and the
        // compositor.
        SetUp();
        if (c.stored) config["Resolution"] = c.stored;
        const std::string out = start();
        EXPECT_NE(out.find(std::string("config comp ") + c.in_effect + "\n"), std::string::npos) << out;
        EXPECT_EQ(g_resolution_option, c.in_effect);
        EXPECT_EQ(compositor.comp_ratio, c.comp);
        EXPECT_EQ(compositor.fx_ratio, c.fx);
    }
    ASSERT_NE(find("Resolution"), nullptr);
    EXPECT_EQ(*find("Resolution")->get_choices(), (std::vector<std::string>{"High", "Low", "Blurry Mess"}));
    int listed = 0;
    // After four starts, "Resolution" must still be listed only once, so registering again must
    // not add duplicates.
    for (int i = 0; i < count_options(); ++i) listed += get_option(i)->get_title() == "Resolution";
    EXPECT_EQ(listed, 1) << "a view built again lists its options once";
}

// A renderer that draws on the processor starts at "Low" unless the player
// stored a choice; a hardware one keeps "High".
TEST_F(RenderOptionsTest, ASoftwareRendererDefaultsToLowResolution) {
    struct Case {
        const char* renderer;
        const char* stored;  // null: no line
        const char* in_effect;
    };
    // With a software renderer the default becomes Low. A known stored choice ("High", "Blurry
    // Mess") still wins, while an unknown one ("Ultra") gets that Low default. A hardware renderer
    // keeps High.
    for (const Case& c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", nullptr, "Low"},
                          Case{"softpipe", "Ultra", "Low"},
                          Case{"Mesa X11 swrast", nullptr, "Low"},
                          Case{"llvmpipe (LLVM 15.0.6, 256 bits)", "High", "High"},
                          Case{"llvmpipe (LLVM 15.0.6, 256 bits)", "Blurry Mess", "Blurry Mess"},
                          Case{"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", nullptr, "High"},
                          Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "Low", "Low"}}) {
        SCOPED_TRACE(std::string(c.renderer) + ", stored " + (c.stored ? c.stored : "nothing"));
        SetUp();
        if (c.stored) config["Resolution"] = c.stored;
        testing::internal::CaptureStdout();
        init_bgfx_options_pre_init();
        // This is called between pre_init and configure_compositor, so the lowered default is in
        // place before the scales are set.
        default_resolution_for_renderer(gfx::is_software_renderer(c.renderer));
        configure_compositor();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_resolution_option, c.in_effect);
        EXPECT_EQ(find("Resolution")->get(), c.in_effect);
        // Choosing the default leaves the stored text unchanged, empty when nothing was stored.
        EXPECT_EQ(config["Resolution"], c.stored ? c.stored : "") << "the default is not stored";
    }
    // A view started again without the software renderer is back at "High".
    SetUp();
    // start skips default_resolution_for_renderer, so the default is High again.
    start();
    EXPECT_EQ(g_resolution_option, "High");
}

TEST_F(RenderOptionsTest, ChangingResolutionMarksBuffersOnlyWhenTheScalesChange) {
    start();
    Option* resolution = find("Resolution");
    // Setting the value already in effect changes no scale, so no buffer set is marked dirty.
    resolution->set("High");  // in effect already
    for (const BufferSet& set : compositor.sets) EXPECT_FALSE(set.dirty);

    resolution->set("Blurry Mess");
    EXPECT_EQ(compositor.comp_ratio, Ratio::Quarter);
    for (const BufferSet& set : compositor.sets) EXPECT_TRUE(set.dirty);
    EXPECT_EQ(config["Resolution"], "Blurry Mess");

    // The flags are cleared so the next check sees only what "Huge" does.
    for (BufferSet& set : compositor.sets) set.dirty = false;
    testing::internal::CaptureStdout();
    // An unknown choice prints COMP ERROR and is still stored, but the scales and dirty flags are
    // left as "Blurry Mess" set them.
    resolution->set("Huge");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "config comp Huge\nCOMP ERROR\n");
    EXPECT_EQ(config["Resolution"], "Huge");  // kept; it reads back as "High" at the next start
    EXPECT_EQ(compositor.comp_ratio, Ratio::Quarter);
    for (const BufferSet& set : compositor.sets) EXPECT_FALSE(set.dirty);
}

TEST_F(RenderOptionsTest, SwitchesFollowTheirStoredText) {
    struct Case {
        const char* stored;  // null: no line
        bool on;
        const char* shown;
    };
    for (const Case& c : {Case{nullptr, true, "Enabled"}, Case{"Enabled", true, "Enabled"},
                          Case{"Disabled", false, "Disabled"}, Case{"off", false, "off"}}) {
        SetUp();
        for (const char* title : {"Backgrounds", "Glow Effects", "Internet"})
            if (c.stored) config[title] = c.stored;
        // g_enable_internet is reset because an earlier case may have switched it off.
        g_enable_internet = true;
        start();
        for (auto [title, flag] : {std::pair{"Backgrounds", &g_enable_backgrounds},
                                   std::pair{"Glow Effects", &g_enable_glow}, std::pair{"Internet", &g_enable_internet}}) {
            ASSERT_NE(find(title), nullptr);
            EXPECT_EQ(*flag, c.on) << title << " stored " << (c.stored ? c.stored : "nothing");
            EXPECT_EQ(find(title)->get(), c.shown) << title;
            EXPECT_EQ(*find(title)->get_choices(), (std::vector<std::string>{"Enabled", "Disabled"}));
        }
    }
    find("Glow Effects")->set("Enabled");
    EXPECT_TRUE(g_enable_glow);
    // The match is case-sensitive, and the text is stored even when it switches the option off.
    find("Glow Effects")->set("enabled");  // only the exact text switches on
    EXPECT_FALSE(g_enable_glow);
    EXPECT_EQ(config["Glow Effects"], "enabled");
}

}  // namespace
}  // namespace qar
