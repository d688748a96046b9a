#pragma once
// Ids of the database windows' own texts (the wizard, its pages, the name
// prompt, the file preview and the database settings).
enum DatabaseTextId : int {
    kTextDbUnreachable = 90600,
    kTextDbNameEmpty = 90601,
    kTextDbNameTaken = 90602,
    kTextDbTableSemicolon = 90603,
    kTextDbTooLong = 90604,
    kTextDbOdbcStep = 90605,
    kTextDbOdbcSource = 90606,
    kTextDbSqliteFile = 90607,
    kTextDbUser = 90608,
    kTextDbPassword = 90609,
    kTextDbKeepUser = 90610,
    kTextDbViewFile = 90611,
    kTextDbPreviewTitle = 90612,
    kTextDbTextFile = 90613,
    kTextDbEncoding = 90614,
    kTextDbDelimiter = 90615,
    kTextDbDelimiterFirst = 90616, // six entries: 90616 to 90621
    kTextDbTitleYes = 90622,
    kTextDbTitleNo = 90623,
    kTextDbSettingsTitle = 90624,
    kTextDbAdd = 90625,
    kTextDbDelete = 90626,
    kTextDbPrintTab = 90627,
    kTextDbAccessFile = 90628,
    kTextDbBadUser = 90629,
    kTextDbTextFilter = 90630,
    kTextDbExcelFilter = 90631,
    kTextDbAccessFilter = 90632,
    kTextDbSqliteFilter = 90633,
    kTextDbAllFiles = 90634,
    kTextDbNoPreview = 90635,
    kTextDbAllDatabases = 90636, // the root of the settings tree
    kTextDbKindFirst = 90637, // the eight kinds' captions, Access (100) to text file (107)
    kTextDbNameTitle = 90645, // the caption of the wizard's name prompt
    kTextDbEncodingDetect = 90646, // the encoding list's first entry: found from the file
    kTextDbCustomDelimiter = 90647, // the caption of the custom delimiter field
    kTextDbReading = 90648, // shown while the wizard reads a database's tables
};

// The id of the message for a path that names no file.
inline constexpr int kTextFileMissing = 94110;
