#include "frmSelectPath.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "directory_list.h"
#include "drive_list.h"
#include "form_style.h"
#include "frmMain.h"
#include "message_box.h"

namespace zorim::app {

namespace {

const QColor kListBackground(192, 192, 192);
const QColor kListText(0, 64, 0);

}  // namespace

frmSelectPath::frmSelectPath(frmMain& main)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_main(main) {
    setObjectName(QStringLiteral("frmSelectPath"));
    setWindowTitle(QStringLiteral("Please select the bitmap path:"));
    setModal(false);
    setFont(DesignFont(Weight::Bold));
    SetColour(this, QPalette::Window, QColor(192, 192, 192));
    setAutoFillBackground(true);

    PlaceInTwips(*this, this, 3165, 5400, 5910, 2655);
    setFixedSize(size());
    CreateControls();

    connect(ctrDirectory, &DirectoryList::Change, this, [this] { ctrDirectory_Change(); });
    // Opening a folder of the list is the logic's decision, a folder gone meanwhile included.
    ctrDirectory->SetOpener([this](const std::string& folder) {
        m_main.rotation().ctrDirectory_DblClick(*this, folder);
    });
    connect(ctrDrive, &DriveList::Change, this, [this] { ctrDrive_Change(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

frmSelectPath::~frmSelectPath() = default;

void frmSelectPath::CreateControls() {
    const auto useListLook = [](QWidget* list) {
        list->setFont(DesignFont(Weight::Regular));
        for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button}) {
            SetColour(list, role, kListBackground);
        }
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText}) {
            SetColour(list, role, kListText);
        }
    };

    ctrDirectory = new DirectoryList(this);
    ctrDirectory->setObjectName(QStringLiteral("ctrDirectory"));
    ctrDirectory->setAccessibleName(QStringLiteral("Folders"));
    useListLook(ctrDirectory);
    PlaceInTwips(*this, ctrDirectory, 192, 192, 2700, 1605);

    ctrDrive = new DriveList(this);
    ctrDrive->setObjectName(QStringLiteral("ctrDrive"));
    ctrDrive->setAccessibleName(QStringLiteral("Drives"));
    useListLook(ctrDrive);
    PlaceInTwips(*this, ctrDrive, 3072, 192, 2700, 315);

    lblHowManyFiles = new QLabel(QStringLiteral("-"), this);
    lblHowManyFiles->setObjectName(QStringLiteral("lblHowManyFiles"));
    // No accessible name of its own: a screen reader reads the count, the label's text.
    lblHowManyFiles->setFont(DesignFont(Weight::Regular));
    lblHowManyFiles->setFocusPolicy(Qt::NoFocus);
    lblHowManyFiles->setWordWrap(true);
    lblHowManyFiles->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PlaceInTwips(*this, lblHowManyFiles, 3072, 1056, 2700, 492);

    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    PlaceInTwips(*this, cmdCancel, 1248, 2112, 1356, 396);

    // OK is the default button (Enter) and, in keyPressEvent, the cancel button (Escape) too.
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    PlaceInTwips(*this, cmdOK, 3360, 2112, 1356, 396);

    setTabOrder(ctrDrive, ctrDirectory);
    setTabOrder(ctrDirectory, cmdCancel);
    setTabOrder(cmdCancel, cmdOK);
    ctrDrive->setFocus();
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
    const bool found = look == CountLook::Found;
    lblHowManyFiles->setText(ToQString(text));
    SetColour(lblHowManyFiles, QPalette::WindowText, found ? QColor(0, 128, 0) : QColor(255, 0, 0));
    lblHowManyFiles->setFont(DesignFont(found ? Weight::Regular : Weight::Bold));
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
