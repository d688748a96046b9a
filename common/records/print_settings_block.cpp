/*
 * Builds the print settings a new label starts with, combining configured values with fixed
 * connection defaults.
 */
#include "common/records/print_settings_block.h"

#include <cstring>

namespace pellanor {

PrintSettingsBlock MakeDefaultPrintSettings(const PrintSettingsConfig& config)
{
    PrintSettingsBlock settings;
    // Fields not assigned below stay zero: the device path is empty, the IP address is 0 and
    // printKind is 0, meaning none stored yet.
    std::memset(&settings, 0, sizeof settings);
    settings.portKind = PORT_USB;
    settings.labelCount = config.serialNumber;
    settings.copies = config.sameNumber;
    settings.compressed = config.compress;
    settings.printMode = 0;
    settings.outPaperSensor = config.outPaperSensor;
    settings.saveLabelCount = config.saveSerialNumber;
    settings.saveCopies = config.saveSameNumber;
    settings.tcpPort = 9001;
    settings.comPort = 1;
    settings.baudRate = 19200;
    settings.parity = u'N';
    return settings;
}

} // namespace pellanor
