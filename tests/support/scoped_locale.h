#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zorim::test {

// Sets the process locale, every category, for the life of the object and puts back the one
// before. Qt sets the locale from the environment, so the program runs under the user's locale:
// a Turkish one, for instance, where the C library's case rules no longer pair "i" with "I".
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    // False when the locale is not installed; the process locale is then left as it was.
    bool installed() const { return m_installed; }

private:
    std::string m_saved;
    bool m_installed = false;
};

// The locales that letter case must not depend on: the plain one and a Turkish one.
inline constexpr const char* kCaseLocales[] = {"C.UTF-8", "tr_TR.UTF-8"};

// A test that runs once under each of kCaseLocales, named after it. A locale that is not
// installed skips the run with the reason; "scripts/setup.sh test" installs them.
class UnderEachLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override;
    void TearDown() override { m_locale.reset(); }

private:
    std::optional<ScopedLocale> m_locale;
};

// The test name part for a locale: "tr_TR_UTF_8".
std::string LocaleTestName(const ::testing::TestParamInfo<const char*>& info);

}  // namespace zorim::test
