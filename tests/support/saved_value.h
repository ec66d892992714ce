// Puts a variable back as it was when the scope ends, also when a test
// leaves early through a failed assertion.
#pragma once

#include <cstring>
#include <type_traits>

namespace vxtest {

// Keeps a copy of a plain variable (a number, a pointer, a record or a
// character array) and writes it back on destruction.
template <typename T>
class SavedValue {
    static_assert(std::is_trivially_copyable_v<T>, "SavedValue keeps plain data only");

public:
    explicit SavedValue(T& v) : v_(v) { std::memcpy(&copy_, &v, sizeof(T)); }
    ~SavedValue() { std::memcpy(&v_, &copy_, sizeof(T)); }
    SavedValue(const SavedValue&) = delete;
    SavedValue& operator=(const SavedValue&) = delete;

private:
    T& v_;
    std::remove_cv_t<T> copy_;
};

} // namespace vxtest
