/*
 * Checks how the XDG folder lookups read an Environment's variables map. Each case builds a fresh
 * Environment, sets one value or leaves it unset, and compares what the lookup returns. The system
 * lists split a colon-separated value and drop empty and non-absolute entries. They fall back to
 * the defaults only when the variable is unset or empty, not when filtering drops every entry. The
 * user's data folder takes XDG_DATA_HOME only when it is absolute, and otherwise derives a path
 * from HOME.
 */
#include "platform/posix/environment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zorim::platform {
namespace {

using Folders = std::vector<std::string>;

// The system's lists of folders, XDG_DATA_DIRS and XDG_CONFIG_DIRS, set alike in each case.
TEST(EnvironmentTest, TheSystemsFolderListsKeepTheirAbsoluteEntriesElseTheDefault) {
    struct Case {
        const char* name;
        std::optional<std::string> value;  // nothing: unset
        Folders data;
        Folders config;
    };
    const Folders dataDefault = {"/usr/local/share", "/usr/share"};
    const Folders configDefault = {"/etc/xdg"};
    // Traced example: "share:/a:./b:~/c" splits into four entries, and only "/a" begins with a
    // slash, so both lists come back as {"/a"}.
    const Case cases[] = {
        {"unset", std::nullopt, dataDefault, configDefault},
        {"empty", "", dataDefault, configDefault},
        {"in order", "/b:/a", {"/b", "/a"}, {"/b", "/a"}},
        {"empty entries", ":/a::/b:", {"/a", "/b"}, {"/a", "/b"}},
        {"relative entries", "share:/a:./b:~/c", {"/a"}, {"/a"}},
        // A list that names only relative folders is kept, as nothing, not taken for unset.
        {"relative only", "share:.", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Environment per case keeps a value set in one case from reaching the next.
        Environment environment;
        if (c.value) {
            environment.variables["XDG_DATA_DIRS"] = *c.value;
            environment.variables["XDG_CONFIG_DIRS"] = *c.value;
        }
        EXPECT_EQ(SystemDataFolders(environment), c.data);
        EXPECT_EQ(SystemConfigFolders(environment), c.config);
    }
}

TEST(EnvironmentTest, TheUsersFoldersTakeOnlyAnAbsolutePath) {
    struct Case {
        std::optional<std::string> value;
        std::string data;
    };
    const Case cases[] = {
        {std::nullopt, "/home/ann/.local/share"},
        {"", "/home/ann/.local/share"},
        {"data", "/home/ann/.local/share"},
        {"/srv/ann", "/srv/ann"},
    };
    for (const Case& c : cases) {
        // value_or labels the unset case in the trace; the empty-string case traces as an empty
        // label.
        SCOPED_TRACE(c.value.value_or("unset"));
        // HOME is set in every case, so "", unset and the relative "data" all give HOME plus
        // "/.local/share", and "data" is never joined onto anything.
        Environment environment{{{"HOME", "/home/ann"}}};
        if (c.value) environment.variables["XDG_DATA_HOME"] = *c.value;
        EXPECT_EQ(DataFolder(environment), c.data);
    }
}

}  // namespace
}  // namespace zorim::platform
