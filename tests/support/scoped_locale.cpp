/*
 * Swaps the process locale for a test's life and restores the saved name afterwards, and runs each
 * parameterised test under one locale, skipping it when that locale cannot be set.
 */
#include "scoped_locale.h"

#include <clocale>

namespace zorim::test {

ScopedLocale::ScopedLocale(const char* name) {
    const char* current = std::setlocale(LC_ALL, nullptr);
    // A null query result falls back to "C", so the destructor still has a name to restore.
    m_saved = current != nullptr ? current : "C";
    m_installed = std::setlocale(LC_ALL, name) != nullptr;
}

ScopedLocale::~ScopedLocale() {
    std::setlocale(LC_ALL, m_saved.c_str());
}

void UnderEachLocale::SetUp() {
    m_locale.emplace(GetParam());
    if (!m_locale->installed()) {
        GTEST_SKIP() << "the locale " << GetParam()
                     << " is not installed; scripts/setup.sh dev generates it";
    }
}

std::string LocaleTestName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    for (char& c : name) {
        const bool plain =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!plain) c = '_';
    }
    return name;
}

}  // namespace zorim::test
