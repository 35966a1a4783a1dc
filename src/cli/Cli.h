#pragma once

// printer-settings-cli: argument parsing, --help and --version, and the dispatch to the
// commands. Runs in-process (the tests call it directly).

#include "cli/CliTypes.h"

#include <QStringList>

namespace ps::cli {

// The JSON documents' shape version (the "version" field of every document).
inline constexpr int kJsonVersion = 1;

// arguments: without the program name. Returns the exit code.
int Run(const QStringList& arguments, const Services& services, Output& out);

QString VersionText();

// Every command's name.
QStringList CommandNames();

}  // namespace ps::cli
