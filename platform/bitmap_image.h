#pragma once

#include <QImage>
#include <optional>
#include <string>

namespace zorim::platform {

// Decodes a Windows bitmap. The path is handed to the system as bytes, so names that are not
// valid UTF-8 open as well as any other. Nothing for a missing file or one that is no readable
// bitmap. With `cover` given, a picture at least twice as large in both directions may come
// back shrunk by a whole factor (each pixel the average of a square of pixels), never below that
// size: it still covers `cover` and costs a fraction of the memory.
std::optional<QImage> LoadBitmapImage(const std::string& path, QSize cover = {});

// The image scaled, keeping its proportions, until it covers the whole width x height, and cut
// to that size around its centre: the picture fills the screen and nothing is stretched.
QImage ScaleToCover(const QImage& image, int width, int height);

}  // namespace zorim::platform
