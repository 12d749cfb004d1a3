#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace zorim::app {

namespace {

constexpr int kUsageError = 2;

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
}

// The error stays on one line whatever the argument holds, so that a log shows it whole.
int RefuseArguments(const QString& reason) {
    QString line = reason;
    for (QChar& character : line) {
        if (character.category() == QChar::Other_Control) character = QLatin1Char('?');
    }
    Print(stderr, QStringLiteral("zorim: %1 Try zorim --help.\n").arg(line));
    return kUsageError;
}

QString UnexpectedArgument(const QString& argument) {
    return QStringLiteral("Unexpected argument '%1'.").arg(argument);
}

}  // namespace

std::variant<int, Command> HandleCommandLine(int argc, char* argv[]) {
    // The usual start has no arguments, and then nothing is set up here.
    if (argc <= 1) return Command::OpenWindow;

    // A core application only: it needs no display, and it is gone before the window's
    // application is made.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zorim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZORIM_VERSION));

    QCommandLineParser parser;
    // "-platform" is one unknown option, not eight unknown letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Changes the desktop wallpaper to the bitmaps (*.bmp) of one folder, in turn or at "
        "random.\nZorim is set up in its window, and keeps its settings in Zorim.INI in your "
        "settings\nfolder. See man zorim."));
    // Qt's own --help-all would list Qt's options, which Zorim refuses; so help is ours.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help and exits."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption changeNow(
        QStringLiteral("change-now"),
        QStringLiteral("Changes the wallpaper now: the running Zorim does it as its \"Change "
                       "now!\" does, or, with none running, this command does it once and "
                       "exits."));
    parser.addOption(changeNow);

    if (!parser.parse(QCoreApplication::arguments())) return RefuseArguments(parser.errorText());
    if (!parser.positionalArguments().isEmpty()) {
        return RefuseArguments(UnexpectedArgument(parser.positionalArguments().constFirst()));
    }
    if (parser.isSet(help)) {
        Print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        Print(stdout, QStringLiteral("zorim %1\n").arg(QCoreApplication::applicationVersion()));
        return 0;
    }
    if (parser.isSet(changeNow)) return Command::ChangeNow;
    // Only a lone "--" is left: an argument all the same.
    return RefuseArguments(UnexpectedArgument(QCoreApplication::arguments().at(1)));
}

}  // namespace zorim::app
