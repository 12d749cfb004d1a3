#pragma once

#include <QImage>
#include <string>

namespace zorim::platform {

// Writes the picture to the open file as an 8-bit RGB PNG, fast: each row goes through the Sub
// filter, the cheapest one, and the whole through libdeflate's quickest level. The colours are
// kept exactly. False when the picture is empty or a write failed.
bool WritePng(int fd, const QImage& picture);

}  // namespace zorim::platform
