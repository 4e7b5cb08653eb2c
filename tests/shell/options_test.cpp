/*
 * Tests the preferences file and the option list. They cover parsing on load, rewriting the whole
 * file on each set, falling back to the default when a stored value is outside an option's
 * choices, and refusing values that contain a line end. Every case runs under ShellTest, so
 * options and config start empty and the user folder is private.
 */
#include <gtest/gtest.h>

#include "shell/Options.hpp"
#include "shell_fixture.hpp"

using qar::test::read_file;
using qar::test::write_file;

namespace {

class Options : public qar::test::ShellTest {};

struct Choice final : qar::SimpleString {
    using SimpleString::SimpleString;
};

TEST_F(Options, SetRewritesTheWholeFileInKeyOrder) {
    // A line with no '=' is dropped, and a later '=' stays in the value, because the key ends at
    // the first one.
    write_file(user_dir() / "Preferences", "zeta=1\nno equals sign\nkey=a=b\nalpha=x\n");
    qar::load_preferences();
    EXPECT_EQ(qar::config["key"], "a=b");
    EXPECT_EQ(qar::config.count("no equals sign"), 0u);

    static std::string bound;
    // Static so that the option and its bound string outlive the test body, as add_option keeps a
    // pointer to it.
    static Choice shadows("Shadows", {"On", "Off"}, "On", &bound);
    qar::add_option(&shadows);
    EXPECT_EQ(bound, "On");
    EXPECT_EQ(qar::count_options(), 1);
    EXPECT_EQ(qar::get_option(0), &shadows);
    EXPECT_THROW(qar::get_option(1), std::out_of_range);

    shadows.set("Off");
    // Keys come out in byte order, so the capitalised key comes before the lowercase ones.
    EXPECT_EQ(read_file(user_dir() / "Preferences"), "Shadows=Off\nalpha=x\nkey=a=b\nzeta=1\n");
    EXPECT_EQ(shadows.get(), "Off");
}

TEST_F(Options, StoredValueOutsideTheChoicesReadsAsDefault) {
    Choice quality("Quality", {"Low", "High"}, "High", nullptr);
    struct Case {
        const char* stored;
        const char* read;
    };
    for (const Case c : {Case{"Low", "Low"}, Case{"", "High"}, Case{"Ultra", "High"}, Case{"low", "High"}}) {
        qar::config["Quality"] = c.stored;
        EXPECT_EQ(quality.get(), c.read) << c.stored;
    }
    Choice open("Name", {}, "anon", nullptr);
    qar::config["Name"] = "given";
    EXPECT_EQ(open.get(), "anon");  // no choices: always the default
}

TEST_F(Options, ValueWithLineEndIsRefused) {
    Choice quality("Quality", {"Low", "High"}, "High", nullptr);
    quality.set("Low\nInjected=1");
    EXPECT_EQ(qar::config.count("Injected"), 0u);
    EXPECT_FALSE(std::filesystem::exists(user_dir() / "Preferences"));
    EXPECT_NE(log_text().find("[ERROR] "), std::string::npos);
}

TEST_F(Options, GetConfigAddsAnEmptyEntry) {
    EXPECT_EQ(qar::get_config("Missing"), "");
    EXPECT_EQ(qar::config.count("Missing"), 1u);
}

}  // namespace
