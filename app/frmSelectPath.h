#pragma once

#include <QDialog>

#include "rotation/main_view.h"

class QLabel;
class QPushButton;

namespace zorim::app {

class DirectoryList;
class DriveList;
class frmMain;

// The bitmap folder dialog: a directory list and a drive list side by side, and under the drive
// list the number of bitmaps in the folder shown, counted afresh whenever the folder changes. OK
// makes the folder shown the bitmap folder; Cancel and closing the window change nothing. It is
// modeless: the main window and its timer go on working while it is open, and automatic changes
// keep the old folder until OK. The dialog draws and forwards its events; the rotation logic
// decides what a folder opened, a drive picked and OK do, and counts.
class frmSelectPath : public QDialog, public SelectPathView {
    Q_OBJECT

public:
    explicit frmSelectPath(frmMain& main);
    ~frmSelectPath() override;

    // Counts the files of the folder shown that match "*.bmp" and shows the count in
    // lblHowManyFiles. Reports its own errors; the label then keeps what it showed.
    void CountHowManyBitmaps();

    void ctrDirectory_Change();
    void ctrDrive_Change();
    void cmdOK_Click();
    void cmdCancel_Click();

    // SelectPathView
    std::string DirectoryPath() const override;
    void SetPath(const std::string& path) override;
    void ShowDriveOf(const std::string& folder) override;
    void ShowCount(const std::string& text, CountLook look) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();

    frmMain& m_main;
    DirectoryList* ctrDirectory = nullptr;
    DriveList* ctrDrive = nullptr;
    QLabel* lblHowManyFiles = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdOK = nullptr;
};

}  // namespace zorim::app
