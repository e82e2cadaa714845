// Names read from an archive, made fit to be shown. An archive's names are
// bytes someone else chose: invalid UTF-8, control bytes that move a
// terminal's cursor or clear its screen, and the direction marks that make
// a name read other than it is stored. Everything that shows an archive's
// name to a user (a window's line or box, a terminal, a listing) shows it
// through escaped(); the name itself stays as stored for everything else.
#pragma once

#include <string>
#include <string_view>

namespace printable {

// The name as valid UTF-8 that shows every byte of it: each byte of
// invalid UTF-8 and each control character below U+0080 as \xNN, the
// C1 controls, the direction marks and embeddings, and the line and
// paragraph separators as \uNNNN; all else, a backslash included (it
// separates folders in DOS names), as it is.
std::string escaped(std::string_view raw);

}  // namespace printable
