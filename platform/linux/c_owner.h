#pragma once

#include <glib-object.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <utility>

namespace zorim::platform {

// Owns one object that a C library handed over and gives it back with that library's own free
// function, `Free`, when the owner goes, is reset or is filled again. It is moved, never copied,
// so each object is freed once, on every way out of a function, and no call site writes a free
// of its own.
template <typename T, auto Free>
class COwner {
public:
    COwner() = default;
    explicit COwner(T* pointer) : m_pointer(pointer) {}
    ~COwner() { reset(); }
    COwner(COwner&& other) noexcept : m_pointer(other.release()) {}
    COwner& operator=(COwner&& other) noexcept {
        reset(other.release());
        return *this;
    }
    COwner(const COwner&) = delete;
    COwner& operator=(const COwner&) = delete;

    T* get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

    // Hands the object to the caller, who frees it from now on.
    T* release() { return std::exchange(m_pointer, nullptr); }

    // Frees the object held, if any, and holds `pointer` instead. Null is never passed to
    // `Free`: some of GLib's free functions complain of it.
    void reset(T* pointer = nullptr) {
        if (T* old = std::exchange(m_pointer, pointer)) Free(old);
    }

    // The place for a call that hands out its object through a parameter (a GError**, a value
    // read out of a variant). What was held is freed first, so a place filled again in a loop
    // leaks nothing.
    T** out() {
        reset();
        return &m_pointer;
    }

private:
    T* m_pointer = nullptr;
};

// xcb's replies and errors are plain malloc blocks.
inline void FreeXcbReply(void* reply) {
    std::free(reply);
}

// The owners the desktop library uses in more than one file.
using GTextOwner = COwner<gchar, g_free>;
using GErrorOwner = COwner<GError, g_error_free>;
using GVariantOwner = COwner<GVariant, g_variant_unref>;
template <typename T>
using GObjectOwner = COwner<T, g_object_unref>;
template <typename T>
using XcbReplyOwner = COwner<T, FreeXcbReply>;

}  // namespace zorim::platform
