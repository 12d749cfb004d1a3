#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char* argv[]) {
    // The windows need no display: they are drawn on Qt's offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
