#include "x11_shared_image.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <xcb/shm.h>

namespace zorim::platform {

namespace {

bool HasSharedMemory(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_shm_id);
    return extension != nullptr && extension->present != 0;
}

}  // namespace

std::unique_ptr<SharedImage> SharedImage::Make(const XConnection& x, int width, int height) {
    xcb_connection_t* c = x.get();
    if (width <= 0 || height <= 0 || !HasSharedMemory(c)) return nullptr;
    const std::size_t size =
        std::size_t{4} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const int id = ::shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return nullptr;
    void* memory = ::shmat(id, nullptr, 0);
    const std::uint32_t segment = xcb_generate_id(c);
    const bool attached = memory != reinterpret_cast<void*>(-1) &&
                          x.Check(xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(id),
                                                         /*read_only=*/1));
    // Once both sides are attached, the segment goes when the last of them lets go, even if this
    // process dies before it does: nothing is left behind in the system.
    ::shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
        if (memory != reinterpret_cast<void*>(-1)) ::shmdt(memory);
        return nullptr;
    }
    // All of it is written next: one call maps every page, where touching them one by one
    // takes a fault for each.
    ::madvise(memory, size, MADV_POPULATE_WRITE);
    return std::unique_ptr<SharedImage>(
        new SharedImage(x, width, height, static_cast<unsigned char*>(memory), segment));
}

SharedImage::~SharedImage() {
    // The server must let go first: a segment still attached when the connection closes with
    // its resources kept would stay attached for the life of the server.
    m_x.Check(xcb_shm_detach_checked(m_x.get(), m_segment));
    ::shmdt(m_memory);
}

QImage SharedImage::image() const {
    return QImage(m_memory, m_width, m_height, m_width * 4, QImage::Format_RGB32);
}

xcb_void_cookie_t SharedImage::Put(xcb_drawable_t drawable, xcb_gcontext_t gc, std::uint8_t depth,
                                   int first, int rows, int y, int x) const {
    const auto width = static_cast<std::uint16_t>(m_width);
    return xcb_shm_put_image_checked(
        m_x.get(), drawable, gc, width, static_cast<std::uint16_t>(m_height), 0,
        static_cast<std::uint16_t>(first), width, static_cast<std::uint16_t>(rows),
        static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), depth,
        XCB_IMAGE_FORMAT_Z_PIXMAP, /*send_event=*/0, m_segment, 0);
}

}  // namespace zorim::platform
