#pragma once
// What a stored ODBC connection text may hold, how it is handed to a driver
// and how its passwords are kept out of messages.
//
// Every driver splits a connection text its own way: some know {braced}
// values, the SQLite driver does not and cuts at every ";". A stored text is
// therefore taken apart, checked key by key and value by value, and written
// out again in a form that no driver can split differently: no value holds
// ";", "{" or "}", and only the driver name is braced.
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace rowvane {

struct Definition;

// The rows PostgreSQL's driver fetches at a time: the most it holds beyond
// the rows handed over, and what a Cancel may wait for.
inline constexpr int kPostgresRowsPerFetch = 100;

using ConnectionEntries = std::vector<std::pair<QString, QString>>;

// A connection text with every password replaced by "***".
QString MaskPasswords(const QString& connectionText);
// A connection text without its password entries (what may be stored).
QString StripPasswords(const QString& connectionText);

// The key=value entries of an ODBC connection text ({braced} values kept
// whole, "}}" standing for "}"); nothing when it is malformed.
std::optional<ConnectionEntries> ParseConnectionText(const QString& text);
// Whether a stored connection text uses only the keys that say where the data
// is and who connects, names its driver by a name the ODBC installation lists
// (checked before any driver is loaded), and holds no value that a driver
// could split into further entries.
bool CheckConnectionText(const QString& text, QString* error);
// Checked entries written as one text: "DRIVER={name}", every other value
// bare.
QString JoinConnectionEntries(const ConnectionEntries& entries);

// An SQLite database path as a "file:" address whose every character beyond
// letters, digits and "/-_~:" is %-escaped, so the path can never be read as
// further entries or as a file data source.
QString SqliteFileAddress(const QString& path);

// The text to give Qt's ODBC driver so that it connects with exactly
// connectionText: Qt reads any text holding ".dsn" as a file data source and
// puts "DSN=" before a text without "DRIVER=" or "SERVER=". Nothing, with an
// error, when no such form exists.
std::optional<QString> QtOdbcDatabaseName(const QString& connectionText, QString* error);

// The ODBC connection text for a description; empty with an error when the
// kind cannot be reached through ODBC or the stored text is refused. An
// SQLite database (named directly or by its data source) must exist and is
// opened read-only.
QString OdbcConnectionText(const Definition& definition, QString* error);

// Whether a connection text, as OdbcConnectionText gives it, reaches an
// Access database through the MDBTools driver (directly or by its data
// source).
bool ReachesAccess(const QString& connectionText);
// The Access file such a connection text names (its DBQ or DATABASE entry, or
// its data source's); empty when it names none.
QString AccessFilePath(const QString& connectionText);

} // namespace rowvane
