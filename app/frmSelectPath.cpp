#include "frmSelectPath.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "directory_list.h"
#include "drive_list.h"
#include "form_layout.h"
#include "form_style.h"
#include "frmMain.h"
#include "message_box.h"

namespace zorim::app {

frmSelectPath::frmSelectPath(frmMain& main)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_main(main) {
    SetUpWindow(*this, kSelectPathLayout);
    setModal(false);
    CreateControls();

    // Both lists read the system's folders; opening a folder of the list is the logic's
    // decision, a folder gone meanwhile included.
    ctrDirectory->SetFolders(main.folders(), [this](const std::string& folder) {
        m_main.rotation().ctrDirectory_DblClick(*this, folder);
    });
    ctrDrive->SetFolders(main.folders());
    connect(ctrDirectory, &DirectoryList::Change, this, [this] { ctrDirectory_Change(); });
    connect(ctrDrive, &DriveList::Change, this, [this] { ctrDrive_Change(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

frmSelectPath::~frmSelectPath() = default;

void frmSelectPath::CreateControls() {
    AddControls(*this, kSelectPathLayout);
    ctrDirectory = ControlOf<DirectoryList>(*this, "ctrDirectory");
    ctrDrive = ControlOf<DriveList>(*this, "ctrDrive");
    lblHowManyFiles = ControlOf<QLabel>(*this, "lblHowManyFiles");
    cmdCancel = ControlOf<QPushButton>(*this, "cmdCancel");
    // OK is the default button (Enter) and, in keyPressEvent, the cancel button (Escape) too.
    cmdOK = ControlOf<QPushButton>(*this, "cmdOK");

    ctrDirectory->setAccessibleName(QStringLiteral("Folders"));
    ctrDrive->setAccessibleName(QStringLiteral("Drives"));
    // The count may take both lines of the label, and starts at its top line.
    lblHowManyFiles->setWordWrap(true);
    lblHowManyFiles->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void frmSelectPath::keyPressEvent(QKeyEvent* event) {
    // Escape accepts the folder shown, exactly as OK and Enter do; only Cancel and closing the
    // window leave the bitmap folder as it was.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdOK->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmSelectPath::CountHowManyBitmaps() {
    m_main.rotation().CountHowManyBitmaps(*this);
}

std::string frmSelectPath::DirectoryPath() const {
    return ctrDirectory->Path();
}

void frmSelectPath::SetPath(const std::string& path) {
    // The logic counts after its own change of folder.
    const QSignalBlocker quiet(ctrDirectory);
    ctrDirectory->SetPath(path);
}

void frmSelectPath::ShowDriveOf(const std::string& folder) {
    ctrDrive->ShowDriveOf(folder);
}

void frmSelectPath::ShowCount(const std::string& text, CountLook look) {
    const CountStyle style = CountStyleOf(look);
    lblHowManyFiles->setText(ToQString(text));
    SetColour(lblHowManyFiles, QPalette::WindowText, ToQColor(style.text));
    lblHowManyFiles->setFont(DesignFont(style.weight));
}

void frmSelectPath::ctrDirectory_Change() {
    m_main.rotation().ctrDirectory_Change(*this);
}

void frmSelectPath::ctrDrive_Change() {
    m_main.rotation().ctrDrive_Change(*this, ctrDrive->Drive());
}

void frmSelectPath::cmdOK_Click() {
    m_main.rotation().cmdOK_Click(*this);
    accept();
}

void frmSelectPath::cmdCancel_Click() {
    reject();
}

}  // namespace zorim::app
