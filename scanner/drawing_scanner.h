#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "scanner/byte_lines.h"
#include "scanner/drawing_file_reader.h"
#include "scanner/scan_listener.h"
#include "scanner/text_assembly.h"

namespace dwg {

// Reads one drawing file in a single pass: the header dump and every
// record's lines go to `log`, every decoded header and record to `listener`.
//
// Returns false, touching nothing, when the name names no file (empty, a
// folder, or nothing there). Throws a Failure "Cannot open file <name>" when
// the file exists but cannot be opened or is not a regular file (a FIFO, a
// socket, a device); by then the log is cleared and the listener told that a
// scan started. Once the file is open, `opened` (when given) tells which file
// it is, also when a read then fails with "Cannot read file <name>". A file
// shorter than its records claim is not an error.
//
// With `kept`, the file opened is kept open there as soon as it is open, to
// be read again (a record log read from the file).
bool ScanDrawingFile(const std::string& fileName, TextAssembly assembly, RecordLog& log, ScanListener& listener,
                     std::optional<FileStamp>* opened = nullptr, KeptDrawingFile* kept = nullptr);

// The same scan of bytes already in memory, reported under `name`: for
// drawings that are not files (fuzzing, tests).
void ScanDrawingBytes(std::span<const std::uint8_t> bytes, const std::string& name, TextAssembly assembly,
                      RecordLog& log, ScanListener& listener);

// The log lines of one record, whose bytes (as far as its file has them)
// are `record`, as the scan of its drawing made them: a record's lines
// depend on its bytes alone. The header dump's lines of a drawing whose
// first bytes are `header` (zeros past them, as the scan reads a short file).
void AppendRecordLog(std::span<const std::uint8_t> record, TextAssembly assembly, RecordLog& log);
void AppendHeaderLog(std::span<const std::uint8_t> header, RecordLog& log);

// True when `fileName` names something that is there (a folder included).
bool NamesAFile(const std::string& fileName);

}  // namespace dwg
