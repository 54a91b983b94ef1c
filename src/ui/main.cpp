#include "serial/port_listing.h"
#include "serial/port_names.h"
#include "serial/port_status.h"
#include "ui/command_line.h"
#include "ui/dialog_boxes.h"
#include "ui/layout.h"
#include "ui/main_window.h"
#include "ui/translations.h"

#include <QApplication>

#include <cstdio>

namespace {

int Print(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return 0;
}

int RunWindow(int argc, char* argv[])
{
    QApplication app(argc, argv);
    InstallQtChinese(app);
    DialogBoxes boxes;
    MainWindow frmMain(boxes);
    boxes.setParent(&frmMain);
    CentreOnScreen(frmMain);
    frmMain.show();
    return app.exec();
}

}  // namespace

int main(int argc, char* argv[])
{
    // Decided before any application object exists: what only prints needs no display.
    const ParsedCommandLine parsed = ParseCommandLine(ArgumentList(argc, argv));
    if (!parsed.ok()) {
        std::fprintf(stderr, "co2tool: %s\n", parsed.error.toLocal8Bit().constData());
        return 2;
    }
    const CommandLineOptions& options = parsed.options;
    SetCommandLinePorts(options.ports);
    switch (options.mode) {
    case CommandLineOptions::Mode::Help:
        return Print(CommandLineHelp());
    case CommandLineOptions::Mode::Version:
        return Print(QStringLiteral("co2tool " CO2TOOL_VERSION "\n"));
    case CommandLineOptions::Mode::ListPorts:
        return Print(PortListing(PortStatuses()));
    case CommandLineOptions::Mode::Window:
        break;
    }
    return RunWindow(argc, argv);
}
