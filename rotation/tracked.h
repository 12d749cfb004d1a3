#pragma once

#include <utility>

namespace zorim {

// A variable that remembers whether anything was ever stored in it. The settings that reach the
// settings file at close are tracked, so that a setting the start-up could not read, and that
// nothing set during the run, keeps its stored text instead of being overwritten.
template <typename T>
class Tracked {
public:
    Tracked() = default;

    Tracked& operator=(T value) {
        m_value = std::move(value);
        m_assigned = true;
        return *this;
    }

    operator const T&() const { return m_value; }
    const T& get() const { return m_value; }
    bool assigned() const { return m_assigned; }

private:
    T m_value{};
    bool m_assigned = false;
};

}  // namespace zorim
