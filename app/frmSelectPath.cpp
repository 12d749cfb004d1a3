#include "frmSelectPath.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "directory_list.h"
#include "drive_list.h"
#include "form_style.h"
#include "frmMain.h"
#include "message_box.h"
#include "platform/drives.h"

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
    try {
        const std::string path = ctrDirectory->Path();
        platform::System& system = m_main.rotation().system();
        const std::string separator = system.PathSeparator();
        // A root ends with the separator already; never put in a second one.
        const std::string pattern = (path.ends_with(separator) ? path : path + separator) + "*.bmp";

        // The counter ends one above the number of names, so 32,767 names overflow it.
        std::string name = system.Dir(pattern);
        Int16 counter = 0;
        if (!name.empty()) {
            counter = 1;
            while (!name.empty()) {
                name = system.Dir();
                counter += 1;
            }
        }

        if (counter == Int16(0)) {
            lblHowManyFiles->setText(QStringLiteral("No bitmap found!"));
            SetColour(lblHowManyFiles, QPalette::WindowText, QColor(255, 0, 0));
            lblHowManyFiles->setFont(DesignFont(Weight::Bold));
        } else {
            lblHowManyFiles->setText(ToQString(Str(counter - 1) + " bitmaps found."));
            SetColour(lblHowManyFiles, QPalette::WindowText, QColor(0, 128, 0));
            lblHowManyFiles->setFont(DesignFont(Weight::Regular));
        }
    } catch (const RuntimeError& error) {
        m_main.rotation().ReportError(error, " (in CountHowManyBitmaps)");
    }
}

void frmSelectPath::ctrDirectory_Change() {
    CountHowManyBitmaps();
}

void frmSelectPath::ctrDrive_Change() {
    const std::string drive = ctrDrive->Drive();
    std::string problem = platform::DriveProblem(drive);
    if (problem.empty()) {
        try {
            ctrDirectory->SetPath(drive);
        } catch (const RuntimeError& error) {
            problem = error.description();
        }
    }
    if (!problem.empty()) {
        // The list cannot move there: say why, and show the drive of the folder shown again.
        m_main.MsgBox("Drive " + drive + " cannot be read: " + problem + ".");
        ctrDrive->ShowDriveOf(ctrDirectory->Path());
        return;
    }
    CountHowManyBitmaps();
    m_main.SetCaption(Label::lblCurrentPath,
                      "Current path: " + m_main.rotation().settings.BitmapPath.get());
}

void frmSelectPath::cmdOK_Click() {
    const std::string path = ctrDirectory->Path();
    const std::string separator = m_main.rotation().system().PathSeparator();
    Settings& settings = m_main.rotation().settings;
    settings.BitmapPath = path.ends_with(separator) ? path : path + separator;
    m_main.SetCaption(Label::lblCurrentPath, "Current path: " + settings.BitmapPath.get());
    accept();
}

void frmSelectPath::cmdCancel_Click() {
    reject();
}

}  // namespace zorim::app
