#pragma once

#include <QString>
#include <optional>
#include <string>

namespace dwg {

// File names between the system's bytes and the text that Qt's dialogs and
// boxes show. Qt reads names as UTF-8 and shows a byte that is not as U+FFFD,
// so such a name cannot be turned back into bytes by decoding alone.

// The bytes of a name the user chose in a dialog. A part of the name that
// holds U+FFFD stands for the one entry of its folder that Qt shows that way;
// nothing when there is no such entry or more than one, as writing or reading
// under a guessed name could touch a file the user did not choose.
std::optional<std::string> FileNameBytes(const QString& name);

// A name as text to show; bytes that are not UTF-8 show as U+FFFD.
QString FileNameText(const std::string& name);

}  // namespace dwg
