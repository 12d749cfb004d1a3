#pragma once

#include <xcb/xcb.h>

#include <QImage>
#include <cstdint>
#include <memory>

#include "x11_connection.h"

namespace zorim::platform {

// An image in memory shared with the X server (MIT-SHM): the server copies it into a pixmap
// itself, where an image sent over the connection is copied through the socket twice and cut
// into requests. Detached from the server, and released, when the object goes; an image made by
// image() must be gone by then.
class SharedImage {
public:
    // None where the server has no shared memory, or cannot reach ours (a server on another
    // machine, a sandbox), or the memory cannot be had: the caller sends the image instead.
    static std::unique_ptr<SharedImage> Make(const XConnection& x, int width, int height);
    ~SharedImage();
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    // The shared memory as a 32-bit 0xffRRGGBB image, its rows packed, writable in place.
    QImage image() const;
    // True when `image` is drawn in this memory.
    bool Holds(const QImage& image) const { return image.constBits() == m_memory; }
    QRgb* Row(int y) const {
        return reinterpret_cast<QRgb*>(m_memory + std::size_t{4} *
                                                      static_cast<std::size_t>(m_width) *
                                                      static_cast<std::size_t>(y));
    }
    // Copies `rows` rows from row `first` into the drawable at row `y`, column `x`, for a drawable
    // of the given depth and 32 bits a pixel. The cookie tells when the server has read them:
    // until then they must not change.
    xcb_void_cookie_t Put(xcb_drawable_t drawable, xcb_gcontext_t gc, std::uint8_t depth, int first,
                          int rows, int y, int x = 0) const;

private:
    SharedImage(const XConnection& x, int width, int height, unsigned char* memory,
                std::uint32_t segment)
        : m_x(x), m_width(width), m_height(height), m_memory(memory), m_segment(segment) {}

    const XConnection& m_x;
    int m_width;
    int m_height;
    unsigned char* m_memory;
    std::uint32_t m_segment;  // the server's name for it
};

}  // namespace zorim::platform
